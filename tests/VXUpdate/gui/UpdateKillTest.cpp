// An installation killed at its steps, then a start: the program files are
// all old or all new, never a mix, and the state file says which. The
// installation runs in a child process that SIGKILLs itself at the chosen
// step (a kill -9 at exactly that point); the start is the real program,
// started from the killed installation's own program file on the test's
// display: it finishes or undoes the installation at start-up and restarts,
// or goes on, until its first window shows.

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Include/VXSecret.h"
#include "ProgramRun.h"
#include "VXUpdate/VXUpdate.h"
#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/ReplaceFile.h"
#include "VXUtility/MD5/MD5.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using vxtest::ChildProcess;
using vxtest::ProgramRun;
using vxtest::readFile;
using vxtest::writeFile;
namespace child = vxtest::child;

// The release: twelve files, ten replacing old ones and two new. The program
// is the real one, the new program the same with bytes after its end (where
// nothing reads them); the profile and the settings it reads stay readable
// in both versions. A later file is larger than the program (the full disk
// stops at it).
struct ReleaseFile {
    std::string path;
    bool hadOld;
};
const std::vector<ReleaseFile> kRelease = {
    {"bin/Halvane", true},     {"bin/libVXBase.so", true}, {"bin/libVXCtrl.so", true}, {"bin/libTrade.so", true},
    {"bin/libVXUpdate.so", true}, {"cfg/Global.json", true}, {"cfg/Update.json", true},  {"cfg/License", true},
    {"res/theme.json", true},  {"res/sounds.json", true},  {"bin/libNew.so", false},   {"res/new.json", false},
};

const std::string& programBytes() {
    static const std::string bytes = readFile(HALVANE_PROGRAM);
    return bytes;
}

std::string scrambled(const std::string& plain) {
    std::string out(plain.size(), '\0');
    VXSecret().encode(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(),
                      reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

// The files the program reads at start-up differ between the versions in
// their spacing only.
std::string makeVersionBytes(const std::string& path, bool isNew) {
    const std::string gap = isNew ? "  " : "";
    if (path == "bin/Halvane") return isNew ? programBytes() + "\nnew bin/Halvane\n" : programBytes();
    if (path == "cfg/License")
        return scrambled(R"({"SoftType":1,"AppName":"Halvane",)" + gap +
                         R"("TradeServerOnLineTimes":[[800,1600]]})");
    if (path == "cfg/Global.json") return R"({"aus":)" + gap + "[]}";
    // A closed port: the update check of a program that goes on finds nobody.
    if (path == "cfg/Update.json") return R"({"UpdateServer":{"IPs":)" + gap + R"([["127.0.0.1",1]]}})";
    std::string bytes = (isNew ? "new " : "old ") + path;
    if (isNew && path == "res/sounds.json") bytes.append(programBytes().size() + 300 * 1024, 'y');
    return bytes;
}
// Made once a file and version: the checks compare every file of every
// installation with them several times, and each program-sized copy made
// again cost the sanitized test process page faults by the thousand.
const std::string& versionBytes(const std::string& path, bool isNew) {
    static std::map<std::pair<std::string, bool>, std::string> made;
    auto it = made.find({path, isNew});
    if (it == made.end()) it = made.emplace(std::make_pair(path, isNew), makeVersionBytes(path, isNew)).first;
    return it->second;
}
const std::string& oldBytes(const std::string& path) { return versionBytes(path, false); }
const std::string& newBytes(const std::string& path) { return versionBytes(path, true); }

// The rest of the installation the program needs to reach its update step:
// not part of the release.
std::map<std::string, std::string> programSupportFiles() {
    return {
        {"cfg/Server", scrambled(R"({"VexoUser":{"UserName":"u","Password":"p","BrokerID":1},"CTPServer":{"IPs":[]}})")},
        {"cfg/TradeCfg/VXTrade",
         scrambled(R"({"Servers":[{"Name":"s","BrokerID":"9999","Dll":"thosttraderapi_se.so","IPs":["tcp://127.0.0.1:1"]}]})")},
        {"cfg/Report/Report.json", R"({"ReportOrder":"x"})"},
        {"cfg/PublicZEZAV.xml",
         R"(<?xml version="1.0" encoding="utf-8"?>
<Root><Service type="RTData"><CloudService category="Public"><ClusterGroup><Cluster><Name>L</Name><Servers>
<Server><Name>local</Name><Address port="1">127.0.0.1</Address><PushPort port="1"/></Server>
</Servers></Cluster></ClusterGroup></CloudService></Service></Root>)"},
        {"cfg/UICfg/Layouts.json", R"({"Layouts":{"默认":{"FileName":"Default","i":1}}})"},
        {"cfg/UICfg/Default", R"({"MainWindow":{"Window":{"isMax":true}}})"},
    };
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

// The update notice's install request in a child process, killed at step
// `killAt` (0: not killed); `fileSizeLimit` (0: none) limits the size of any
// file written, as a full disk does. Reports the steps, "restart" and "end".
void installAndKill(const std::string& update, const std::string& root, int killAt, unsigned long fileSizeLimit) {
    if (fileSizeLimit > 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit rl{fileSizeLimit, fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) {
            child::report("no file size limit");
            return;
        }
    }
    VXUpdate up(UpdateConfigs{}, {update, root});
    UpdateHooks hooks = programHooks(root);
    hooks.restartProgram = [] { child::report("restart"); };
    up.setHooks(hooks);
    int steps = 0;
    up.setInstallTrace([&](std::string_view step) {
        child::report(std::string(step));
        // A kill -9 at exactly this point: what is on disk now stays.
        if (++steps == killAt) ::raise(SIGKILL);
    });
    up.load();
    up.enabled = true;
    up.requestInstall();
    child::report("end");
}

// The same in a fresh start of this program: VX_UPDATE, VX_ROOT, VX_KILL_AT,
// VX_FSIZE.
TEST(UpdateKillChild, InstallsAndIsKilled) {
    CHILD_ONLY();
    const std::string limit = child::arg("VX_FSIZE");
    installAndKill(child::arg("VX_UPDATE"), child::arg("VX_ROOT"), std::stoi(child::arg("VX_KILL_AT")),
                   limit.empty() ? 0 : std::stoul(limit));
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
    // acrossFileSystems: the installation root on /dev/shm, the user's data
    // folder (with the update folder) in the temporary folder.
    explicit Installation(bool acrossFileSystems) {
        m_root = acrossFileSystems ? m_shm.path() / "install" : m_dir / "install";
        m_local = m_dir / "local";
        // Where the program keeps its downloads under LOCALAPPDATA.
        m_update = m_local / "Halvane" / "Cache" / "update";
        for (const auto& [path, bytes] : programSupportFiles()) writeAt(m_root / path, bytes);
        JDocMut doc;
        doc.create();
        JArrMut list = doc.addArr("Files");
        for (const ReleaseFile& f : kRelease) {
            if (f.hadOld) writeAt(m_root / f.path, oldBytes(f.path));
            const std::string& bytes = newBytes(f.path);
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

    // The installation in a fork of this process, killed at step `killAt`.
    std::unique_ptr<ChildProcess> forkInstall(int killAt) const {
        return std::make_unique<ChildProcess>(
            [update = m_update.string(), root = m_root.string(), killAt] { installAndKill(update, root, killAt, 0); });
    }

    // The installation's program file started in the installation root (its
    // version file lies there), with the data folder of this installation.
    vxtest::ProgramStart programStart() const {
        return {m_root / "bin/Halvane", m_root, {{"LOCALAPPDATA", m_local.string()}}};
    }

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
    // Files under the root or in the backup folder other than the release,
    // the rest of the installation and the version file: a half-written copy
    // left behind.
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
        static const std::map<std::string, std::string> support = programSupportFiles();
        std::vector<std::string> stray;
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            if (!e.is_regular_file()) continue;
            const std::string rel = fs::relative(e.path(), folder).string();
            bool known = rel == "version" || support.count(rel);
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
    fs::path m_local;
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
            // Not the bytes in the message: the program's run to megabytes.
            if (f.hadOld) EXPECT_TRUE(readFile(backup) == oldBytes(f.path)) << "the backup of " << f.path << " is the old file";
        }
    }
}

// The steps of an installation, in the order the updater takes the files
// (by path): before the plan, the saved plan, before, during and after the
// two copies of each file (one for a file new in the release), the version
// file, the final save. `file` names the file a step belongs to.
struct Step {
    std::string name;
    std::string file;
};
std::vector<Step> installationSteps() {
    std::vector<ReleaseFile> files = kRelease;
    std::sort(files.begin(), files.end(), [](const ReleaseFile& a, const ReleaseFile& b) { return a.path < b.path; });
    std::vector<Step> steps = {{"plan", ""}, {"saved", ""}};
    for (const ReleaseFile& f : files) {
        if (f.hadOld) steps.insert(steps.end(), {{"backup", f.path}, {"backup copying", f.path}});
        steps.insert(steps.end(), {{"copy", f.path}, {"copying", f.path}, {"replaced", f.path}});
    }
    steps.insert(steps.end(), {{"version", ""}, {"done", ""}});
    return steps;
}

// The lines the installing child reported until it ended.
std::vector<std::string> reportedSteps(ChildProcess& install) {
    std::vector<std::string> lines;
    while (auto line = install.nextLine()) {
        if (*line == "end") break;
        if (*line != "restart") lines.push_back(*line);
    }
    return lines;
}

std::string whereKilled(const std::vector<Step>& steps, size_t at) {
    return "killed at step " + std::to_string(at) + " (" + steps[at - 1].name + " " + steps[at - 1].file + ")";
}

std::vector<std::string> namesOf(const std::vector<Step>& steps, size_t count) {
    std::vector<std::string> names;
    for (size_t i = 0; i < count && i < steps.size(); ++i) names.push_back(steps[i].name);
    return names;
}

// The real program started from the program file a kill left. After an
// installation cut short it finishes or undoes it, leaves and restarts into
// the program now installed; else it goes on to its first window (the update
// notice, or the box saying the broker's library is missing).
void expectProgramRan(const Installation& inst, const ProgramRun& run, bool resumes, bool fromNewProgram,
                      const std::string& where) {
    SCOPED_TRACE(where);
    const auto sizeOf = [](bool isNew) { return (isNew ? newBytes : oldBytes)("bin/Halvane").size(); };
    EXPECT_EQ(run.programSize, sizeOf(fromNewProgram));
    if (resumes) {
        ASSERT_EQ(run.exitCode, std::optional<int>(0)) << "it leaves after the installation\n" << run.output;
        EXPECT_EQ(run.restartedSizes, std::vector<uintmax_t>{sizeOf(inst.programFiles() == "new")});
    } else {
        EXPECT_TRUE(run.windowShown) << run.output;
    }
}

constexpr std::chrono::seconds kProgramLimit{60};

void expectProgramStarts(const Installation& inst, bool resumes, bool fromNewProgram, const std::string& where) {
    expectProgramRan(inst, vxtest::runProgramUntilWindowOrExit(inst.programStart(), kProgramLimit), resumes,
                     fromNewProgram, where);
}

// Not killed: every step in its order, the new program in place, and the
// new program starts.
TEST(UpdateKillTest, AnInstallationNotKilledTakesEveryStep) {
    VX_NEED_DISPLAY();
    Installation inst(false);
    ChildProcess install("UpdateKillChild.InstallsAndIsKilled", inst.env(0));
    const std::vector<Step> steps = installationSteps();
    EXPECT_EQ(reportedSteps(install), namesOf(steps, steps.size()));
    EXPECT_EQ(install.wait(), 0) << install.output();
    expectWholeProgram(inst, "not killed");
    EXPECT_EQ(inst.programFiles(), "new");
    expectProgramStarts(inst, false, true, "not killed");
}

// Every step of the installation is killed, on one file system and across
// two. A case kills a run of consecutive steps, each in an installation of
// its own (the installing child is a fork: milliseconds), then starts the
// real program on those installations side by side (a sanitized start costs
// seconds). The cases are tests of their own, so that ctest spreads them
// over the display pool.
constexpr size_t kStepsPerCase = 6;
// Program starts at once: a wave of installations lives on disk at a time.
constexpr size_t kStartsAtOnce = 6;

struct KillCase {
    bool acrossFileSystems;
    // Steps first..last, counted from 1.
    size_t first;
    size_t last;
};

class UpdateKillTable : public ::testing::TestWithParam<KillCase> {};

// Killed before the plan is saved the program finds nothing to do; killed
// later it finishes the installation and restarts into it; killed after the
// final save it finds it done.
TEST_P(UpdateKillTable, ThenTheProgramStarts) {
    VX_NEED_DISPLAY();
    const bool across = GetParam().acrossFileSystems;
    // Renames cannot cross file systems: every copy is made beside its target.
    if (across && !fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
    const std::vector<Step> steps = installationSteps();
    ASSERT_EQ(steps.size(), 2 + 10 * 5 + 2 * 3 + 2u);
    // The program file comes first; from its "replaced" on the new program is in place.
    ASSERT_EQ(steps[6].file, "bin/Halvane");
    ASSERT_EQ(steps[6].name, "replaced");
    const size_t programReplaced = 7;
    ASSERT_LE(GetParam().last, steps.size());
    for (size_t wave = GetParam().first; wave <= GetParam().last; wave += kStartsAtOnce) {
        const size_t waveEnd = std::min(wave + kStartsAtOnce - 1, GetParam().last);
        std::vector<std::unique_ptr<Installation>> insts;
        std::vector<vxtest::ProgramStart> starts;
        for (size_t at = wave; at <= waveEnd; ++at) {
            const std::string where = whereKilled(steps, at);
            insts.push_back(std::make_unique<Installation>(across));
            const std::unique_ptr<ChildProcess> install = insts.back()->forkInstall(static_cast<int>(at));
            ASSERT_TRUE(install->started()) << where << install->output();
            ASSERT_EQ(reportedSteps(*install), namesOf(steps, at)) << where << install->output();
            ASSERT_EQ(install->wait(), -SIGKILL) << where << install->output();
            starts.push_back(insts.back()->programStart());
        }
        const std::vector<ProgramRun> runs = vxtest::runProgramsUntilWindowOrExit(starts, kProgramLimit);
        for (size_t at = wave; at <= waveEnd; ++at) {
            const std::string where = whereKilled(steps, at);
            const Installation& inst = *insts[at - wave];
            const bool nothingBegan = at == 1, allDone = at == steps.size();
            expectProgramRan(inst, runs[at - wave], !nothingBegan && !allDone, at >= programReplaced, where);
            expectWholeProgram(inst, where);
            EXPECT_EQ(inst.programFiles(), nothingBegan ? "old" : "new") << where;
        }
        if (HasFailure()) return;
    }
}

std::string killCaseName(const KillCase& c) {
    const auto two = [](size_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    return std::string(c.acrossFileSystems ? "AcrossFileSystems_" : "OneFileSystem_") + "Steps" + two(c.first) +
           "To" + two(c.last);
}
void PrintTo(const KillCase& c, std::ostream* os) { *os << killCaseName(c); }

// Across file systems: the installation root on /dev/shm, the data folder
// in the temporary folder.
std::vector<KillCase> killCases() {
    const size_t steps = installationSteps().size();
    std::vector<KillCase> cases;
    for (const bool across : {false, true}) {
        for (size_t first = 1; first <= steps; first += kStepsPerCase)
            cases.push_back({across, first, std::min(first + kStepsPerCase - 1, steps)});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(KilledAt, UpdateKillTable, ::testing::ValuesIn(killCases()),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return killCaseName(info.param); });

// A full disk while the eleventh file is copied: its copy is dropped, the
// ten files already replaced are put back, the old program stays. The
// installation stays asked for: the next start, with room on the disk,
// makes it and restarts into the new program.
TEST(UpdateKillTest, AFullDiskLeavesTheOldProgram) {
    VX_NEED_DISPLAY();
    Installation inst(false);
    auto env = inst.env(0);
    // Only res/sounds.json is larger.
    env["VX_FSIZE"] = std::to_string(newBytes("bin/Halvane").size() + 100 * 1024);
    ChildProcess install("UpdateKillChild.InstallsAndIsKilled", env);
    ASSERT_TRUE(install.waitFor("end")) << install.output();
    EXPECT_EQ(install.wait(), 0) << install.output();
    EXPECT_EQ(inst.programFiles(), "old");
    EXPECT_TRUE(inst.strayFiles().empty());
    JDoc state;
    ASSERT_TRUE(state.load((inst.update() / ".update").c_str()));
    EXPECT_FALSE(state.root().get("Installing").isArr());
    EXPECT_TRUE(state["Updating"].toBool(false));
    EXPECT_EQ(readFile(inst.update() / "bin/Halvane"), newBytes("bin/Halvane")) << "the download stays for the next attempt";
    expectProgramStarts(inst, true, false, "after the full disk");
    expectWholeProgram(inst, "after the full disk");
    EXPECT_EQ(inst.programFiles(), "new");
}

}  // namespace
