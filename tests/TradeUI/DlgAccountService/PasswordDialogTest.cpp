// The password dialogs headless, without a broker: the checks of a
// submission in their order with their texts, the layout, what opening for
// an account and closing do to the four edits, and the Tab ring.

#include <string>
#include <vector>

#include "DialogDriver.h"
#include "TradeUI/DlgAccountService/DlgChangeFundPassword.h"
#include "TradeUI/DlgAccountService/DlgChangeTradePassword.h"

namespace {

using Base = DlgChangePasswordBase;

// Each case fails one check; the earlier checks' inputs are good.
TEST(PasswordChecks, FirstFailingCheckGivesItsMessage) {
    const std::wstring p40(40, L'a'), p41(41, L'a');
    struct Case {
        const char* name;
        bool account;
        const wchar_t* user;
        std::wstring oldPassword, newPassword, confirmation;
        std::wstring expected;
    };
    const Case cases[] = {
        {"no account", false, L"", L"", L"", L"", Base::kNoAccount},
        {"empty user", true, L"", L"", L"", L"", Base::kNoUser},
        {"old and new empty: only the old", true, L"u1", L"", L"", L"", Base::kNoOld},
        {"new empty", true, L"u1", L"old", L"", L"", Base::kNoNew},
        {"40 characters pass", true, L"u1", L"old", p40, p40, L""},
        {"41 characters", true, L"u1", L"old", p41, p41, L"密码长度不能超过40！"},
        {"41 characters in the old password", true, L"u1", p41, L"new", L"new", L"密码长度不能超过40！"},
        {"length checked before the confirmation", true, L"u1", L"old", p41, L"x", L"密码长度不能超过40！"},
        {"last character differs", true, L"u1", L"old", L"abcdef", L"abcdeg", Base::kMismatch},
        {"confirmation one longer", true, L"u1", L"old", L"abcdef", L"abcdefg", Base::kMismatch},
        // Measured as sent: three bytes a Chinese character.
        {"40 Chinese characters are refused", true, L"u1", L"old", std::wstring(40, L'密'), std::wstring(40, L'密'),
         L"密码长度不能超过40！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Base::check(c.account, c.user, c.oldPassword, c.newPassword, c.confirmation), c.expected);
    }
}

// The broker's field holds 40 bytes: the limit in converted bytes on both
// sides of the edge, for ASCII and for Chinese text.
TEST(PasswordChecks, LengthIsCountedInConvertedBytes) {
    const struct {
        std::wstring text;
        bool tooLong;
    } cases[] = {
        {std::wstring(40, L'a'), false},
        {std::wstring(41, L'a'), true},
        {std::wstring(13, L'密'), false},  // 39 bytes
        {std::wstring(14, L'密'), true},   // 42 bytes
        {std::wstring(13, L'密') + L"a", false},
        {std::wstring(13, L'密') + L"ab", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(to_utf8String(c.text));
        EXPECT_EQ(password_length::tooLong(c.text), c.tooLong);
    }
}

class PasswordDialog : public vxtest::BoxFixture {};

TEST_F(PasswordDialog, RowsAndButtonsFollowTheUnitGrid) {
    DlgChangeFundPassword dlg;
    Base& body = dlg.body();
    dlg.show(nullptr, nullptr);
    VXWnd& wnd = dlg.body().wnd();
    ASSERT_NE(wnd.getHWND(), nullptr);
    EXPECT_EQ(wnd.getTitle(), L"修改资金密码");
    const float sx = wnd.getScaleX(), sy = wnd.getScaleY();
    const RECT root = body.getRect();
    EXPECT_EQ(root.right - root.left, static_cast<int>(310 * sx));
    EXPECT_EQ(root.bottom - root.top, static_cast<int>(198 * sy));
    const VXEdit* edits[] = {&body.accountEdit(), &body.oldEdit(), &body.newEdit(), &body.confirmEdit()};
    int top = static_cast<int>(8 * sy);
    for (const VXEdit* e : edits) {
        const RECT r = const_cast<VXEdit*>(e)->getRect();
        EXPECT_EQ(r.top, top);
        EXPECT_EQ(r.bottom - r.top, static_cast<int>(26 * sy));
        EXPECT_EQ(r.left, static_cast<int>(8 * sx) + static_cast<int>(68 * sx) + static_cast<int>(8 * sx));
        EXPECT_EQ(r.right, root.right - static_cast<int>(8 * sx));
        top += static_cast<int>(26 * sy) + static_cast<int>(8 * sy);
    }
    const RECT ok = body.okButton().getRect(), cancel = body.cancelButton().getRect();
    EXPECT_EQ(ok.top, top);
    const int middle = (root.left + root.right) / 2;
    EXPECT_EQ(ok.right, middle - static_cast<int>(4 * sx));
    EXPECT_EQ(cancel.right, root.right - static_cast<int>(8 * sx));
    // Both buttons inside the window.
    EXPECT_LE(ok.bottom, root.bottom);
    wnd.destroyWnd();
}

// Without an account every field is open and the first check refuses.
TEST_F(PasswordDialog, WithoutAnAccountTheSubmissionSaysSoAndKeepsTheTexts) {
    DlgChangeTradePassword dlg;
    auto& body = dlg.body();
    const vxtest::DialogDriver* driver = nullptr;
    std::vector<vxtest::DialogDriver::Step> steps = {
        [&] {
            body.accountEdit().setText(L"u1");
            body.oldEdit().setText(L"a");
            body.newEdit().setText(L"b");
            body.confirmEdit().setText(L"b");
            vxtest::DialogDriver::click(*hp, body.wnd(), body.okButton());
            return true;
        },
        [&] { return driver->boxes.size() >= 1; },
        [&] {
            EXPECT_FALSE(body.accountEdit().isDisabled());
            EXPECT_EQ(body.oldEdit().getText(), L"a");
            EXPECT_EQ(body.confirmEdit().getText(), L"b");
            vxtest::DialogDriver::click(*hp, body.wnd(), body.cancelButton());
            return true;
        },
    };
    vxtest::DialogDriver d(*hp, body.wnd(), std::move(steps));
    driver = &d;
    dlg.show(nullptr, nullptr);
    d.stop();
    EXPECT_TRUE(d.finished());
    EXPECT_EQ(d.boxes, (std::vector<std::string>{"错误提示|账户信息为空！"}));
    // Closed: every edit empty for the next opening.
    for (VXEdit* e : {&body.accountEdit(), &body.oldEdit(), &body.newEdit(), &body.confirmEdit()})
        EXPECT_TRUE(e->getText().empty());
}

// Tab runs account, old, new, confirmation and round; a disabled account
// edit is passed over.
TEST_F(PasswordDialog, TabRingPassesOverTheDisabledAccountEdit) {
    DlgChangeFundPassword dlg;
    auto& body = dlg.body();
    dlg.show(nullptr, nullptr);
    body.accountEdit().setFocus();
    std::vector<VXUIBase*> seen;
    for (int i = 0; i < 4; ++i) {
        vxtest::DialogDriver::key(*hp, body.wnd(), vxtest::kKeyTab);
        seen.push_back(body.wnd().getFocusView());
    }
    EXPECT_EQ(seen, (std::vector<VXUIBase*>{&body.oldEdit(), &body.newEdit(), &body.confirmEdit(), &body.accountEdit()}));
    body.accountEdit().disable();
    body.confirmEdit().setFocus();
    vxtest::DialogDriver::key(*hp, body.wnd(), vxtest::kKeyTab);
    EXPECT_EQ(body.wnd().getFocusView(), &body.oldEdit());
    body.wnd().destroyWnd();
}

}  // namespace
