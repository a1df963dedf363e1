// The account-and-group combo painted headless at 96 and 144 DPI against
// reference pictures, open: the face with the chosen account and the drop-down
// with accounts and a group, the chosen row highlighted
// (tests/Halvane/Controls/golden; VX_UPDATE_GOLDEN=1 rewrites them).

#include <memory>
#include <string>

#include "Halvane/Controls/ComboAccAndGroups.h"
#include "Halvane/Controls/Themes.h"
#include "tests/Trade/VXTrade/Account/AccountMgrFixture.h"
#include "tests/VXCtrl/GoldenImage.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace {

// The parameter is the DPI. The destructor body runs while mgr still exists: it empties the
// manager, then takes the pending events so they do not reach the next test.
class AccountComboPictureTest : public vxtest::UIFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    ~AccountComboPictureTest() override {
        mgr.clear();
        accmgr::takeEvents();
    }
    AccountMgr mgr;
};

TEST_P(AccountComboPictureTest, AnOpenComboMatchesTheReference) {
    const uint32_t dpi = GetParam();
    // Set before any window or theme is made, so all sizes follow this DPI.
    hp->setSystemDpi(dpi);
    hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi, true}});
    std::unique_ptr<MainThemes> theme;
    MainThemes::load(theme, "/nonexistent/Themes.json");
    // Scales units from 96 DPI and drops the fraction: at 144, 220 gives 330 and 7 gives 10.
    auto px = [dpi](int units) { return static_cast<int>(units * static_cast<int>(dpi) / 96); };

    // Restarts the account numbers, so they do not depend on tests run earlier in the process.
    AccountMgr::setMaxAccID(0);
    auto login = std::make_shared<Account>(1, "1001", L"", "pw");
    mgr.setLoginAcc(login);
    mgr.addAcc(login, nullptr);
    mgr.addAcc(std::make_shared<Account>(AccountMgr::newAccID(), "8001", L"张三", "pw"), nullptr);
    mgr.addAcc(std::make_shared<Account>(AccountMgr::newAccID(), "8002", L"李四", "pw"), nullptr);
    mgr.newAccGroup(L"组1");

    {
        VXUIBase root;
        VXWnd wnd(L"combo", 0u, &root);
        auto combo = std::make_unique<ComboAccAndGroups>(&root, nullptr, mgr);
        const int w = px(220), h = px(40);
        wnd.show(nullptr, RECT{100, 100, 100 + w, 100 + h}, 0);
        ASSERT_NE(wnd.getHWND(), nullptr);
        root.setRect({0, 0, w, h});
        combo->setRect({px(10), px(7), px(210), px(33)});
        combo->openDropDown();
        root.repaint();
        // Lets the queued painting happen before the surfaces are compared.
        hp->dispatchPending();
        ASSERT_TRUE(combo->isDropped());
        EXPECT_TRUE(vxtest::matchesGolden(hp->surface(wnd.getHWND()), "account-combo-" + std::to_string(dpi), 8));
        EXPECT_TRUE(vxtest::matchesGolden(hp->surface(combo->dropWnd().getHWND()),
                                          "account-combo-list-" + std::to_string(dpi), 8));
        // The combo goes first, while its parent root and the window still exist; the last
        // dispatch then handles what the closing has queued.
        combo.reset();
        wnd.destroyWnd();
        hp->dispatchPending();
    }
    // Released only after the block, when no control is left that could paint with it.
    MainThemes::release(theme);
}

INSTANTIATE_TEST_SUITE_P(Dpi, AccountComboPictureTest, ::testing::Values(96u, 144u),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
