#include <algorithm>
#include <filesystem>
#include <iterator>
#include <random>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Halvane/MsgCenter/MsgIds.h"
#include "UpdateSimFixture.h"
#include "VXUtility/Json/JDoc.h"
#include "VXUtility/MD5/MD5.h"

namespace fs = std::filesystem;

namespace {

using vxtest::readFile;
using vxtest::UpdateSimFixture;
using vxtest::waitUntil;

std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen());
    return s;
}

TEST(UpdateCheckTest, NothingNewerFinishesWithoutNews) {
    UpdateSimFixture sim;
    sim.start();
    ASSERT_TRUE(sim.check());
    EXPECT_EQ(sim.update().reconnectDelay(), 3600000u);
    EXPECT_TRUE(waitUntil([&] { return sim.update().getState() == SocketThread::StateClosed; }));
    EXPECT_FALSE(UpdateSimFixture::posted(kMsgUpdateDownloaded));
    EXPECT_TRUE(sim.fx().rec.toSlaves.empty());
    EXPECT_EQ(sim.server().log().fileLists.size(), 0u);
}

// A release is downloaded chunk by chunk, checked, and announced: "has
// newer", pipe message 4, event 1043, the state file saved.
TEST(UpdateCheckTest, DownloadsNewerReleaseAndAnnouncesIt) {
    UpdateSimFixture sim;
    const std::string app = randomBytes(3 * 4096 + 17, 1);
    sim.publish("1.1.0.0", "bin/Halvane", app);
    sim.publish("1.1.0.0", "cfg/empty.txt", "");
    struct stat published {};
    ::stat((sim.releases() / "1.1.0.0/bin/Halvane").c_str(), &published);
    sim.start();
    ASSERT_TRUE(sim.check());

    const fs::path updates = sim.fx().updateFolder();
    EXPECT_EQ(readFile(updates / "bin/Halvane"), app);
    EXPECT_TRUE(fs::exists(updates / "cfg/empty.txt")) << "a size-0 file is complete at once";
    // The last chunk gave the file the listed time, in whole seconds.
    struct stat downloaded {};
    ::stat((updates / "bin/Halvane").c_str(), &downloaded);
    EXPECT_EQ(downloaded.st_mtim.tv_sec, published.st_mtim.tv_sec);
    EXPECT_EQ(downloaded.st_mtim.tv_nsec, 0);
    EXPECT_EQ(Version(sim.update().version.load()), Version(1, 1, 0, 0));
    EXPECT_TRUE(sim.update().pendingFiles().empty());
    EXPECT_EQ(sim.update().reconnectDelay(), 3600000u);
    {
        std::lock_guard lk(sim.fx().rec.lock);
        ASSERT_EQ(sim.fx().rec.toSlaves.size(), 1u);
        EXPECT_EQ(sim.fx().rec.toSlaves[0].first, 4);
        EXPECT_EQ(sim.fx().rec.toSlaves[0].second, (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 1, 0}));
    }
    EXPECT_TRUE(UpdateSimFixture::posted(kMsgUpdateDownloaded));
    const auto log = sim.server().log();
    EXPECT_EQ(log.downloads.size(), 1u) << "the empty file is not asked for";
    EXPECT_TRUE(sim.server().waitFor([](const vxsim::SimUpdateLog& l) { return l.filesDone.size() == 1; }));
    const std::string updaterLog = sim.finishLog();
    EXPECT_NE(updaterLog.find("has newer 1.1.0.0"), std::string::npos);
    JDoc state;
    ASSERT_TRUE(state.load((updates / ".update").c_str()));
    EXPECT_STREQ(state["Version"].toStr(), "1.1.0.0");
    EXPECT_EQ(state["Files"].toArr().size(), 2u);
}

// Two version pages; the file lists follow from the last entry back to the
// first, and a path listed by both versions keeps the higher one.
TEST(UpdateCheckTest, VersionPagesAndTheHigherVersionOfAPathWins) {
    UpdateSimFixture sim;
    sim.publish("1.1.0.0", "bin/a", "from 1.1");
    sim.publish("1.1.0.0", "bin/only-old", "old only");
    sim.publish("1.2.0.0", "bin/a", "from 1.2");
    sim.server().editFaults([](vxsim::SimUpdateFaults& f) { f.versionPageSize = 1; });
    sim.start();
    ASSERT_TRUE(sim.check());
    const auto log = sim.server().log();
    EXPECT_EQ(log.fileLists, (std::vector<std::string>{"1.2.0.0", "1.1.0.0"}));
    EXPECT_EQ(readFile(sim.fx().updateFolder() / "bin/a"), "from 1.2");
    EXPECT_EQ(readFile(sim.fx().updateFolder() / "bin/only-old"), "old only");
    EXPECT_EQ(Version(sim.update().version.load()), Version(1, 2, 0, 0));
    for (const auto& f : sim.update().files())
        if (f->path == "bin/a") EXPECT_EQ(f->version, Version(1, 2, 0, 0));
}

// An empty file page or a type-66 reply moves the walk to the previous version.
TEST(UpdateCheckTest, EmptyPageOrEndMarkerMovesToThePreviousVersion) {
    for (const bool endMarker : {false, true}) {
        SCOPED_TRACE(endMarker ? "type 66" : "total 0");
        UpdateSimFixture sim;
        sim.publish("1.1.0.0", "bin/a", "a");
        sim.publish("1.2.0.0", "bin/b", "b");
        sim.server().editFaults([&](vxsim::SimUpdateFaults& f) {
            (endMarker ? f.filesEndFor : f.emptyPageFor) = "1.2.0.0";
        });
        sim.start();
        ASSERT_TRUE(sim.check());
        EXPECT_EQ(sim.server().log().fileLists, (std::vector<std::string>{"1.2.0.0", "1.1.0.0"}));
        EXPECT_TRUE(fs::exists(sim.fx().updateFolder() / "bin/a"));
        EXPECT_FALSE(fs::exists(sim.fx().updateFolder() / "bin/b"));
    }
}

// A partial copy whose size equals the recorded length resumes; any other size starts again.
TEST(UpdateCheckTest, ResumesOnlyAMatchingPartialCopy) {
    for (const bool matching : {true, false}) {
        SCOPED_TRACE(matching ? "matching" : "size differs");
        UpdateSimFixture sim;
        const std::string app = randomBytes(10000, 2);
        sim.publish("1.1.0.0", "bin/app", app);
        auto& fx = sim.start();
        // The state of an earlier run: 4096 bytes written.
        fs::create_directories(fx.updateFolder() / "bin");
        vxtest::writeFile(fx.updateFolder() / "bin/app", app.substr(0, matching ? 4096 : 4000));
        {
            JDocMut doc;
            doc.create();
            UpdateFileInfo info;
            info.path = "bin/app";
            info.prefix = "1.1.0.0/";
            info.version = Version(1, 1, 0, 0);
            info.size = 10000;
            info.downloaded = 4096;
            info.fileClass = 1;
            info.md5 = MD5::of(app.data(), app.size());
            JObjMut obj = doc.addArr("Files").addObj();
            info.toJson(obj);
            ASSERT_TRUE(doc.save((fx.updateFolder() / ".update").c_str()));
        }
        sim.update().load();
        ASSERT_TRUE(sim.check());
        const auto log = sim.server().log();
        ASSERT_EQ(log.downloads.size(), 1u);
        EXPECT_EQ(log.downloads[0].resume, matching);
        EXPECT_EQ(log.downloads[0].downloaded, matching ? 4096u : 0u);
        EXPECT_EQ(readFile(fx.updateFolder() / "bin/app"), app);
    }
}

// A finished file with a wrong digest is removed and not asked for again.
TEST(UpdateCheckTest, WrongDigestRemovedAndNotAskedAgain) {
    UpdateSimFixture sim;
    sim.publish("1.1.0.0", "bin/bad", "bad bytes");
    sim.publish("1.1.0.0", "bin/good", "good bytes");
    sim.server().editFaults([](vxsim::SimUpdateFaults& f) { f.wrongDigestPath = "bin/bad"; });
    sim.start();
    ASSERT_TRUE(sim.check());
    EXPECT_FALSE(fs::exists(sim.fx().updateFolder() / "bin/bad"));
    EXPECT_TRUE(fs::exists(sim.fx().updateFolder() / "bin/good"));
    EXPECT_EQ(sim.server().log().filesDone.size(), 1u) << "no file-received message for the bad file";
    ASSERT_TRUE(sim.check());
    size_t askedBad = 0;
    for (const auto& d : sim.server().log().downloads) askedBad += d.name == "1.1.0.0/bin/bad";
    EXPECT_EQ(askedBad, 1u);
}

// After an installation the login reply first reports the old version.
TEST(UpdateCheckTest, LastVersionReportedBeforeTheVersionList) {
    UpdateSimFixture sim;
    sim.start();
    sim.update().lastVersion = Version(0, 9, 0, 0).value;
    ASSERT_TRUE(sim.check());
    const auto log = sim.server().log();
    // Heartbeats go out on their own timer, between any two of these on a slow machine.
    std::vector<std::string> order;
    std::copy_if(log.order.begin(), log.order.end(), std::back_inserter(order),
                 [](const std::string& what) { return what != "heartbeat"; });
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], "login");
    EXPECT_EQ(order[1], "report");
    EXPECT_EQ(order[2], "versions");
    ASSERT_EQ(log.reports.size(), 1u);
    EXPECT_EQ(log.reports[0], (std::pair<std::string, std::string>{"0.9.0.0", "1.0.0.0"}));
    EXPECT_EQ(sim.update().lastVersion.load(), 0u);
}

// The heartbeat keeps going out while the connection is open (its timer runs
// at the profile's period), and ends with the connection.
TEST(UpdateCheckTest, HeartbeatWhileConnected) {
    UpdateSimFixture sim;
    sim.server().editFaults([](vxsim::SimUpdateFaults& f) { f.silentType = 64; });
    sim.start(60000);
    sim.update().enabled = true;
    sim.update().startConnect();
    ASSERT_TRUE(sim.server().waitFor([](const vxsim::SimUpdateLog& l) { return l.heartbeats.size() >= 4; }));
    sim.update().stop();
    const size_t afterClose = sim.server().log().heartbeats.size();
    std::this_thread::sleep_for(TimingProfile::getInstance().updateHeartbeatPeriod * 3);
    EXPECT_EQ(sim.server().log().heartbeats.size(), afterClose);
}

TEST(UpdateCheckTest, NoServerAddressEndsTheConnectLoop) {
    vxtest::ShortUpdateTimes times;
    vxtest::UpdateFixture fx;
    fx.update().enabled = true;
    vxtest::AssertCounter asserts;
    fx.update().startConnect();
    EXPECT_TRUE(vxtest::waitUntil([&] { return asserts.delta() == 1; }));
    fx.update().stop();  // waits for the loop
    fx.reset();
    EXPECT_NE(fx.updateLog().find("[update] no addr"), std::string::npos);
}

// The exit callback's stop ends an open check at once, and nothing connects again.
TEST(UpdateCheckTest, StopEndsTheCheckForGood) {
    UpdateSimFixture sim;
    sim.server().editFaults([](vxsim::SimUpdateFaults& f) { f.silentType = 64; });
    sim.start(60000);
    sim.update().enabled = true;
    sim.update().startConnect();
    ASSERT_TRUE(sim.server().waitFor([](const vxsim::SimUpdateLog& l) { return l.versionLists.size() == 1; }));
    sim.update().stop();
    EXPECT_FALSE(sim.update().enabled.load());
    EXPECT_FALSE(sim.update().isRecvLoopRunning());
    EXPECT_EQ(sim.update().getState(), SocketThread::StateClosed);
    sim.update().startConnect();  // not enabled: nothing starts
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(sim.server().log().logins, 1);
    EXPECT_NE(sim.finishLog().find("***** stop"), std::string::npos);
}

}  // namespace
