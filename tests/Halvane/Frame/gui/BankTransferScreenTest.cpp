// "银期转账" from the main frame's system menu on a real X server (Xvfb with
// openbox), against the in-process simulated broker, as a user does it with
// xdotool: a click on "系统", a click on the menu's row, the amount and both
// passwords typed into the dialog, a click on "银行 -> 期货", the answer box
// closed with Return. The broker's control then reads back that the money
// left the bank and reached the account. While a box's loop runs, a driver
// thread works the X side and reads the UI's state through events posted to
// the UI thread. Screenshots: $VX_SCREEN_OUT/bank-transfer-*.png (default:
// bank-transfer-screens beside the test program).

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "Account/e2e/AccountSimFixture.h"
#include "Halvane/Frame/MainFrame.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "TradeUI/DlgAccountService/DlgFundTransferBank.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "tests/Halvane/Frame/FrameFixture.h"
#include "tests/TradeUI/DlgTrade/BoxRecorder.h"
#include "tests/TradeUI/DlgTrade/gui/SimScreen.h"
#include "tools/sim/ctp_trader/SimControl.h"

namespace vxtest {
namespace {

using namespace std::chrono_literals;
using X = SimScreen;

constexpr const char* kBankAccount = "6222000000000001234";

class BankTransferScreen : public AccountSimFixture {
protected:
    void SetUp() override {
        VX_NEED_DISPLAY();
        setUp = true;
        AccountSimFixture::SetUp();
        // The answer comes at once; a loaded machine must not make it a time-out.
        TimingProfile::getInstance().tradeRequestTimeout = ms(20000);
        ASSERT_TRUE(X::openScreen(ui, theme));
        // A funds password the broker checks: a mistyped one is refused.
        front.broker().update("9999", "u1", [](simctp::SimAccount& a) {
            a.banks = {simctp::SimBank{"3", "0001", kBankAccount, "工商银行", 5000}};
            a.fundPassword = "fund-pw";
        });
        std::filesystem::create_directories(layoutDir / "factory");
        std::ofstream(layoutDir / "factory" / "Layouts.json")
            << R"({"Layouts":{"S1":{"FileName":"s1"}},"LastLayout":"S1"})";
        layouts = std::make_unique<frametest::CountingLayouts>(
            LayoutFolders{(layoutDir / "account" / "Layout").string(), (layoutDir / "factory").string(), 1920});
        owner.layouts = layouts.get();
        owner.current = layouts->load();
        ASSERT_TRUE(owner.current);
        const char* out = std::getenv("VX_SCREEN_OUT");
        shots = out ? std::filesystem::path(out) : std::filesystem::current_path() / "bank-transfer-screens";
        std::filesystem::create_directories(shots);
    }
    void TearDown() override {
        if (!setUp) return;  // skipped without a display: nothing was opened
        if (driver.joinable()) driver.join();
        if (mainWnd) mainWnd->destroyWnd();
        mainWnd.reset();
        X::pumpUntil([] { return false; }, 200ms);
        X::closeScreen(ui, theme);
        AccountSimFixture::TearDown();
    }

    bool setUp = false;

    // The main frame alone in a window without a system frame, as the program has it.
    void showFrame() {
        frame = new __NewLife<MainFrame>(*layouts, owner, JObj(mainWindow.root()));
        mainWnd = std::make_unique<VXWnd>(L"Halvane", 0u, frame);
        mainWnd->show(nullptr, RECT{40, 40, 1040, 640}, 0);
        ASSERT_NE(mainWnd->getHWND(), nullptr);
        frame->setRect({0, 0, 1000, 600});
    }

    // The transfer dialog while its window shows; on the UI thread.
    static DlgFundTransferBank* shownTransfer() {
        for (VXWnd* w : VXAppBase::getApp()->uiThread().wnds())
            if (auto* dlg = dynamic_cast<DlgFundTransferBank*>(w->getRoot()))
                if (w->getHWND() && UIPlatform::get().isWindowVisible(w->getHWND())) return dlg;
        return nullptr;
    }
    // The box that shows; on the UI thread.
    static VXWnd* shownBox() {
        for (VXWnd* w : VXAppBase::getApp()->uiThread().wnds())
            if (dynamic_cast<DlgConfirmBase*>(w->getRoot()) && w->getHWND() &&
                UIPlatform::get().isWindowVisible(w->getHWND()))
                return w;
        return nullptr;
    }
    // "caption|text" of the box that shows, and its window; on the UI thread.
    static std::optional<std::pair<std::string, HWND>> boxSeen() {
        VXWnd* w = shownBox();
        if (!w) return std::nullopt;
        return std::pair{to_utf8String(w->getTitle()) + "|" + to_utf8String(textOf(w->getRoot())), w->getHWND()};
    }
    // The screen point of a client point of a window; on the UI thread.
    static POINT onScreen(HWND h, POINT client) {
        UIPlatform::get().clientToScreen(h, &client);
        return client;
    }
    static POINT centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    // A click at a screen point that `at` gives on the UI thread; from elsewhere
    // first, as a pointer already there reports no move.
    template <class At>
    static bool clickAt(At at) {
        const std::optional<POINT> p = X::onUI(at);
        if (!p) return false;
        return std::system(("timeout 10 xdotool mousemove 0 0 mousemove --sync " + std::to_string(p->x) + " " +
                            std::to_string(p->y) + " click 1")
                               .c_str()) == 0;
    }
    // The screen's rectangle of a window as shots/name.png; on the UI thread.
    bool saveWindow(HWND h, const std::string& name) {
        RECT r{};
        if (!h || !UIPlatform::get().getWindowRect(h, &r)) return false;
        GdkPixbuf* shot = X::screenshot(r.left, r.top, r.right - r.left, r.bottom - r.top);
        if (!shot) return false;
        const bool saved = gdk_pixbuf_save(shot, (shots / (name + ".png")).c_str(), "png", nullptr, nullptr);
        g_object_unref(shot);
        return saved;
    }

    // One edit of the transfer dialog clicked until it holds the keyboard, then
    // the text typed; true once the edit reads `typed`.
    template <class Edit, class Reads>
    static bool typeInto(Edit edit, const std::string& text, Reads reads) {
        auto holds = [edit] {
            DlgFundTransferBank* dlg = shownTransfer();
            return dlg && edit(*dlg).isFocus() && X::keyboardIsOn(dlg->wnd().getHWND());
        };
        bool keyboard = false;
        for (int attempt = 0; attempt < 3 && !keyboard; ++attempt) {
            // A click the window manager lost under load: the window is activated first.
            if (attempt > 0) X::commandOutput("timeout 10 xdotool search --name '^银期转账$' windowactivate --sync %1");
            clickAt([edit]() -> POINT {
                DlgFundTransferBank* dlg = shownTransfer();
                return dlg ? onScreen(dlg->wnd().getHWND(), centre(edit(*dlg).getRect())) : POINT{-1, -1};
            });
            keyboard = X::untilOnUI(holds, 5s);
        }
        if (!keyboard) return false;
        X::commandOutput("timeout 20 xdotool type --delay 40 '" + text + "'");
        return X::untilOnUI([edit, reads] {
            DlgFundTransferBank* dlg = shownTransfer();
            return dlg && reads(edit(*dlg));
        });
    }

    struct Seen {
        bool menuOpened = false, dialogOpened = false, typed = false, typedShot = false, answerShot = false;
        std::string box;
    };
    // The whole walk on the X side; each step ends the walk when it fails, and
    // a box or dialog left open is closed so that the test ends.
    void walk(Seen& seen) {
        MainMenuBar& bar = frame->menuBar();
        const HWND main = mainWnd->getHWND();
        // "系统": the first title of the band's menu bar.
        for (int attempt = 0; attempt < 3 && !seen.menuOpened; ++attempt) {
            clickAt([&bar, main] {
                const RECT r = bar.getRect();
                return onScreen(main, POINT{r.left + bar.getTitleWidth(MainMenuBar::kSys) / 2, (r.top + r.bottom) / 2});
            });
            seen.menuOpened = X::untilOnUI(
                [&bar] {
                    HWND h = bar.dropDown().wnd().getHWND();
                    return h && UIPlatform::get().isWindowVisible(h) && bar.menus().currentIndex() == MainMenuBar::kSys;
                },
                10s);
        }
        if (!seen.menuOpened) return;
        X::onUI([this] { return saveWindow(frame->menuBar().dropDown().wnd().getHWND(), "bank-transfer-0-menu"); });
        // The row "银期转账" of the drop-down.
        clickAt([&bar] {
            MainMenuBar::DropDown& list = bar.menus();
            RECT row{};
            list.getRowRect(MenuSys::kBankTransfer, row);
            const RECT rows = list.getRowsRect();
            return onScreen(list.wnd().getHWND(), POINT{(rows.left + rows.right) / 2, (row.top + row.bottom) / 2});
        });
        // Open once its banks and the account's registration have come.
        seen.dialogOpened = X::untilOnUI([] {
            DlgFundTransferBank* dlg = shownTransfer();
            return dlg && dlg->registrations().size() == 1 && !dlg->contractBanks().empty();
        });
        if (!seen.dialogOpened) return;
        seen.typed =
            typeInto([](DlgFundTransferBank& d) -> VXEditNumeric& { return d.amountEdit(); }, "1000.5",
                     [](VXEditNumeric& e) { return e.getValue() == 1000.5; }) &&
            typeInto([](DlgFundTransferBank& d) -> VXEdit& { return d.fundPasswordEdit(); }, "fund-pw",
                     [](VXEdit& e) { return e.getText() == L"fund-pw"; }) &&
            typeInto([](DlgFundTransferBank& d) -> VXEdit& { return d.bankPasswordEdit(); }, "bank-pw",
                     [](VXEdit& e) { return e.getText() == L"bank-pw"; });
        seen.typedShot = X::onUI([this] {
                             DlgFundTransferBank* dlg = shownTransfer();
                             return dlg && saveWindow(dlg->wnd().getHWND(), "bank-transfer-1-typed");
                         }).value_or(false);
        if (seen.typed) {
            clickAt([] {
                DlgFundTransferBank* dlg = shownTransfer();
                return dlg ? onScreen(dlg->wnd().getHWND(), centre(dlg->toFuturesButton().getRect())) : POINT{-1, -1};
            });
            // The answer's box, in its own loop; closed with Return once it
            // holds the keyboard.
            std::optional<std::pair<std::string, HWND>> box;
            X::untilOnUI([&box] { return (box = boxSeen()).has_value(); }, 30s);
            if (box) {
                seen.box = box->first;
                seen.answerShot = X::onUI([this, h = box->second] {
                                      return saveWindow(h, "bank-transfer-2-answer");
                                  }).value_or(false);
                const std::string title = box->first.substr(0, box->first.find('|'));
                for (int attempt = 0; attempt < 3; ++attempt) {
                    X::commandOutput("timeout 10 xdotool search --onlyvisible --name '^" + title +
                                     "$' windowactivate --sync %1");
                    if (X::untilOnUI([h = box->second] { return X::keyboardIsOn(h); }, 5s)) break;
                }
                X::commandOutput("timeout 10 xdotool key Return");
                X::untilOnUI([] { return shownBox() == nullptr; });
            }
        }
        // Whatever happened, nothing is left open for the test's own loop.
        X::onUI([] {
            if (VXWnd* box = shownBox()) box->closeWnd(4);
            if (DlgFundTransferBank* dlg = shownTransfer()) dlg->wnd().postClose();
            return true;
        });
    }

    std::unique_ptr<VXAppBase> ui;
    std::unique_ptr<MainThemes> theme;
    TempDir layoutDir;
    std::unique_ptr<frametest::CountingLayouts> layouts;
    frametest::RecOwner owner;
    JDoc mainWindow{"{}", 2};
    MainFrame* frame = nullptr;  // the window's root; the window releases it
    std::unique_ptr<VXWnd> mainWnd;
    std::filesystem::path shots;
    std::thread driver;
};

// 1000.5 from the bank to the futures account: the request carries what was
// typed, the bank line holds 1000.5 less and the account as much more.
TEST_F(BankTransferScreen, BankToFuturesFromTheSystemMenuMovesTheMoney) {
    auto account = makeAccount(1, "u1");
    AccountMgr::getInstance().addAcc(account, nullptr);
    account->login();
    ASSERT_TRUE(waitLogined(*account));
    ASSERT_TRUE(eventually([&] { return account->waitingCount() == 0 && !account->getCurrentRequest(0); }));
    AccountMgr::getInstance().setDefSelAccGroup(SelAccGroup(account));
    ASSERT_NO_FATAL_FAILURE(showFrame());
    auto& gtk = static_cast<GtkPlatform&>(UIPlatform::get());
    ASSERT_TRUE(X::pumpUntil([&] { return gtk.frameKnown(mainWnd->getHWND()); }, 10s))
        << "the window manager never framed the main window";
    ASSERT_FALSE(frame->menuSys().isDisabled(MenuSys::kBankTransfer));
    simctp::SimControl control(front);
    ASSERT_EQ(control.execute("bank 9999 u1"), "3 6222000000000001234 5000.00\nok 0.00 0.00 1000000.00");

    auto seen = std::make_shared<Seen>();
    std::atomic<bool> walked{false};
    driver = std::thread([this, seen, &walked] {
        walk(*seen);
        walked = true;
    });
    // The boxes' loops run inside this pump; the driver's questions are
    // answered from either loop.
    EXPECT_TRUE(X::pumpUntil([&] { return walked.load(); }, 180s));
    driver.join();

    EXPECT_TRUE(seen->menuOpened) << "a click on 系统 opened no drop-down";
    ASSERT_TRUE(seen->dialogOpened) << "the menu's row opened no transfer dialog with the registered bank";
    EXPECT_TRUE(seen->typed) << "the amount or a password never took the typed text";
    EXPECT_TRUE(seen->typedShot);
    EXPECT_TRUE(seen->answerShot);
    EXPECT_EQ(seen->box, "信息提示|转账成功");
    const auto sent = receivedOf("ReqFromBankToFutureByFuture");
    ASSERT_EQ(sent.size(), 1u);
    const auto rec = sent[0].as<CTP_677::CThostFtdcReqTransferField>();
    EXPECT_EQ(rec.TradeAmount, 1000.5);
    EXPECT_STREQ(rec.Password, "fund-pw");
    EXPECT_STREQ(rec.BankPassWord, "bank-pw");
    EXPECT_STREQ(rec.BankAccount, kBankAccount);
    EXPECT_EQ(control.execute("bank 9999 u1"), "3 6222000000000001234 3999.50\nok 1000.50 0.00 1001000.50");
}

}  // namespace
}  // namespace vxtest
