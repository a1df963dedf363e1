// The login form headless, inside its login window: the saved logins it
// starts from, the checks of login() with their boxes and focus, the keyboard
// order, the captcha comparison, and the error table of the login window.

#include <filesystem>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/Controls/PasswordKeyboard.h"
#include "Halvane/Login/DlgLogin.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "VXConfig/Paths.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"
#include "tests/Halvane/Login/DialogDriver.h"
#include "tests/VXCtrl/BoxDriver.h"

namespace {

namespace fs = std::filesystem;

TradeServerInfoPtr makeServer(const char* name, const std::string& dll = "missing_trader.so") {
    const std::string json = std::string(R"({"Name":")") + name + R"(","BrokerID":"9999","Dll":")" + dll +
                             R"(","IPs":["tcp://127.0.0.1:1"]})";
    JDoc doc(json.data(), json.size());
    return std::make_shared<TradeServerInfo>(JObj(doc.root()));
}

class LoginForm : public vxtest::UIFixture {
protected:
    LoginForm() {
        logintest::useInstallation(tmp.path());
        previousServers = TradeServers::getInstance().getServers();
        servers = {makeServer("A"), makeServer("B")};
        TradeServers::getInstance().setServers(servers);
        // The saved logins are the process's: each case starts from an empty file.
        const fs::path user = PathConfig::getInstance().dirUserA();
        fs::create_directories(user);
        vxtest::writeFile(user / "Login.json", "{}");
        Configs::getInstance().loadLogin();
    }
    void open() {
        dlg = DlgLogin::create();
        ASSERT_TRUE(dlg->wnd().show(0));
    }
    void TearDown() override {
        if (dlg) {
            dlg->wnd().closeWnd(4);
            dlg->wnd().destroyWnd();
        }
        dlg.reset();
        // The process's server list is the next test's as this one found it,
        // and no account of a login here stays the default for later accounts.
        TradeServers::getInstance().setServers(previousServers);
        AccountMgr::getInstance().clear();
        vxtest::UIFixture::TearDown();
    }
    DlgSubLogin& form() { return dlg->form(); }
    // login() with the next box answered; the box's text, or "" without one.
    // A check's box is modal inside login() and runs the answer there; without a
    // box the answer is disarmed, not run by pumping the queue: a started login
    // can fail on a worker at any moment, and its error box, opened by such a
    // pump after the answer had run, would wait forever.
    std::wstring loginExpectingBox() {
        auto seen = std::make_shared<std::wstring>();
        auto armed = std::make_shared<bool>(true);
        app->uiThread().post([this, seen, armed] {
            if (!*armed) return;
            *armed = false;
            VXWnd* box = vxtest::topWnd(*hp);
            if (auto* body = box ? dynamic_cast<DlgConfirmMultiLineBase*>(box->getRoot()) : nullptr) {
                for (const auto& [p, n] : body->lines()) seen->append(p, static_cast<size_t>(n));
                box->closeWnd(4);
            }
        });
        form().login();
        *armed = false;
        return *seen;
    }
    void fill(const wchar_t* user, const wchar_t* password, bool rightCaptcha) {
        form().userEdit().setText(user);
        form().passwordEdit().setText(password);
        const uint32_t code = form().captcha().getCode();
        form().captchaEdit().setText(VXCaptcha::format(rightCaptcha ? code : (code + 1) % 10000));
        form().captchaEdit().setFocus();
    }

    vxtest::TempDir tmp;
    std::vector<TradeServerInfoPtr> servers;
    std::vector<TradeServerInfoPtr> previousServers;
    std::shared_ptr<DlgLogin> dlg;
};

TEST_F(LoginForm, WithoutSavedLoginsTheUserFieldIsEmptyAndFocused) {
    open();
    EXPECT_TRUE(form().userEdit().getText().empty());
    EXPECT_TRUE(form().userEdit().isFocus());
}

TEST_F(LoginForm, SavedLoginsWithoutALastOneShowTheFirstWithItsServer) {
    Configs& configs = Configs::getInstance();
    configs.addLoginAccount(true, L"B", L"first", "pw", true);
    configs.addLoginAccount(true, L"A", L"second", "pw", false);
    // No "c11" match: a last login of a user that is no longer saved.
    vxtest::writeFile(fs::path(PathConfig::getInstance().dirUserA()) / "Login.json",
                      R"({"c5":true,"c11":"gone","c10":[["B","first",0,true],["A","second",0,false]]})");
    configs.loadLogin();
    open();
    EXPECT_EQ(form().userEdit().getText(), L"first");
    EXPECT_EQ(form().getServerIndex(), 1);
    EXPECT_TRUE(form().isPinSameAsPassword());
    EXPECT_TRUE(form().passwordEdit().isFocus());
}

TEST_F(LoginForm, MalformedLoginFileStartsWithNoSavedLogin) {
    // The configuration is process-wide: start from no saved login, as a
    // fresh program does, not from the logins an earlier case saved.
    vxtest::writeFile(fs::path(PathConfig::getInstance().dirUserA()) / "Login.json", R"({"c5":true,"c10":[]})");
    Configs::getInstance().loadLogin();
    vxtest::writeFile(fs::path(PathConfig::getInstance().dirUserA()) / "Login.json", "{\"c10\":[[1,2,");
    Configs::getInstance().loadLogin();
    open();
    EXPECT_TRUE(form().userEdit().getText().empty());
}

TEST_F(LoginForm, AServerWithoutCertificateLoginHidesThePinRow) {
    open();
    EXPECT_FALSE(form().isPinRowShown());
    const RECT password = form().passwordEdit().getParent()->getRect();
    const RECT captcha = form().captchaEdit().getParent()->getRect();
    // Rows of 28 with 8 between: the captcha row follows the password row.
    EXPECT_EQ(captcha.top - password.top, 36);
}

// An SM-certificate server shows the PIN row with "PIN码同密码" checked and the
// PIN field empty and disabled, whatever the user had typed; another server
// hides the row again.
TEST_F(LoginForm, AnSmCertificateServerChecksPinSameAsPasswordAndLocksAnEmptyPin) {
    // The library is named relative to the program's folder, as a server list names it.
    const fs::path exe = PathConfig::getInstance().dirExeA();
    fs::create_directories(exe);
    const std::string sm = fs::relative(fs::path(SIMCTPTRADER_677SM), exe).string();
    servers.push_back(makeServer("SM", sm));
    TradeServers::getInstance().setServers(servers);
    open();
    EXPECT_FALSE(form().isPinRowShown());
    form().selectServer(servers[2]);
    ASSERT_TRUE(form().isPinRowShown());
    EXPECT_TRUE(form().isPinSameAsPassword());
    EXPECT_TRUE(form().pinEdit().getText().empty());
    EXPECT_TRUE(form().pinEdit().isDisabled());
    form().selectServer(servers[0]);
    EXPECT_FALSE(form().isPinRowShown());
}

struct CheckCase {
    const char* name;
    const wchar_t* user;
    const wchar_t* password;
    const wchar_t* pin;  // null: the PIN row stays hidden
    bool rightCaptcha;
    const wchar_t* box;  // "" when the login starts
};

// Each check in its order: its box, nothing sent; a complete form disables
// itself and starts the login.
TEST_F(LoginForm, ChecksRefuseEachMissingFieldWithItsBox) {
    const CheckCase cases[] = {
        {"no user", L"", L"pw", nullptr, true, DlgSubLogin::kNoUser},
        {"no password", L"u1", L"", nullptr, true, DlgSubLogin::kNoPassword},
        {"PIN of 5", L"u1", L"pw", L"12345", true, L"PIN码不能少于 6 位"},
        {"wrong captcha", L"u1", L"pw", nullptr, false, DlgSubLogin::kWrongCaptcha},
        {"PIN of 6", L"u1", L"pw", L"123456", true, L""},
        {"no PIN", L"u1", L"pw", L"", true, L""},
        {"complete", L"u1", L"pw", nullptr, true, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        if (c.pin) {
            form().pinEdit().show();
            form().pinEdit().enable();
        }
        fill(c.user, c.password, c.rightCaptcha);
        if (c.pin) form().pinEdit().setText(c.pin);
        form().captchaEdit().setFocus();
        const uint32_t codeBefore = form().captcha().getCode();
        EXPECT_EQ(loginExpectingBox(), c.box);
        EXPECT_EQ(form().isLoginEnabled(), *c.box != 0);
        if (std::wstring(c.box) == DlgSubLogin::kWrongCaptcha) {
            EXPECT_TRUE(form().captchaEdit().getText().empty());
            EXPECT_TRUE(form().captchaEdit().isFocus());
            (void)codeBefore;
        }
        dlg->wnd().closeWnd(4);
        dlg->wnd().destroyWnd();
        dlg.reset();
    }
}

TEST_F(LoginForm, LoginWithTheFocusInTheUserFieldOnlyMovesTheFocus) {
    open();
    fill(L"u1", L"pw", true);
    form().userEdit().setFocus();
    form().login();
    EXPECT_TRUE(form().passwordEdit().isFocus());
    EXPECT_TRUE(form().isLoginEnabled());
}

TEST_F(LoginForm, DuringALoginThePinAndCaptchaStayEnabledButLoginDoesNothing) {
    open();
    fill(L"u1", L"pw", true);
    EXPECT_EQ(loginExpectingBox(), L"");
    ASSERT_FALSE(form().isLoginEnabled());
    EXPECT_FALSE(form().captchaEdit().isDisabled());
    EXPECT_TRUE(form().userEdit().isDisabled());
    EXPECT_EQ(loginExpectingBox(), L"");  // no box, no second attempt
}

TEST_F(LoginForm, EnterWalksTheFieldsThenLogsIn) {
    open();
    fill(L"u1", L"pw", true);
    form().userEdit().setFocus();
    form().onEditEnter(DlgSubLogin::UserEdit::kPlace);
    EXPECT_TRUE(form().passwordEdit().isFocus());
    form().onEditEnter(DlgSubLogin::PasswordEdit::kPlace);
    EXPECT_TRUE(form().captchaEdit().isFocus());  // the PIN row is hidden
    ASSERT_TRUE(form().isLoginEnabled());
    form().onEditEnter(DlgSubLogin::CaptchaEdit::kPlace);
    EXPECT_FALSE(form().isLoginEnabled()) << "Enter in the captcha field starts the login";
    EXPECT_TRUE(form().userEdit().isDisabled());
}

TEST(CaptchaValue, LeadingDigitsCountOtherTextIsZero) {
    const struct {
        const wchar_t* text;
        uint32_t value;
    } cases[] = {{L"0042", 42}, {L"42", 42}, {L"12ab", 12}, {L"ab12", 0}, {L"", 0}, {L"99999999999", 0xFFFFFFFFu}};
    for (const auto& c : cases) EXPECT_EQ(DlgSubLogin::captchaValue(c.text), c.value) << to_utf8String(c.text);
    EXPECT_EQ(VXCaptcha::format(42), L"0042");
}

TEST(LoginErrors, OwnTextsForTheCertificateCodesReceivedTextOtherwise) {
    EXPECT_STREQ(DlgLogin::errorText(4101), L"用户名密码错误");
    EXPECT_STREQ(DlgLogin::errorText(4111), L"商密API加载失败");
    EXPECT_EQ(DlgLogin::errorText(4099), nullptr);
    EXPECT_EQ(DlgLogin::errorText(4112), nullptr);
    for (int code : {4102, 4107, 4108, 4109, 4110}) EXPECT_EQ(DlgLogin::errorAction(code), 1) << code;
    for (int code : {131, 140, 141}) EXPECT_EQ(DlgLogin::errorAction(code), 2) << code;
    for (int code : {4100, 4101, 4111, 4112, 0, 3}) EXPECT_EQ(DlgLogin::errorAction(code), 0) << code;
}

// Every open shuffles each group on its own: still a permutation of its keys.
TEST(PasswordKeyboardOrder, ShuffleKeepsEachGroupAPermutation) {
    PasswordKeyboard& k = PasswordKeyboard::getInstance();
    bool moved = false;
    for (int round = 0; round < 20; ++round) {
        k.shuffle();
        auto digits = k.digitOrder();
        auto letters = k.letterOrder();
        auto symbols = k.symbolOrder();
        moved |= digits[0] != 0 || digits[1] != 1;
        std::sort(digits.begin(), digits.end());
        std::sort(letters.begin(), letters.end());
        std::sort(symbols.begin(), symbols.end());
        for (int i = 0; i < PasswordKeyboard::kDigits; ++i) EXPECT_EQ(digits[i], i);
        for (int i = 0; i < PasswordKeyboard::kLetters; ++i) EXPECT_EQ(letters[i], i);
        for (int i = 0; i < PasswordKeyboard::kSymbols; ++i) EXPECT_EQ(symbols[i], i);
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(std::wstring(PasswordKeyboard::kSymbolChars).size(), 30u);
}

}  // namespace
