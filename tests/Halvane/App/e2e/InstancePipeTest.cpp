// Two starts of the program from one installation: the first takes the master
// role of the instance pipe and writes the port file, the second joins it as a
// slave and logs the master's port; both end without a pipe thread left.

#include <chrono>
#include <cstdint>
#include <thread>

#include "App/AppTree.h"

namespace apptest {
namespace {

// Notes the pipe's role once, then closes the login window when `release`
// exists (or at once without one).
LoginAction noteRoleAndQuit(fs::path release) {
    auto noted = std::make_shared<bool>(false);
    return [release, noted](DlgLogin& dlg, std::vector<std::string>& notes) {
        if (!*noted) {
            *noted = true;
            notes.push_back("role " + std::to_string(HalvaneApp::get()->pipe().state()));
        }
        if (release.empty() || fs::exists(release)) dlg.wnd().closeWnd(4);
    };
}

TEST(InstancePipe, SecondStartFromOneInstallationJoinsTheFirstAsSlave) {
    AppTree tree;
    tree.write();
    fs::create_symlink(SIMCTPMD, tree.inst / "bin" / "thostmduserapi_se.so");
    const fs::path portFile = tree.local / "Halvane" / "Cache" / "update" / "port";
    const fs::path release = tree.tmp.path() / "release-first";

    ChildResult first;
    std::thread firstRun([&] { first = runProgram(tree, noteRoleAndQuit(release)); });
    // The master writes its port before its login window comes up.
    for (int i = 0; i < 1000 && !fs::exists(portFile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string bytes = readText(portFile);
    ChildResult second;
    if (bytes.size() == 2) second = runProgram(tree, noteRoleAndQuit({}));
    vxtest::writeFile(release, "");
    firstRun.join();
    ASSERT_EQ(bytes.size(), 2u);
    const uint16_t port = uint16_t(uint8_t(bytes[0]) | uint8_t(bytes[1]) << 8);
    EXPECT_NE(port, 0);

    EXPECT_EQ(first.code, 0);
    EXPECT_EQ(second.code, 0);
    EXPECT_EQ(first.notes, std::vector<std::string>{"role 1"});
    EXPECT_EQ(second.notes, std::vector<std::string>{"role 2"});
    // Both share the data folder and its log.
    const std::string log = readText(tree.local / "Halvane" / "Log" / todaysLogName());
    EXPECT_NE(log.find("[Pipe] Master"), std::string::npos);
    EXPECT_NE(log.find("[Pipe] Slave connected to port " + std::to_string(port)), std::string::npos) << log;
}

}  // namespace
}  // namespace apptest
