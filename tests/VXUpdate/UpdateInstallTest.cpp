/*
 * Runs the updater's installation against real files: a test writes program files, downloads and a
 * ".update" state file, starts the updater and compares the folders, the saved state and the
 * recorded hook calls. Most tests enter through checkPendingUpdate(), as at program start; others
 * call load() and then resumeUpdate() or requestInstall() to see one step alone. The cases cover a
 * full installation, failures that must be rolled back, installations cut short, and state files
 * that are damaged or name paths outside the installation.
 */
#include <filesystem>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "UpdateFixture.h"
#include "VXUtility/Json/JDoc.h"
#include "VXUtility/MD5/MD5.h"

namespace fs = std::filesystem;

namespace {

using vxtest::readFile;
using vxtest::writeFile;

// A downloaded file: its copy in the update folder and its record.
struct Download {
    std::string path;
    std::string bytes;
    bool copyPresent = true;
};

// Writes a state file listing the downloads as finished, for version 1.1.0.0.
// installing: the files of an installation cut short, with whether each
// replaced an old file; its backups are those of version 1.0.0.0.
void writeState(const fs::path& updateFolder, const std::vector<Download>& files, bool updating,
                const char* version = "1.1.0.0", const std::vector<std::pair<std::string, bool>>& installing = {}) {
    JDocMut doc;
    doc.create();
    JArrMut list = doc.addArr("Files");
    for (const Download& d : files) {
        // The size, digest and downloaded count all come from d.bytes, so the record describes a
        // finished download even when no copy is written. A test that overwrites the copy
        // afterwards gets a digest mismatch.
        UpdateFileInfo info;
        info.path = d.path;
        info.prefix = "1.1.0.0/";
        info.version = Version::fromString("1.1.0.0");
        info.size = static_cast<uint32_t>(d.bytes.size());
        info.downloaded = info.size;
        info.md5 = MD5::of(d.bytes.data(), d.bytes.size());
        JObjMut obj = list.addObj();
        info.toJson(obj);
        if (d.copyPresent) {
            fs::create_directories((updateFolder / d.path).parent_path());
            writeFile(updateFolder / d.path, d.bytes);
        }
    }
    doc.addBool("Updating", updating);
    if (version) doc.addStr("Version", version);
    doc.addUInt("VersionDate", 20260101);
    doc.addStr("LastVersion", "0.0.0.0");
    // Without these keys the state describes an installation that was requested but not begun.
    if (!installing.empty()) {
        JArrMut list = doc.addArr("Installing");
        for (const auto& [path, hadOld] : installing) {
            JObjMut obj = list.addObj();
            obj.addStr("u1", path);
            obj.addBool("o", hadOld);
        }
        doc.addStr("Backup", "1.0.0.0");
    }
    fs::create_directories(updateFolder);
    // A fatal assert returns from this helper only; the calling test goes on with the failure
    // recorded.
    ASSERT_TRUE(doc.save((updateFolder / ".update").c_str()));
}

JDoc readState(const fs::path& updateFolder) {
    JDoc doc;
    doc.load((updateFolder / ".update").c_str());
    return doc;
}

TEST(UpdateStateTest, StateFileRoundTrip) {
    vxtest::UpdateFixture fx;
    writeState(fx.updateFolder(), {{"bin/a", "AAA"}, {"cfg/b.json", "{}"}}, false);
    VXUpdate& up = fx.update();
    up.load();
    ASSERT_EQ(up.files().size(), 2u);
    // files() hands out the updater's own records, so this change reaches save(). One byte of
    // three makes the file unfinished.
    up.files()[0]->downloaded = 1;  // now pending on the next load
    up.save();
    // A second updater in its own folder gets nothing but the copied file, so whatever it knows
    // was really saved.
    vxtest::UpdateFixture other;
    fs::create_directories(other.updateFolder());
    fs::copy_file(fx.updateFolder() / ".update", other.updateFolder() / ".update");
    other.update().load();
    const auto files = other.update().files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0]->path, "bin/a");
    EXPECT_EQ(files[0]->md5, MD5::of("AAA", 3));
    EXPECT_EQ(files[0]->version, Version(1, 1, 0, 0));
    EXPECT_EQ(other.update().pendingFiles().size(), 1u);
    EXPECT_EQ(Version(other.update().version.load()), Version(1, 1, 0, 0));
    EXPECT_EQ(other.update().versionDate.load(), 20260101u);
}

// What a state file that is missing, cut or without "Version" reads as.
TEST(UpdateStateTest, DamagedOrPartialStateFile) {
    const struct {
        const char* name;
        const char* text;  // nullptr: no file
        Version version;
        size_t files;
    } cases[] = {
        {"no file", nullptr, Version(1, 0, 0, 0), 0},
        {"truncated", R"({"Files":[{"u1":"bin/a","u4":3,"u5":3}],"Updating":tr)", Version(1, 0, 0, 0), 0},
        {"no Version", R"({"Files":[{"u1":"bin/a","u4":3,"u5":1}]})", Version(1, 0, 0, 0), 1},
        {"unsafe paths dropped", R"({"Files":[{"u1":"../x"},{"u1":"/etc/passwd"},{"u1":"a\\b"}],"Version":"2.0"})",
         Version(2, 0, 0, 0), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::UpdateFixture fx;
        fs::create_directories(fx.updateFolder());
        if (c.text) writeFile(fx.updateFolder() / ".update", c.text);
        fx.update().load();
        EXPECT_FALSE(fx.update().updating.load());
        EXPECT_EQ(Version(fx.update().version.load()), c.version);
        EXPECT_EQ(fx.update().files().size(), c.files);
    }
}

TEST(UpdateStateTest, DigestTextReadInEitherCaseUpToABadDigit) {
    // "0a" and "Ff" give the first two bytes. Reading stops at "z" with a single assert, the
    // remaining bytes stay zero and the record itself is kept.
    const char* text = R"({"Files":[{"u1":"a","u2":"0aFfzz"}]})";
    vxtest::UpdateFixture fx;
    fs::create_directories(fx.updateFolder());
    writeFile(fx.updateFolder() / ".update", text);
    vxtest::AssertCounter asserts;
    fx.update().load();
    ASSERT_EQ(fx.update().files().size(), 1u);
    const auto md5 = fx.update().files()[0]->md5;
    EXPECT_EQ(md5[0], 0x0A);
    EXPECT_EQ(md5[1], 0xFF);
    EXPECT_EQ(md5[2], 0x00);
    EXPECT_EQ(asserts.delta(), 1u);
}

// "Updating" is acted on by the master only.
TEST(UpdateInstallTest, SlaveIgnoresUpdatingFlag) {
    vxtest::UpdateFixture fx;
    writeState(fx.updateFolder(), {{"bin/a", "new"}}, true);
    fx.rec.master = false;
    // False tells the caller to carry on starting. The download stays uninstalled although the
    // state asks for it.
    EXPECT_FALSE(fx.update().checkPendingUpdate());
    EXPECT_FALSE(fx.update().enabled.load());
    EXPECT_FALSE(fs::exists(fx.installRoot() / "bin/a"));
    EXPECT_EQ(fx.rec.restarts, 0);
}

TEST(UpdateInstallTest, MasterWithoutPendingInstallGoesOn) {
    vxtest::UpdateFixture fx;
    writeState(fx.updateFolder(), {{"bin/a", "new"}}, false);
    EXPECT_FALSE(fx.update().checkPendingUpdate());
    EXPECT_TRUE(fx.update().enabled.load());
    EXPECT_EQ(Version(fx.update().version.load()), Version(1, 1, 0, 0));
}

TEST(UpdateInstallTest, InstallsWithBackupsAndRestarts) {
    vxtest::UpdateFixture fx;
    const fs::path root = fx.installRoot();
    fs::create_directories(root / "bin");
    writeFile(root / "bin/a", "old-a");
    ::chmod((root / "bin/a").c_str(), 0755);
    writeFile(root / "bin/b", "old-b");
    // A backup left by an earlier attempt of the same running version.
    const fs::path backups = fx.updateFolder() / ".backup" / "1.0.0.0";
    fs::create_directories(backups / "bin");
    // If this copy survived, a rollback would bring back "stale" instead of the file that was
    // really replaced.
    writeFile(backups / "bin/a", "stale");
    // bin/b is recorded as finished but has no copy on disk, and cfg/c has no old file to back up.
    writeState(fx.updateFolder(), {{"bin/a", "new-a"}, {"bin/b", "new-b", false}, {"cfg/c", "new-c"}}, true);
    // The message center is shared by the whole process, so messages left by earlier tests are
    // removed before counting on a new one.
    CompanyMsgCenter::getInstance().takePending();

    // True means that the start must not go on, here because a restart was requested.
    EXPECT_TRUE(fx.update().checkPendingUpdate());

    EXPECT_EQ(readFile(root / "bin/a"), "new-a");
    EXPECT_EQ(readFile(backups / "bin/a"), "old-a") << "the stale backup was replaced";
    struct stat st {};
    ::stat((root / "bin/a").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0755u) << "the replaced file's mode is kept";
    EXPECT_EQ(readFile(root / "bin/b"), "old-b") << "a missing download is skipped";
    EXPECT_EQ(readFile(root / "cfg/c"), "new-c");
    // There was no old cfg/c, so there is nothing to back up.
    EXPECT_FALSE(fs::exists(backups / "cfg/c"));
    EXPECT_EQ(fs::directory_iterator(fx.updateFolder() / ".backup")->path().filename(), "1.0.0.0");

    ASSERT_EQ(fx.rec.exeVersions.size(), 1u);
    EXPECT_EQ(fx.rec.exeVersions[0], Version(1, 1, 0, 0));
    EXPECT_EQ(fx.rec.newVersionFlags, 1);
    EXPECT_EQ(fx.rec.leftMaster, 1);
    ASSERT_EQ(fx.rec.toSlaves.size(), 1u);
    EXPECT_EQ(fx.rec.toSlaves[0].first, 5);
    EXPECT_EQ(fx.rec.toSlaves[0].second, (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 1, 0}));
    EXPECT_EQ(fx.rec.restarts, 1);
    EXPECT_TRUE(fx.rec.errors.empty());
    bool posted = false;
    for (const MsgDelivery& d : CompanyMsgCenter::getInstance().takePending()) posted |= d.id == kMsgVersionInstalled;
    EXPECT_TRUE(posted);

    // Read from disk, because the next start sees only the file. "LastVersion" now names the
    // version that was replaced.
    const JDoc state = readState(fx.updateFolder());
    EXPECT_FALSE(state["Updating"].toBool(true));
    EXPECT_STREQ(state["LastVersion"].toStr(), "1.0.0.0");
    const auto files = fx.update().files();
    EXPECT_TRUE(files[0]->installed);
    // The skipped file doesn't stop the others, but it must not count as installed.
    EXPECT_FALSE(files[1]->installed);
}

// A move that fails puts back what was moved, writes no version and keeps
// "Updating" for the next start.
TEST(UpdateInstallTest, FailedMoveRestoresEverything) {
    vxtest::UpdateFixture fx;
    const fs::path root = fx.installRoot();
    fs::create_directories(root / "bin");
    writeFile(root / "bin/a", "old-a");
    // "cfg" is a file: nothing can be installed below it.
    writeFile(root / "cfg", "in the way");
    // bin/a comes first in the list and can be moved; cfg/c then fails, so there is something to
    // put back.
    writeState(fx.updateFolder(), {{"bin/a", "new-a"}, {"cfg/c", "new-c"}}, true);
    VXUpdate& up = fx.update();
    up.load();
    vxtest::AssertCounter asserts;
    // Called directly, so the failure comes back as false without the message box and restart that
    // checkPendingUpdate() adds.
    EXPECT_FALSE(up.resumeUpdate());
    EXPECT_GE(asserts.delta(), 1u);
    EXPECT_EQ(readFile(root / "bin/a"), "old-a");
    EXPECT_EQ(readFile(fx.updateFolder() / "bin/a"), "new-a") << "the download stays for the next attempt";
    EXPECT_TRUE(fx.rec.exeVersions.empty());
    EXPECT_EQ(fx.rec.restarts, 0);
    EXPECT_TRUE(up.updating.load());
    const JDoc state = readState(fx.updateFolder());
    EXPECT_TRUE(state["Updating"].toBool(false));
    // Still the value writeState() wrote: a failed attempt must not record a version change.
    EXPECT_STREQ(state["LastVersion"].toStr(), "0.0.0.0");
    for (const auto& f : up.files()) EXPECT_FALSE(f->installed);
}

// At start-up the failure is shown, and the program restarts as the running
// version without trying again at once.
TEST(UpdateInstallTest, FailedInstallAtStartShowsBoxAndRestarts) {
    vxtest::UpdateFixture fx;
    writeFile(fx.installRoot() / "cfg", "in the way");
    writeState(fx.updateFolder(), {{"cfg/c", "new-c"}}, true);
    // True even though the installation failed, since the program restarts either way.
    EXPECT_TRUE(fx.update().checkPendingUpdate());
    ASSERT_EQ(fx.rec.errors.size(), 1u);
    EXPECT_EQ(fx.rec.errors[0], L"更新失败，程序将自动重启");
    EXPECT_EQ(fx.rec.restarts, 1);
    EXPECT_TRUE(fx.rec.exeVersions.empty());
}

TEST(UpdateInstallTest, VersionFileNotWrittenRollsBack) {
    vxtest::UpdateFixture fx;
    writeFile(fx.installRoot() / "a", "old");
    writeState(fx.updateFolder(), {{"a", "new"}}, true);
    // The files can be moved, but the version can't be recorded. The two must change together, so
    // the old file has to return.
    fx.rec.versionWriteFails = true;
    fx.update().load();
    EXPECT_FALSE(fx.update().resumeUpdate());
    EXPECT_EQ(readFile(fx.installRoot() / "a"), "old");
}

// A copy changed since its download is not installed but fetched again.
TEST(UpdateInstallTest, DigestCheckedAgainAtInstallation) {
    vxtest::UpdateFixture fx;
    writeFile(fx.installRoot() / "a", "old");
    writeState(fx.updateFolder(), {{"a", "new"}}, true);
    // Written after writeState(), so the record still holds the digest of "new".
    writeFile(fx.updateFolder() / "a", "tampered");
    fx.update().load();
    // A bad copy is treated like a missing one: it is skipped and the attempt as a whole succeeds.
    EXPECT_TRUE(fx.update().resumeUpdate());
    EXPECT_EQ(readFile(fx.installRoot() / "a"), "old");
    EXPECT_FALSE(fs::exists(fx.updateFolder() / "a"));
    ASSERT_EQ(fx.update().pendingFiles().size(), 1u);
    // The bad copy is deleted and its count set back to 0, so the next download starts from the
    // beginning instead of resuming.
    EXPECT_EQ(fx.update().pendingFiles()[0]->downloaded, 0u);
}

// An installation cut short after "a" was replaced, "b" not yet; the start
// runs in the new program. It finishes when it can, else undoes from the
// backups, else keeps the installation listed for a later start.
TEST(UpdateInstallTest, AnInterruptedInstallationIsFinishedOrUndone) {
    // Finishing needs a good download of "b"; undoing needs the backup of "a". The four rows
    // combine the two, and finishing wins whenever it is possible, with or without the backup.
    const struct {
        const char* name;
        bool backupOfA;
        bool downloadOfBGood;
        const char* a;  // the program files after the start
        const char* b;
        bool stillListed;
    } cases[] = {
        {"finished", true, true, "new-a", "new-b", false},
        {"finished without the backup it no longer needs", false, true, "new-a", "new-b", false},
        {"a download with a wrong digest: undone", true, false, "old-a", "old-b", false},
        {"neither possible: kept for a later start", false, false, "new-a", "old-b", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::UpdateFixture fx;
        const fs::path root = fx.installRoot();
        const fs::path backups = fx.updateFolder() / ".backup" / "1.0.0.0";
        writeFile(root / "a", "new-a");
        writeFile(root / "b", "old-b");
        // Both files are listed as having replaced an old one, although "b" was not reached. The
        // updater has to find out from the disk how far the installation got.
        writeState(fx.updateFolder(), {{"a", "new-a"}, {"b", "new-b"}}, true, "1.1.0.0", {{"a", true}, {"b", true}});
        if (c.backupOfA) {
            fs::create_directories(backups);
            writeFile(backups / "a", "old-a");
        }
        if (!c.downloadOfBGood) writeFile(fx.updateFolder() / "b", "damaged");
        // The running version is already the new one, so the version to go back to can come only
        // from "Backup".
        fx.rec.app = Version(1, 1, 0, 0);

        // True in all four rows, even in the last, where no restart is requested.
        EXPECT_TRUE(fx.update().checkPendingUpdate());

        EXPECT_EQ(readFile(root / "a"), c.a);
        EXPECT_EQ(readFile(root / "b"), c.b);
        const bool finished = std::string(c.b) == "new-b";
        // Undoing writes no version and shows an error, just as being unable to do either does.
        EXPECT_EQ(fx.rec.exeVersions.size(), finished ? 1u : 0u);
        EXPECT_EQ(fx.rec.errors.size(), finished ? 0u : 1u);
        // With nothing finished or undone, a restart would meet the same state again, so none is
        // made.
        EXPECT_EQ(fx.rec.restarts, c.stillListed ? 0 : 1);
        const JDoc state = readState(fx.updateFolder());
        // An undone installation is cleared from the state, unlike a fresh one that failed, which
        // keeps "Updating" for another attempt.
        EXPECT_EQ(state["Updating"].toBool(false), c.stillListed);
        EXPECT_EQ(state.root().get("Installing").isArr(), c.stillListed);
        if (finished) EXPECT_STREQ(state["LastVersion"].toStr(), "1.0.0.0") << "the version that ran before";
    }
}

// A state file naming paths outside the installation: they are refused and
// nothing outside is touched; the rest is installed.
TEST(UpdateInstallTest, PathsOutsideTheInstallationAreRefused) {
    vxtest::UpdateFixture fx;
    // "../outside" leads here from the install root, which makes this the file an unchecked
    // installation would overwrite.
    const fs::path outside = fx.installRoot().parent_path() / "outside";
    writeFile(outside, "mine");
    fs::create_directories(fx.updateFolder());
    // The same relative path seen from the update folder, where the download would be taken from.
    // Its size of 6 and its digest match the record, so nothing but the path check can refuse it.
    writeFile(fx.updateFolder().parent_path() / "outside", "theirs");
    writeFile(fx.updateFolder() / "a", "new-a");
    const std::string md5 = MD5::hexOf(std::string("new-a"));
    const std::string theirs = MD5::hexOf(std::string("theirs"));
    writeFile(fx.updateFolder() / ".update",
              R"({"Files":[{"u1":"../outside","u4":6,"u5":6,"u2":")" + theirs + R"("},)"
              R"({"u1":"a","u4":5,"u5":5,"u2":")" + md5 + R"("}],)"
              R"("Updating":true,"Version":"1.1.0.0",)"
              R"("Installing":[{"u1":"../outside","o":true},{"u1":"/etc/passwd","o":true},{"u1":"a","o":false}],)"
              R"("Backup":"1.0.0.0"})");
    vxtest::AssertCounter asserts;
    EXPECT_TRUE(fx.update().checkPendingUpdate());
    // The bad path stands in both "Files" and "Installing", and at least two asserts are expected
    // for the refusals.
    EXPECT_GE(asserts.delta(), 2u);
    EXPECT_EQ(readFile(outside), "mine");
    EXPECT_EQ(readFile(fx.installRoot() / "a"), "new-a");
    EXPECT_EQ(fx.rec.restarts, 1);
    // The would-be download is neither moved nor deleted.
    EXPECT_EQ(readFile(fx.updateFolder().parent_path() / "outside"), "theirs");
}

TEST(UpdateInstallTest, InstallRequestRules) {
    const struct {
        const char* name;
        bool enabled;
        Version downloaded;
        bool updating;
        bool installs;
        bool toMaster;
    } cases[] = {
        {"slave asks the master", false, Version(1, 1, 0, 0), false, false, true},
        {"newer download installs", true, Version(1, 1, 0, 0), false, true, false},
        {"nothing newer", true, Version(1, 0, 0, 0), false, false, false},
        {"already updating", true, Version(1, 1, 0, 0), true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::UpdateFixture fx;
        writeState(fx.updateFolder(), {{"a", "new"}}, false);
        VXUpdate& up = fx.update();
        up.load();
        // Set after load(), which would otherwise replace the version and the updating flag with
        // those of the state file.
        up.enabled = c.enabled;
        up.version = c.downloaded.value;
        up.updating = c.updating;
        up.requestInstall();
        // A restart request stands for a completed installation here.
        EXPECT_EQ(fx.rec.restarts, c.installs ? 1 : 0);
        EXPECT_EQ(fx.rec.toMaster.size(), c.toMaster ? 1u : 0u);
    }
}

}  // namespace
