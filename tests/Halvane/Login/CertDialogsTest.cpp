// The certificate and PIN dialogs headless: the PIN checks that keep the
// dialog open and call nothing, what the action receives for the default
// and a custom PIN, an action's failure, and the notices' buttons. The SDK
// calls themselves run against the simulated SDK in the login's e2e tests.

#include <optional>

#include "Halvane/Login/DlgCertTipBase.h"
#include "Halvane/Login/DlgSetPinBase.h"
#include "tests/Halvane/Login/DialogDriver.h"

namespace {

using logintest::drive;

// The PIN dialog with its action recorded instead of reaching the SDK.
class RecordingPin : public DlgSetPinBase {
public:
    RecordingPin() : DlgSetPinBase(nullptr, nullptr) {}
    const wchar_t* applyPin(const wchar_t* pin) override {
        calls.push_back(pin ? std::optional<std::wstring>(pin) : std::nullopt);
        return error;
    }
    std::vector<std::optional<std::wstring>> calls;
    const wchar_t* error = nullptr;
};

class CertDialogs : public vxtest::UIFixture {};

struct PinCase {
    const char* name;
    const wchar_t* pin;
    const wchar_t* again;
    const char* box;
};

// A custom PIN shorter than 6 characters, or a repeat that differs in length
// or characters, keeps the dialog open with its box and calls nothing.
TEST_F(CertDialogs, BadCustomPinsKeepTheDialogOpenAndCallNothing) {
    const PinCase cases[] = {
        {"five characters", L"12345", L"12345", "PIN码不能少于 6 位"},
        {"empty", L"", L"", "PIN码不能少于 6 位"},
        {"different character", L"123456", L"123457", "2次输入的PIN码不一致"},
        {"shorter repeat", L"123456", L"12345", "2次输入的PIN码不一致"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPin dlg;
        const logintest::Driven d = drive(*this, *hp, dlg,
                                          {[&] { dlg.customRadio().onClicked(); },
                                           [&] {
                                               dlg.pinEdit().setText(c.pin);
                                               dlg.pinAgainEdit().setText(c.again);
                                               dlg.okButton().onClicked();
                                           }});
        EXPECT_EQ(d.result, 99) << "the dialog closed";
        ASSERT_EQ(d.boxes.size(), 1u);
        EXPECT_EQ(d.boxes[0], c.box);
        EXPECT_TRUE(dlg.calls.empty());
    }
}

// The default PIN reaches the action as none and the login window reads an
// empty PIN; a custom one of exactly 6 characters reaches it as typed.
TEST_F(CertDialogs, TheActionGetsNoneForTheDefaultPinAndTheTextForACustomOne) {
    {
        RecordingPin dlg;
        EXPECT_FALSE(dlg.isPinShown());
        const logintest::Driven d = drive(*this, *hp, dlg, {[&] {
                                              logintest::shot(*hp, dlg, "set-pin-default");
                                              dlg.okButton().onClicked();
                                          }});
        EXPECT_EQ(d.result, DlgResult::Yes);
        EXPECT_TRUE(d.boxes.empty());
        ASSERT_EQ(dlg.calls.size(), 1u);
        EXPECT_FALSE(dlg.calls[0].has_value());
        EXPECT_EQ(dlg.takePin(), L"");
    }
    {
        RecordingPin dlg;
        const logintest::Driven d = drive(*this, *hp, dlg,
                                          {[&] { dlg.customRadio().onClicked(); },
                                           [&] {
                                               dlg.pinEdit().setText(L"123456");
                                               dlg.pinAgainEdit().setText(L"123456");
                                               logintest::shot(*hp, dlg, "set-pin-custom");
                                               dlg.okButton().onClicked();
                                           }});
        EXPECT_EQ(d.result, DlgResult::Yes);
        ASSERT_EQ(dlg.calls.size(), 1u);
        EXPECT_EQ(dlg.calls[0], std::optional<std::wstring>(L"123456"));
        EXPECT_EQ(dlg.takePin(), L"123456");
        // Taken once: the fields hold nothing afterwards.
        EXPECT_EQ(dlg.pinEdit().getText(), L"");
        EXPECT_EQ(dlg.pinAgainEdit().getText(), L"");
    }
}

TEST_F(CertDialogs, AFailedActionShowsItsTextAndEndsWithFour) {
    RecordingPin dlg;
    dlg.error = L"PIN 已锁定";
    const logintest::Driven d = drive(*this, *hp, dlg, {[&] { dlg.okButton().onClicked(); }});
    EXPECT_EQ(d.result, DlgResult::Dismiss);
    ASSERT_EQ(d.boxes.size(), 1u);
    EXPECT_EQ(d.boxes[0], "PIN 已锁定");
}

// Going back to the default PIN hides the fields and forgets what was typed,
// so a later confirm cannot send it.
TEST_F(CertDialogs, TheDefaultRadioHidesAndEmptiesThePinFields) {
    RecordingPin dlg;
    const logintest::Driven d = drive(*this, *hp, dlg,
                                      {[&] { dlg.customRadio().onClicked(); },
                                       [&] {
                                           EXPECT_TRUE(dlg.isPinShown());
                                           dlg.pinEdit().setText(L"abcdef");
                                           dlg.pinAgainEdit().setText(L"abcdef");
                                           dlg.defaultRadio().onClicked();
                                       },
                                       [&] { dlg.okButton().onClicked(); }});
    EXPECT_EQ(d.result, DlgResult::Yes);
    EXPECT_FALSE(dlg.isPinShown());
    EXPECT_EQ(dlg.pinEdit().getText(), L"");
    ASSERT_EQ(dlg.calls.size(), 1u);
    EXPECT_FALSE(dlg.calls[0].has_value());
}

TEST_F(CertDialogs, TheCloseButtonEndsWithFourAndCallsNothing) {
    RecordingPin dlg;
    const logintest::Driven d = drive(*this, *hp, dlg, {[&] { dlg.closeButton().onClicked(); }});
    EXPECT_EQ(d.result, DlgResult::Dismiss);
    EXPECT_TRUE(dlg.calls.empty());
}

struct TipCase {
    const char* name;
    std::function<std::unique_ptr<DlgCertTipBase>()> make;
    const char* message;
    bool pressAction;
    int result;
};

// The notices: their texts, the PIN notices' action leads on (2), "关闭"
// cancels (4).
TEST_F(CertDialogs, NoticesShowTheirTextAndEndByTheirButtons) {
    auto resetTip = [] { return std::make_unique<DlgResetPinTip>(nullptr, nullptr); };
    auto lockedTip = [] { return std::make_unique<DlgLockedPinTip>(nullptr, nullptr); };
    auto expired = [] { return std::make_unique<DlgCertExpired>(nullptr, nullptr); };
    const TipCase cases[] = {
        {"wrong PIN, reset", resetTip, "PIN码输入错误，请确认后输入！", true, DlgResult::Yes},
        {"wrong PIN, closed", resetTip, "PIN码输入错误，请确认后输入！", false, DlgResult::Dismiss},
        {"locked PIN, reset", lockedTip, "PIN码输入错误已达上限10次，请重置PIN码！", true, DlgResult::Yes},
        {"expired, closed", expired, "证书已到期，是否确定要延期。", false, DlgResult::Dismiss},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<DlgCertTipBase> dlg = c.make();
        EXPECT_EQ(to_utf8String(dlg->message()), c.message);
        const logintest::Driven d = drive(*this, *hp, *dlg, {[&] {
                                              logintest::shot(*hp, *dlg, std::string("tip-") + c.name);
                                              (c.pressAction ? dlg->actionButton() : dlg->closeButton()).onClicked();
                                          }});
        EXPECT_EQ(d.result, c.result);
        EXPECT_TRUE(d.boxes.empty());
    }
}

// Without an account the extension cannot run: its text, then 4.
TEST_F(CertDialogs, TheExtensionWithoutAnAccountShowsItsTextAndEndsWithFour) {
    DlgCertExpired dlg(nullptr, nullptr);
    const logintest::Driven d = drive(*this, *hp, dlg, {[&] { dlg.actionButton().onClicked(); }});
    EXPECT_EQ(d.result, DlgResult::Dismiss);
    ASSERT_EQ(d.boxes.size(), 1u);
    EXPECT_EQ(d.boxes[0], "账号信息为空");
}

}  // namespace
