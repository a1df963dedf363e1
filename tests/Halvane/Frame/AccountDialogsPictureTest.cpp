// "多账号设置" and the account-group dialog painted headless at 96 and 144 DPI
// against reference pictures (tests/Halvane/Frame/golden; VX_UPDATE_GOLDEN=1
// rewrites them): the account grid with a grouped account, hints for an empty
// nickname and password, the row icons; the group dialog with its groups, the
// selected group's member and a checked available account.

#include <filesystem>
#include <memory>
#include <string>

#include "Halvane/Controls/Themes.h"
#include "Halvane/Frame/DlgSetAccGroups.h"
#include "Halvane/Frame/DlgSetAccounts.h"
#include "VXConfig/Paths.h"
#include "tests/Trade/VXTrade/Account/AccountMgrFixture.h"
#include "tests/Halvane/Frame/DialogPicture.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace {

class AccountDialogsPictureTest : public vxtest::UIFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    AccountDialogsPictureTest() {
        // The row icons come from the Res folder beside this program; another
        // suite of the program may have moved the folders elsewhere.
        PathConfig::getInstance().resetToExecutable(std::filesystem::read_symlink("/proc/self/exe").wstring());
        PathConfig::getInstance().setInstallFolders();
    }
    ~AccountDialogsPictureTest() override {
        mgr.clear();
        accmgr::takeEvents();
    }
    void SetUp() override {
        const uint32_t dpi = GetParam();
        hp->setSystemDpi(dpi);
        hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi, true}});
        MainThemes::load(theme, "/nonexistent/Themes.json");
        AccountMgr::setMaxAccID(0);
        auto login = std::make_shared<Account>(1, "1001", L"", "pw");
        mgr.setLoginAcc(login);
        mgr.addAcc(login, nullptr);
        group = mgr.newAccGroup(L"组1");
        mgr.newAccGroup(L"组2");
        mgr.addAcc(std::make_shared<Account>(AccountMgr::newAccID(), "8001", L"张三", "pw"), group);
        mgr.addAcc(std::make_shared<Account>(AccountMgr::newAccID(), "8002", L"", "pw"), nullptr);
        mgr.addAcc(std::make_shared<Account>(AccountMgr::newAccID(), "8003", L"李四", ""), nullptr);
    }
    void TearDown() override {
        MainThemes::release(theme);
        UIFixture::TearDown();
    }
    bool matches(DlgModalBase& dlg, const std::string& name) {
        return vxtest::dialogMatchesGolden(*hp, dlg, name, GetParam());
    }

    std::unique_ptr<MainThemes> theme;
    AccountMgr mgr;
    AccGroupRef group;
};

TEST_P(AccountDialogsPictureTest, BothDialogsMatchTheReferences) {
    {
        DlgSetAccounts dlg(nullptr, mgr);
        EXPECT_TRUE(matches(dlg, "dlg-set-accounts"));
    }
    {
        DlgSetAccGroups dlg(nullptr, mgr);
        dlg.accountList().onCheckClicked(1);  // 8002
        EXPECT_TRUE(matches(dlg, "dlg-set-acc-groups"));
    }
}

INSTANTIATE_TEST_SUITE_P(Dpi, AccountDialogsPictureTest, ::testing::Values(96u, 144u),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
