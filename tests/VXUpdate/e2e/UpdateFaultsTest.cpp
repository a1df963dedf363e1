#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "Halvane/MsgCenter/MsgIds.h"
#include "UpdateSimFixture.h"

namespace fs = std::filesystem;

namespace {

using vxtest::readFile;
using vxtest::UpdateSimFixture;
using vxtest::waitUntil;

std::string bytesOf(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 31 + 7);
    return s;
}

struct FaultCase {
    const char* name;
    std::function<void(vxsim::SimUpdateFaults&)> fault;
    bool reconnects;  // the fault ends the connection; a later check completes the download
};

// Every server fault ends with the release downloaded intact: at once, or by
// the next check after the connection was closed.
TEST(UpdateFaultsTest, ServerFaultsEndWithTheReleaseIntact) {
    const FaultCase cases[] = {
        {"split packages", [](auto& f) { f.split = true; }, false},
        {"compressed pages", [](auto& f) { f.compressPages = true; }, false},
        {"several file pages", [](auto& f) { f.filePageSize = 1; }, false},
        {"close in the middle of a file", [](auto& f) { f.closeMidFile = true; }, true},
        {"oversize plain payload", [](auto& f) { f.oversize = true; }, true},
        {"payload inflating beyond the area", [](auto& f) { f.inflatesOversize = true; }, true},
        {"payload that does not inflate", [](auto& f) { f.noInflate = true; }, true},
        {"wrong chunk offset", [](auto& f) { f.wrongChunkOffset = true; }, true},
    };
    const std::string app = bytesOf(3 * 4096 + 100);
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateSimFixture sim;
        sim.publish("1.1.0.0", "bin/app", app);
        sim.publish("1.1.0.0", "cfg/a.json", "{}");
        sim.server().editFaults(c.fault);
        sim.start();
        sim.update().enabled = true;
        sim.update().startConnect();
        ASSERT_TRUE(waitUntil([&] {
            return fs::exists(sim.fx().updateFolder() / "bin/app") && sim.update().pendingFiles().empty() &&
                   sim.update().state() == Finished && Version(sim.update().version.load()) == Version(1, 1, 0, 0);
        }));
        EXPECT_EQ(readFile(sim.fx().updateFolder() / "bin/app"), app);
        EXPECT_EQ(sim.server().log().logins > 1, c.reconnects);
    }
}

// A chunk that does not start where the file has got to is refused when it
// arrives: its bytes never reach the copy, so no whole file with a wrong
// digest is made and fetched a second time.
TEST(UpdateFaultsTest, AChunkAtTheWrongOffsetIsRefusedWhenItArrives) {
    const std::string app = bytesOf(3 * 4096 + 100);
    vxtest::LogCapture log;
    UpdateSimFixture sim;
    sim.publish("1.1.0.0", "bin/app", app);
    sim.server().editFaults([](auto& f) { f.wrongChunkOffset = true; });
    sim.start();
    sim.update().enabled = true;
    sim.update().startConnect();
    ASSERT_TRUE(waitUntil([&] { return log.has("chunk 1+4096 of bin/app (0 of 12388 written) refused"); },
                          std::chrono::seconds(10)))
        << log.text();
    ASSERT_TRUE(waitUntil(
        [&] { return sim.update().pendingFiles().empty() && sim.update().state() == Finished; },
        std::chrono::seconds(10)));
    EXPECT_EQ(readFile(sim.fx().updateFolder() / "bin/app"), app);
    EXPECT_EQ(sim.finishLog().find("check file invalid"), std::string::npos) << "a wrong copy was made and refetched";
}

// A message from the server instead of the version list ends the check.
TEST(UpdateFaultsTest, ServerMessageEndsTheCheck) {
    UpdateSimFixture sim;
    sim.publish("1.1.0.0", "bin/app", "x");
    sim.server().editFaults([](auto& f) { f.serverMessage = true; });
    sim.start();
    ASSERT_TRUE(sim.check());
    EXPECT_EQ(sim.update().reconnectDelay(), 3600000u);
    EXPECT_TRUE(sim.update().files().empty());
    EXPECT_FALSE(UpdateSimFixture::posted(kMsgUpdateDownloaded));
    EXPECT_NE(sim.finishLog().find("server busy"), std::string::npos);
}

// A silent server: the request times out, the connection closes, and the
// check starts again after the retry delay.
TEST(UpdateFaultsTest, SilenceTimesOutAndReconnects) {
    UpdateSimFixture sim;
    sim.publish("1.1.0.0", "bin/app", "x");
    sim.server().editFaults([](auto& f) { f.silentType = 64; });
    sim.start(100);
    sim.update().enabled = true;
    sim.update().startConnect();
    ASSERT_TRUE(sim.server().waitFor([](const vxsim::SimUpdateLog& l) { return l.logins >= 2; }));
    EXPECT_EQ(sim.update().reconnectDelay(), 50u);
    sim.server().editFaults([](auto& f) { f.silentType = -1; });
    ASSERT_TRUE(waitUntil([&] { return sim.update().state() == Finished; }));
    EXPECT_NE(sim.finishLog().find("request [5] time out"), std::string::npos);
}

// A silent file-list phase gets one empty version report and a second wait first.
TEST(UpdateFaultsTest, SilentFileListGetsAReportThenTimesOut) {
    UpdateSimFixture sim;
    sim.publish("1.1.0.0", "bin/app", "x");
    sim.server().editFaults([](auto& f) { f.silentType = 65; });
    sim.start(100);
    sim.update().enabled = true;
    sim.update().startConnect();
    ASSERT_TRUE(sim.server().waitFor([](const vxsim::SimUpdateLog& l) { return l.logins >= 2; }));
    const auto log = sim.server().log();
    ASSERT_FALSE(log.reports.empty());
    EXPECT_EQ(log.reports[0], (std::pair<std::string, std::string>{"", ""}));
    EXPECT_NE(sim.finishLog().find("request [7] time out"), std::string::npos);
}

// Paths that would leave the update folder are refused; nothing is written
// outside it and the rest of the release comes down.
TEST(UpdateFaultsTest, UnsafeServerPathsRefused) {
    UpdateSimFixture sim;
    sim.publish("1.1.0.0", "bin/app", "x");
    sim.server().editFaults([](auto& f) { f.unsafePaths = true; });
    sim.start();
    ASSERT_TRUE(sim.check());
    EXPECT_TRUE(fs::exists(sim.fx().updateFolder() / "bin/app"));
    EXPECT_FALSE(fs::exists(sim.fx().updateFolder().parent_path() / "outside.txt"));
    EXPECT_EQ(sim.update().files().size(), 1u);
    EXPECT_EQ(sim.server().log().downloads.size(), 1u);
}

}  // namespace
