// The top-level windows a trader meets before and around the main window, painted
// headless at 96 and 144 DPI against reference pictures (tests/Halvane/Frame/golden;
// VX_UPDATE_GOLDEN=1 rewrites them): the login window with a saved login and a fixed
// captcha, the lock window over a login account, and the error pop-up with an
// account's order fault.

#include <filesystem>
#include <memory>
#include <string>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/Controls/Themes.h"
#include "Halvane/Frame/DlgLock.h"
#include "Halvane/Frame/WndPopError.h"
#include "Halvane/Login/DlgLogin.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "VXConfig/Paths.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"
#include "tests/Halvane/Login/DialogDriver.h"
#include "tests/VXCtrl/GoldenImage.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace {

namespace fs = std::filesystem;

class TopWindowsPictureTest : public vxtest::UIFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        hp->setSystemDpi(GetParam());
        hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, GetParam(), true}});
        // The demo's theme file, as the program loads it.
        MainThemes::load(theme, (fs::path(VX_SHIPPED_UICFG).parent_path() / "Themes.json").string().c_str());
    }
    void TearDown() override {
        MainThemes::release(theme);
        UIFixture::TearDown();
    }
    bool matches(VXWnd& wnd, const std::string& name) {
        wnd.getRoot()->repaint();
        hp->dispatchPending();
        return vxtest::matchesGolden(hp->surface(wnd.getHWND()), name + "-" + std::to_string(GetParam()), 8);
    }

    std::unique_ptr<MainThemes> theme;
};

TEST_P(TopWindowsPictureTest, LoginWindowWithASavedLogin) {
    vxtest::TempDir tmp;
    logintest::useInstallation(tmp.path());
    // The background and the field icons come from the build's Res folder.
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    fs::create_directory_symlink(exe.parent_path().parent_path() / "Res", fs::path(tmp.path()) / "inst" / "Res");
    const auto previousServers = TradeServers::getInstance().getServers();
    const std::string json = R"({"Name":"模拟交易","BrokerID":"9999","Dll":"missing_trader.so","IPs":["tcp://127.0.0.1:1"]})";
    JDoc doc(json.data(), json.size());
    TradeServers::getInstance().setServers({std::make_shared<TradeServerInfo>(JObj(doc.root()))});
    const fs::path user = PathConfig::getInstance().dirUserA();
    fs::create_directories(user);
    vxtest::writeFile(user / "Login.json", R"({"c5":true,"c11":"8001","c10":[["模拟交易","8001",0,false]]})");
    Configs::getInstance().loadLogin();

    std::shared_ptr<DlgLogin> dlg = DlgLogin::create();
    ASSERT_TRUE(dlg->wnd().show(0));
    dlg->form().captcha().setCode(4827);
    EXPECT_EQ(dlg->form().userEdit().getText(), L"8001");
    EXPECT_TRUE(matches(dlg->wnd(), "login"));
    dlg->wnd().closeWnd(4);
    dlg->wnd().destroyWnd();
    dlg.reset();
    hp->dispatchPending();
    TradeServers::getInstance().setServers(previousServers);
    vxtest::writeFile(user / "Login.json", "{}");
    Configs::getInstance().loadLogin();
}

TEST_P(TopWindowsPictureTest, LockWindowOverALoginAccount) {
    AccountMgr mgr;
    auto acc = std::make_shared<Account>(AccountMgr::newAccID(), "8001", L"", "pw");
    mgr.addAcc(acc, nullptr);
    mgr.setLoginAcc(acc);
    {
        DlgLock lock(mgr);
        ASSERT_TRUE(lock.lock(nullptr));
        lock.edit().setText(L"secret");
        EXPECT_TRUE(matches(lock.wnd(), "lock"));
        EXPECT_TRUE(lock.tryUnlock(L"pw"));
        hp->dispatchPending();
    }
    mgr.clear();
}

TEST_P(TopWindowsPictureTest, ErrorPopUpWithAnOrderFault) {
    // The error icon comes from the Res folder beside this program.
    PathConfig::getInstance().resetToExecutable(fs::read_symlink("/proc/self/exe").wstring());
    PathConfig::getInstance().setInstallFolders();
    WndPopError pop;
    pop.showRecord(Logs::LogMsg(true, 102, L"8001", 0, L"报单被拒绝：资金不足。可用资金 12,350.00，所需保证金 18,420.00。"));
    ASSERT_NE(pop.getHWND(), nullptr);
    EXPECT_TRUE(pop.logic().isPinned());
    EXPECT_TRUE(matches(pop, "pop-error"));
    pop.destroyWnd();
    hp->dispatchPending();
}

INSTANTIATE_TEST_SUITE_P(Dpi, TopWindowsPictureTest, ::testing::Values(96u, 144u),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
