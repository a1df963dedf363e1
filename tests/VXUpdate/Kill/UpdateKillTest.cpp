// An installation killed at its steps, then a start: the program files are
// all old or all new, never a mix, and the state file says which. The
// installation runs in a child process that SIGKILLs itself at the chosen
// step (a kill -9 at exactly that point); the start is the start-up check
// the program runs, on a fresh updater over the same folders.

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VXUpdate/VXUpdate.h"
#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/ReplaceFile.h"
#include "VXUtility/MD5/MD5.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using vxtest::ChildProcess;
using vxtest::readFile;
using vxtest::writeFile;
namespace child = vxtest::child;

// The release: twelve files, ten replacing old ones and two new; the
// program itself large enough to be copied in several blocks, and a later
// file larger still (the full disk stops at it).
struct ReleaseFile {
    std::string path;
    bool hadOld;
};
const std::vector<ReleaseFile> kRelease = {
    {"bin/Halvane", true},     {"bin/libVXBase.so", true}, {"bin/libVXCtrl.so", true}, {"bin/libTrade.so", true},
    {"bin/libVXUpdate.so", true}, {"cfg/Global.json", true}, {"cfg/Update.json", true},  {"cfg/License", true},
    {"res/theme.json", true},  {"res/sounds.json", true},  {"bin/libNew.so", false},   {"res/new.json", false},
};

std::string oldBytes(const std::string& path) { return "old " + path; }
std::string newBytes(const std::string& path) {
    std::string bytes = "new " + path;
    if (path == "bin/Halvane") bytes.append(100 * 1024, 'x');
    if (path == "res/sounds.json") bytes.append(300 * 1024, 'y');
    return bytes;
}

// The hooks of the program's application object, as far as the files show
// them: the version file is written into the installation root.
UpdateHooks programHooks(const std::string& root) {
    UpdateHooks h;
    h.appVersion = [] { return Version(1, 0, 0, 0); };
    h.setExeVersion = [root](Version v) {
        ReplaceFile file(root + "/version");
        const std::string text = v.toStringA();
        return file.open() && file.write(text.data(), text.size()) && file.commit();
    };
    h.isPipeMaster = [] { return true; };
    return h;
}

// ---- the children ----

// The update notice's install request, killed at step VX_KILL_AT (0: not
// killed). VX_FSIZE limits the size of any file written, as a full disk does.
TEST(UpdateKillChild, InstallsAndIsKilled) {
    CHILD_ONLY();
    if (const std::string limit = child::arg("VX_FSIZE"); !limit.empty()) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit rl{std::stoul(limit), std::stoul(limit)};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &rl), 0);
    }
    const int killAt = std::stoi(child::arg("VX_KILL_AT"));
    VXUpdate up(UpdateConfigs{}, {child::arg("VX_UPDATE"), child::arg("VX_ROOT")});
    UpdateHooks hooks = programHooks(child::arg("VX_ROOT"));
    hooks.restartProgram = [] { child::report("restart"); };
    up.setHooks(hooks);
    int steps = 0;
    up.setInstallTrace([&](std::string_view step) {
        child::report(std::string(step));
        if (++steps == killAt) ::raise(SIGKILL);
    });
    up.load();
    up.enabled = true;
    up.requestInstall();
    child::report("end");
}

// ---- the parent's side ----

// A folder on the shared-memory file system, another than the one of the
// system's temporary folder.
class ShmDir {
public:
    ShmDir() {
        char name[] = "/dev/shm/vx-update-XXXXXX";
        if (::mkdtemp(name)) m_path = name;
    }
    ~ShmDir() {
        std::error_code ec;
        if (!m_path.empty()) fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

class Installation {
public:
    // acrossFileSystems: the installation root on /dev/shm, the update
    // folder in the temporary folder.
    explicit Installation(bool acrossFileSystems) {
        m_root = acrossFileSystems ? m_shm.path() / "install" : m_dir / "install";
        m_update = m_dir / "data" / "update";
        JDocMut doc;
        doc.create();
        JArrMut list = doc.addArr("Files");
        for (const ReleaseFile& f : kRelease) {
            if (f.hadOld) writeAt(m_root / f.path, oldBytes(f.path));
            const std::string bytes = newBytes(f.path);
            writeAt(m_update / f.path, bytes);
            UpdateFileInfo info;
            info.path = f.path;
            info.version = Version(1, 1, 0, 0);
            info.size = static_cast<uint32_t>(bytes.size());
            info.downloaded = info.size;
            info.md5 = MD5::of(bytes.data(), bytes.size());
            JObjMut obj = list.addObj();
            info.toJson(obj);
        }
        ::chmod((m_root / "bin/Halvane").c_str(), 0755);
        doc.addBool("Updating", false);
        doc.addStr("Version", "1.1.0.0");
        doc.addUInt("VersionDate", 20260101);
        doc.addStr("LastVersion", "0.0.0.0");
        EXPECT_TRUE(doc.save((m_update / ".update").c_str()));
    }

    std::map<std::string, std::string> env(int killAt) const {
        return {{"VX_UPDATE", m_update.string()}, {"VX_ROOT", m_root.string()}, {"VX_KILL_AT", std::to_string(killAt)}};
    }
    const fs::path& root() const { return m_root; }
    const fs::path& update() const { return m_update; }

    // "old", "new" or what the mix holds.
    std::string programFiles() const {
        int olds = 0, news = 0;
        std::string odd;
        for (const ReleaseFile& f : kRelease) {
            const fs::path p = m_root / f.path;
            const bool exists = fs::exists(p);
            const std::string bytes = exists ? readFile(p) : std::string();
            if (exists && bytes == newBytes(f.path)) ++news;
            else if (f.hadOld ? exists && bytes == oldBytes(f.path) : !exists) ++olds;
            else odd = f.path;
        }
        if (news == static_cast<int>(kRelease.size())) return "new";
        if (olds == static_cast<int>(kRelease.size())) return "old";
        return "mixed: " + std::to_string(news) + " new, " + std::to_string(olds) + " old" +
               (odd.empty() ? "" : ", " + odd + " neither");
    }
    // Files under the root or in the backup folder other than the release
    // and the version file: a half-written copy left behind.
    std::vector<std::string> strayFiles() const {
        std::vector<std::string> stray = strayFilesIn(m_root);
        if (fs::exists(backupFolder())) {
            for (const std::string& s : strayFilesIn(backupFolder())) stray.push_back(".backup/" + s);
        }
        return stray;
    }
    fs::path backupFolder() const { return m_update / ".backup" / "1.0.0.0"; }

private:
    static std::vector<std::string> strayFilesIn(const fs::path& folder) {
        std::vector<std::string> stray;
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            if (!e.is_regular_file()) continue;
            const std::string rel = fs::relative(e.path(), folder).string();
            bool known = rel == "version";
            for (const ReleaseFile& f : kRelease) known |= rel == f.path;
            if (!known) stray.push_back(rel);
        }
        return stray;
    }

    static void writeAt(const fs::path& p, const std::string& bytes) {
        fs::create_directories(p.parent_path());
        writeFile(p, bytes);
    }

    vxtest::TempDir m_dir;
    ShmDir m_shm;
    fs::path m_root;
    fs::path m_update;
};

// What a start after the kill leaves: the program files, the version file
// and the state file agree, and nothing half-written stays.
void expectWholeProgram(const Installation& inst, const std::string& where) {
    SCOPED_TRACE(where);
    const std::string files = inst.programFiles();
    ASSERT_TRUE(files == "old" || files == "new") << files;
    EXPECT_TRUE(inst.strayFiles().empty()) << inst.strayFiles().front();
    JDoc state;
    ASSERT_TRUE(state.load((inst.update() / ".update").c_str()));
    EXPECT_FALSE(state["Updating"].toBool(true));
    EXPECT_FALSE(state.root().get("Installing").isArr()) << "no installation left under way";
    const bool isNew = files == "new";
    EXPECT_EQ(fs::exists(inst.root() / "version") ? readFile(inst.root() / "version") : "", isNew ? "1.1.0.0" : "");
    EXPECT_STREQ(state["LastVersion"].toStr(), isNew ? "1.0.0.0" : "0.0.0.0");
    for (const JValue f : JArr(state.root().get("Files"))) EXPECT_EQ(f.get("u6").toBool(!isNew), isNew);
    if (isNew) {
        struct stat st {};
        ::stat((inst.root() / "bin/Halvane").c_str(), &st);
        EXPECT_EQ(st.st_mode & 0777, 0755u) << "the program stays executable";
        for (const ReleaseFile& f : kRelease) {
            const fs::path backup = inst.backupFolder() / f.path;
            if (f.hadOld) EXPECT_EQ(readFile(backup), oldBytes(f.path)) << f.path;
        }
    }
}

// The steps of an installation that is not killed.
std::vector<std::string> installationSteps(bool acrossFileSystems) {
    Installation inst(acrossFileSystems);
    ChildProcess run("UpdateKillChild.InstallsAndIsKilled", inst.env(0));
    std::vector<std::string> steps;
    while (auto line = run.nextLine()) {
        if (*line == "end") break;
        if (*line != "restart") steps.push_back(*line);
    }
    EXPECT_EQ(run.wait(), 0) << run.output();
    EXPECT_EQ(inst.programFiles(), "new");
    return steps;
}

// What the start after a kill says: "leave" (an installation ran and the
// program restarted), or "go on".
std::string startAsTheProgramDoes(const Installation& inst) {
    VXUpdate up(UpdateConfigs{}, {inst.update().string(), inst.root().string()});
    UpdateHooks hooks = programHooks(inst.root().string());
    int restarts = 0;
    hooks.restartProgram = [&] { ++restarts; };
    hooks.showError = [](const std::wstring&) { ADD_FAILURE() << "the start showed the failure box"; };
    up.setHooks(hooks);
    const bool leave = up.checkPendingUpdate();
    EXPECT_EQ(restarts, leave ? 1 : 0);
    up.stop();
    return leave ? "leave" : "go on";
}

// Killed before the plan is saved the start finds nothing to do; killed
// later it finishes the installation and restarts into it; killed after the
// final save it finds it done. Each kind of step is killed at the program
// file (copied in several blocks), at a file new in the release and at the
// last file; a process start per kill keeps the table to these.
void killAtEachKindOfStepThenStart(bool across) {
    const std::vector<std::string> steps = installationSteps(across);
    // Before the plan, the saved plan, before, during and after the two
    // copies of every file, the version file, the final save.
    ASSERT_EQ(steps.size(), 2 + 10 * 5 + 2 * 3 + 2u);
    const size_t firstTwoFiles = 2 + 5 + 3, lastFile = 5 + 2;
    for (size_t at = 1; at <= steps.size(); ++at) {
        if (at > firstTwoFiles && at <= steps.size() - lastFile) continue;
        const std::string where = "killed at step " + std::to_string(at) + " (" + steps[at - 1] + ")";
        Installation inst(across);
        ChildProcess install("UpdateKillChild.InstallsAndIsKilled", inst.env(static_cast<int>(at)));
        ASSERT_TRUE(install.waitFor(steps[at - 1])) << where << install.output();
        ASSERT_EQ(install.wait(), -SIGKILL) << where << install.output();
        const bool nothingBegan = at == 1, allDone = at == steps.size();
        EXPECT_EQ(startAsTheProgramDoes(inst), nothingBegan || allDone ? "go on" : "leave") << where;
        expectWholeProgram(inst, where);
        EXPECT_EQ(inst.programFiles(), nothingBegan ? "old" : "new") << where;
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(UpdateKillTest, KilledOnOneFileSystem) { killAtEachKindOfStepThenStart(false); }

// Renames cannot cross file systems: every copy is made beside its target.
TEST(UpdateKillTest, KilledWithTheInstallationOnAnotherFileSystem) {
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
    killAtEachKindOfStepThenStart(true);
}

// A full disk while the eleventh file is copied: its copy is dropped, the
// ten files already replaced are put back, the old program stays.
TEST(UpdateKillTest, AFullDiskLeavesTheOldProgram) {
    Installation inst(false);
    auto env = inst.env(0);
    env["VX_FSIZE"] = std::to_string(200 * 1024);  // only res/sounds.json is larger
    ChildProcess install("UpdateKillChild.InstallsAndIsKilled", env);
    ASSERT_TRUE(install.waitFor("end")) << install.output();
    EXPECT_EQ(install.wait(), 0) << install.output();
    EXPECT_EQ(inst.programFiles(), "old");
    EXPECT_TRUE(inst.strayFiles().empty());
    JDoc state;
    ASSERT_TRUE(state.load((inst.update() / ".update").c_str()));
    EXPECT_FALSE(state.root().get("Installing").isArr());
    EXPECT_EQ(readFile(inst.update() / "bin/Halvane"), newBytes("bin/Halvane")) << "the download stays for the next attempt";
}

}  // namespace
