// "确定" writes the user's "Global.json" before the dialog closes: a process
// killed right after it starts again with the new trade and risk settings,
// and a write that fails says so, leaves the file as it was and keeps the
// settings for this run.

#include <csignal>
#include <string>
#include <thread>

#include "SettingsFixture.h"
#include "TradeUI/DlgSetting/DlgTradeConfigureRiskControl.h"
#include "TradeUI/DlgSetting/DlgTradeConfigure_Order.h"
#include "support/ChildProcess.h"
#include "support/ReadOnlyDir.h"

using namespace settingstest;

namespace {

using Order = DlgTradeConfigure_Order;
using Risk = DlgTradeConfigureRiskControl;

// The child works on the parent's installation (VX_INST): it ticks the risk
// control "r6", unticks "t1", confirms and waits for the kill; the store's
// save at stop never runs.
class SettingsKillChild : public SettingsFixture {};

TEST_F(SettingsKillChild, ConfirmsAndIsKilled) {
    CHILD_ONLY();
    m_inst = vxtest::child::arg("VX_INST");
    m_paths = makePaths();
    withGlobal("");
    open();
    page<Risk>(4).box("r6")->onClicked();
    page<Order>(0).t1.onClicked();
    dialog->confirm();
    vxtest::child::report("confirmed");
    std::this_thread::sleep_for(std::chrono::seconds(60));
    FAIL() << "not killed";
}

class SettingsDurability : public SettingsFixture {};

TEST_F(SettingsDurability, AKillRightAfterConfirmKeepsTheSettings) {
    withGlobal("");
    ASSERT_FALSE(configs->isWarnCloseFeeOverOpen());
    ASSERT_TRUE(configs->isAddToWatchListAfterOrder());
    vxtest::ChildProcess child("SettingsKillChild.ConfirmsAndIsKilled", {{"VX_INST", m_inst.string()}});
    ASSERT_TRUE(child.started());
    const auto line = child.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(line) << child.output();
    ASSERT_EQ(*line, "confirmed");
    child.kill9();
    EXPECT_EQ(child.wait(), -SIGKILL);

    withGlobal("");  // the next start reads the file
    EXPECT_TRUE(configs->isWarnCloseFeeOverOpen()) << "the risk control is back";
    EXPECT_FALSE(configs->isAddToWatchListAfterOrder());
}

// The user folder takes no file (as a full disk would): the box says the
// settings were not saved, the file is byte for byte as before, and the
// settings hold for this run.
TEST_F(SettingsDurability, AFailedWriteSaysSoAndLeavesTheFile) {
    withGlobal(R"({"Trade":{"r6":false}})");
    const std::string before = vxtest::readFile(user() / "Global.json");
    open();
    page<Risk>(4).box("r6")->onClicked();
    {
        vxtest::ReadOnlyDir readOnly(user());
        if (!readOnly.held()) GTEST_SKIP() << "the folder cannot be made read-only here";
        BoxCloser boxes(hp());
        dialog->confirm();
        EXPECT_EQ(boxes.boxes(), (std::vector<std::string>{"错误提示|" + to_utf8String(DlgTradeConfigure::kNotSaved)}));
    }
    EXPECT_EQ(vxtest::readFile(user() / "Global.json"), before);
    EXPECT_TRUE(configs->isWarnCloseFeeOverOpen());
}

}  // namespace
