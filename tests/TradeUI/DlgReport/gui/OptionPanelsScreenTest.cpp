// The option and futures position panels on a real X server against the
// in-process simulated broker, driven by xdotool as a user does: a right click
// on the option position's row opens its menu, "行权" opens the exercise
// dialog, its "行权" button asks the question and "是" sends the request,
// which the broker then holds. The trades panel's "导出列表" writes the
// trades through GTK's save dialog. The all-orders panel's "撤单" asks and
// cancels the resting order at the broker. A stop-loss typed into the
// stop-profit/loss dialog's line and "确定" give the account its watcher. The
// screens are saved in option-screens beside the test's build folder. Every
// wait is bounded.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include "Account/e2e/OrdersSimFixture.h"
#include "Account/e2e/SimHoldings.h"
#include "Halvane/Configure/Configs.h"
#include "Halvane/Controls/Themes.h"
#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Halvane/MsgCenter/MsgGroup.h"
#include "Platform/UI/GtkPlatform.h"
#include "TradeUI/DlgReport/DlgReportPosition.h"
#include "TradeUI/DlgReport/DlgReportPositionBase.h"
#include "TradeUI/DlgReport/DlgReportOrder.h"
#include "TradeUI/DlgReport/DlgReportPositionOption.h"
#include "TradeUI/DlgReport/DlgReportTrade.h"
#include "TradeUI/DlgReport/DlgStopProfitLoss.h"
#include "TradeUI/DlgReport/GridStopPL.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "Trade/VXTrade/Strategy/StopProfitLoss.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "VXQuotation/QuoteData.h"
#include "TradeUI/DlgTrade/DlgOptionExercisePrivate.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"
#include "tests/VXCtrl/gui/ChooserDriver.h"
#include "tests/VXCtrl/gui/GuiFixture.h"
#include "tests/support/TestSupport.h"

namespace vxtest {
namespace {

using namespace std::chrono_literals;

constexpr const char* kCall = "cu2409C70000";
constexpr const char* kColumns = "合约,63,120,1|买卖,270,50,0|持仓,135,60,2|可用,137,60,2|昨仓,8105,60,2|";

class ScreenApp : public VXAppBase {};

// The screen fixture's X helpers, for a fixture whose base is the simulator's.
struct X : vxgui::GuiFixture {
    using GuiFixture::commandOutput;
    using GuiFixture::pumpAppUntil;
    using GuiFixture::runWhilePumping;
    using GuiFixture::saveScreen;
};

// The screen centre of the button captioned `caption` among the direct
// children of the topmost window's root, when that window is titled `title`.
std::optional<POINT> topButton(const std::wstring& title, const std::wstring& caption) {
    UIPlatform& p = UIPlatform::get();
    const auto order = p.zOrder();
    VXWnd* top = order.empty() ? nullptr : VXAppBase::getApp()->uiThread().findWnd(order.front());
    if (!top || top->getTitle().rfind(title, 0) != 0 || !p.isWindowVisible(top->getHWND())) return std::nullopt;
    for (VXUIBase* c = top->getRoot() ? top->getRoot()->firstChild() : nullptr; c; c = c->nextSibling()) {
        auto* b = dynamic_cast<VXButtonTextView*>(c);
        wchar_t text[64];
        const wchar_t* shown = b ? b->getText(text, 64) : nullptr;
        if (!shown || b->isHidden() || caption != shown) continue;
        const RECT r = b->getRect();
        POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        p.clientToScreen(top->getHWND(), &at);
        return at;
    }
    return std::nullopt;
}

class OptionPanelsScreen : public OrdersSimTest {
protected:
    void SetUp() override {
        VX_NEED_DISPLAY();
        OrdersSimTest::SetUp();
        auto p = std::make_unique<GtkPlatform>();
        ASSERT_TRUE(p->ready());
        for (int i = 0; i < 100 && !GtkPlatform::windowManagerRunning(); ++i) std::this_thread::sleep_for(50ms);
        UIPlatform::install(std::move(p));
        ui = std::make_unique<ScreenApp>();
        ASSERT_EQ(ui->init(), 0);
        PathConfig::getInstance().setInstallFolders();
        MainThemes::load(theme, "/nonexistent/Themes.json");
        hub().takePending();
        hub().attachUIThread(&ui->uiThread());
        installPositionLookup();
        shots = std::filesystem::path(VX_SCREEN_OUT) / "option-screens";
        std::filesystem::create_directories(shots);
    }
    void TearDown() override {
        stop = true;
        if (driver.joinable()) driver.join();
        MsgGroup::setPositionLookup(nullptr);
        hub().stop();
        hub().attachUIThread(nullptr);
        hub().takePending();
        MainThemes::release(theme);
        ui.reset();
        UIPlatform::install(nullptr);
        OrdersSimTest::TearDown();
    }
    static CompanyMsgCenter& hub() { return CompanyMsgCenter::getInstance(); }
    static bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
        return X::pumpAppUntil(done, limit);
    }
    bool saveScreen(const std::string& name) { return X::saveScreen((shots / (name + ".png")).string()); }
    // A right click on the grid's first row; the screen centre of the menu's
    // row `item` once the menu shows, none when it does not.
    template <class Grid, class Menu>
    static std::optional<POINT> openRowMenu(Grid& grid, Menu& menu, VXWnd& wnd, int32_t item) {
        RECT row{};
        grid.getRowRect(0, row);
        POINT at{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
        UIPlatform::get().clientToScreen(wnd.getHWND(), &at);
        const auto shown = [&] { return menu.wnd().getHWND() && UIPlatform::get().isWindowVisible(menu.wnd().getHWND()); };
        X::runWhilePumping(clickAt(at, 3), shown, 15s);
        if (!pumpUntil(shown, 10s)) return std::nullopt;
        RECT r{};
        menu.getRowRect(item, r);
        POINT itemAt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        UIPlatform::get().clientToScreen(menu.wnd().getHWND(), &itemAt);
        return itemAt;
    }
    static std::string clickAt(POINT at, int button) {
        return "timeout 10 xdotool mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) + " click " +
               std::to_string(button);
    }
    // Asks the UI thread (whatever loop it is in) where the button is, until
    // it has stayed put for 300 ms; then clicks it. False when it never shows.
    bool clickWhenSteady(const std::wstring& title, const std::wstring& caption) {
        return clickWhenSteady([title, caption] { return topButton(title, caption); });
    }
    // The same for any place `locate` finds on the UI thread.
    bool clickWhenSteady(std::function<std::optional<POINT>()> locate) {
        std::optional<POINT> last;
        auto since = std::chrono::steady_clock::now();
        const auto end = since + 30s;
        while (!stop && std::chrono::steady_clock::now() < end) {
            auto asked = std::make_shared<std::promise<std::optional<POINT>>>();
            auto answer = asked->get_future();
            ui->uiThread().post([asked, locate] { asked->set_value(locate()); });
            if (answer.wait_for(5s) != std::future_status::ready) continue;
            const std::optional<POINT> at = answer.get();
            const auto now = std::chrono::steady_clock::now();
            if (!at || !last || at->x != last->x || at->y != last->y) since = now;
            last = at;
            if (at && now - since >= 300ms) return std::system(clickAt(*at, 1).c_str()) == 0;
            std::this_thread::sleep_for(30ms);
        }
        return false;
    }

    std::unique_ptr<ScreenApp> ui;
    std::unique_ptr<MainThemes> theme;
    std::filesystem::path shots;
    std::thread driver;
    std::atomic<bool> stop{false};
};

TEST_F(OptionPanelsScreen, ExerciseFromTheOptionRowMenuReachesTheBroker) {
    auto sim = *front.broker().account("9999", "u1");
    sim.positions.clear();
    sim.details.clear();
    hold(sim, {kCall, "SHFE", THOST_FTDC_D_Buy, 5, 800, "      31", 5});
    hold(sim, {"rb2410", "SHFE", THOST_FTDC_D_Buy, 2, 3500, "      32"});
    front.broker().addAccount(sim);
    auto a = readyWithPositions(2, "u1");

    DlgReportPositionOption options;
    DlgReportPosition futures;
    VXWnd optionWnd(L"期权持仓", 0u, &options);
    VXWnd futuresWnd(L"期货持仓", 0u, &futures);
    optionWnd.show(nullptr, RECT{40, 40, 840, 300}, 0);
    futuresWnd.show(nullptr, RECT{40, 360, 840, 620}, 0);
    options.setRect(RECT{0, 0, 800, 260});
    futures.setRect(RECT{0, 0, 800, 260});
    options.summaryGrid().loadHeaderT(kColumns);
    futures.summaryGrid().loadHeaderT(kColumns);
    options.setGroupSelAccGroup(SelAccGroup(a));
    DlgReportPositionOptionAcc& grid = options.summaryGrid();
    ASSERT_TRUE(pumpUntil([&] { return grid.getRowCount() == 1 && futures.summaryGrid().getRowCount() == 1; }))
        << "options " << grid.getRowCount() << ", futures " << futures.summaryGrid().getRowCount();
    ASSERT_TRUE(pumpUntil([&] {
        return UIPlatform::get().isWindowVisible(optionWnd.getHWND()) &&
               UIPlatform::get().isWindowVisible(futuresWnd.getHWND());
    }));
    options.onSize();
    futures.onSize();
    pumpUntil([] { return false; }, 300ms);  // the window manager's frames
    EXPECT_TRUE(saveScreen("option-panels-1-positions"));

    // A right click on the option's row selects it and opens the menu.
    DlgReportPositionOptionAcc::Menu& menu = grid.menu();
    const std::optional<POINT> itemAt = openRowMenu(grid, grid.menu(), optionWnd, DlgReportPositionOptionAcc::Menu::kExercise);
    ASSERT_TRUE(itemAt) << "no menu after a right click on the row";
    EXPECT_EQ(options.getGroupSelItemKey().code.getTradeCodeKey(), key(kCall));
    ASSERT_FALSE(menu.isItemDisabled(DlgReportPositionOptionAcc::Menu::kExercise));
    pumpUntil([] { return false; }, 200ms);
    EXPECT_TRUE(saveScreen("option-panels-2-menu"));

    // The dialog and its question run their own loops inside the menu's
    // click: a second thread presses their buttons once they are on screen.
    std::atomic<bool> asked{false}, confirmed{false};
    driver = std::thread([&] {
        asked = clickWhenSteady(L"行权 - ", L"行权");
        if (asked) confirmed = clickWhenSteady(L"操作提示", L"是");
    });
    const auto held = [&] { return front.broker().execOrders().size() == 1; };
    X::runWhilePumping(clickAt(*itemAt, 1), [&] { return held() && confirmed.load(); }, 60s);
    ASSERT_TRUE(pumpUntil([&] { return held() && confirmed.load(); }, 30s))
        << "asked " << asked << ", confirmed " << confirmed;
    driver.join();
    pumpUntil([] { return false; }, 200ms);
    EXPECT_TRUE(saveScreen("option-panels-3-sent"));

    const auto requests = front.broker().execOrders();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(std::string(requests[0].InstrumentID), kCall);
    EXPECT_EQ(std::string(requests[0].InvestorID), "u1");
    EXPECT_EQ(requests[0].Volume, 5);
    EXPECT_EQ(requests[0].OffsetFlag, '4') << "yesterday's lots on SHFE";
    EXPECT_EQ(requests[0].ActionType, '1');
}

// The trades panel: a right click on a trade opens its menu, "导出列表" the
// save dialog, where the path typed and Return write the trades.
TEST_F(OptionPanelsScreen, TradesExportThroughTheSaveDialog) {
    ::setenv("GSETTINGS_BACKEND", "memory", 1);  // the chooser's settings, without a session bus
    auto a = ready(2, "u1");
    front.broker().setBook("rb2410", {{3498, 4}}, {{3500, 5}}, 3800, 3200);
    ASSERT_TRUE(start(a, '0', 2, 3500));
    ASSERT_TRUE(eventually([&] { return front.broker().trades().size() == 1; }));

    DlgReportTrade trades;
    VXWnd wnd(L"成交", 0u, &trades);
    wnd.show(nullptr, RECT{40, 40, 840, 300}, 0);
    trades.setRect(RECT{0, 0, 800, 260});
    trades.loadHeaderT("成交编号,66,100,2|合约,63,90,1|成交价,114,80,2|成交量,113,60,2|");
    trades.setGroupSelAccGroup(SelAccGroup(a));
    ASSERT_TRUE(pumpUntil([&] { return trades.getRowCount() == 1 && UIPlatform::get().isWindowVisible(wnd.getHWND()); }));
    pumpUntil([] { return false; }, 300ms);

    const std::optional<POINT> itemAt = openRowMenu(trades, trades.menu(), wnd, DlgReportTrade::Menu::kExport);
    ASSERT_TRUE(itemAt) << "no menu after a right click on the trade";

    // The chooser runs its own loop inside the menu's click: a second thread
    // gives it the keyboard, enters the path and presses Return once the chooser
    // has taken the path (its Save stays disabled until it has checked the
    // name, and a Return before that is ignored).
    TempDir dir;
    const std::string path = dir.str() + "/trades.csv";
    const auto written = [&] { return std::filesystem::exists(path) && std::filesystem::file_size(path) > 0; };
    vxgui::ChooserDriver chooser("", &stop);
    std::string stuck;
    driver = std::thread([&] {
        if (!chooser.takeKeyboard(60s))
            stuck = "the chooser never held the keyboard";
        else if (!chooser.enter(path, 30s) || !chooser.confirm(path, 30s))
            stuck = "the path was not taken";
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (stuck.empty() && !stop && !written() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(50ms);
        // A chooser left open would hold the menu's click for ever: the test
        // fails on the missing file instead of hanging.
        if (!written()) chooser.cancel();
    });
    X::runWhilePumping(clickAt(*itemAt, 1), written, 150s);
    const bool done = pumpUntil(written, 30s);
    driver.join();
    const vxgui::ChooserDriver::Look seen = chooser.last();
    ASSERT_TRUE(done) << (stuck.empty() ? "Return wrote no file" : stuck) << "; the entry last held '" << seen.text
                      << "', Save " << (seen.acceptEnabled ? "enabled" : "disabled")
                      << (seen.completing ? ", its completion list shown" : "");

    const auto brokerTrades = front.broker().trades();
    ASSERT_EQ(brokerTrades.size(), 1u);
    // The export is UTF-16LE text.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::wstring text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    std::string id = brokerTrades[0].TradeID;
    id.erase(0, id.find_first_not_of(' '));
    const std::wstring traded = std::wstring(id.begin(), id.end()) + L"\trb2410\t3500\t2\t";
    EXPECT_NE(text.find(L"成交编号\t合约\t成交价\t成交量\t"), std::wstring::npos) << testing::PrintToString(text);
    EXPECT_NE(text.find(traded), std::wstring::npos) << testing::PrintToString(text);
}

// The all-orders panel: a right click on the resting order selects it and
// opens its menu, "撤单" asks "下单确认：撤单" ("t8" on), and its "确定"
// sends the cancel; the broker holds the order cancelled.
TEST_F(OptionPanelsScreen, OrderPanelCancelsTheRowMenusOrderAtTheBroker) {
    TempDir settings;
    const std::string global = settings.str() + "/Global.json";
    std::ofstream(global) << R"({"Trade":{"t8":true}})";
    ASSERT_TRUE(Configs::getInstance().loadGlobal(global.c_str()));
    auto a = ready(2, "u1");
    ASSERT_TRUE(start(a, '0', 1, 3490));
    const auto live = [&] {
        size_t n = 0;
        for (const auto& o : front.broker().orders()) n += o.OrderStatus == '1' || o.OrderStatus == '3';
        return n;
    };
    ASSERT_TRUE(eventually([&] { return live() == 1; }));

    DlgReportOrder panel;
    VXWnd wnd(L"所有委托", 0u, &panel);
    wnd.show(nullptr, RECT{40, 40, 840, 300}, 0);
    panel.setRect(RECT{0, 0, 800, 260});
    AccOrderGrid& grid = panel.grid().accountGrid();
    grid.loadHeaderT("委托号,65,70,2|合约,63,90,1|价格,129,80,2|状态,157,90,1|");
    panel.grid().setGroupSelAccGroup(SelAccGroup(a));
    ASSERT_TRUE(pumpUntil([&] { return grid.getRowCount() == 1 && UIPlatform::get().isWindowVisible(wnd.getHWND()); }))
        << "rows " << grid.getRowCount();
    panel.onSize();
    pumpUntil([] { return false; }, 300ms);

    const std::optional<POINT> itemAt = openRowMenu(grid, grid.orderMenu(), wnd, OrderGridBase::kCancel);
    ASSERT_TRUE(itemAt) << "no menu after a right click on the order";
    ASSERT_FALSE(grid.orderMenu().isItemDisabled(OrderGridBase::kCancel)) << "the right click left the order unselected";
    pumpUntil([] { return false; }, 200ms);
    EXPECT_TRUE(saveScreen("order-panel-1-menu"));

    // The question runs its own loop inside the menu's click.
    std::atomic<bool> confirmed{false};
    driver = std::thread([&] { confirmed = clickWhenSteady(L"下单确认：撤单", L"确定"); });
    const auto done = [&] { return live() == 0 && confirmed.load(); };
    X::runWhilePumping(clickAt(*itemAt, 1), done, 60s);
    ASSERT_TRUE(pumpUntil(done, 30s)) << "confirmed " << confirmed << ", live " << live();
    driver.join();
    size_t cancels = 0;
    for (const auto& r : front.received()) cancels += r.name == "ReqOrderAction";
    EXPECT_EQ(cancels, 1u);
    EXPECT_EQ(front.broker().orders().at(0).OrderStatus, '5');
    std::ofstream(global) << "{}";
    Configs::getInstance().loadGlobal(global.c_str());
}

// The stop-profit/loss dialog over a long position (last 3600): a click on
// the line's stop-loss cell opens its price editor, 3590 and Return set it,
// and "确定" hands the watcher to the account, which lists it running.
TEST_F(OptionPanelsScreen, AStopLossTypedInTheDialogIsListedByTheAccount) {
    auto sim = *front.broker().account("9999", "u1");
    sim.positions.clear();
    sim.details.clear();
    hold(sim, {"rb2410", "SHFE", THOST_FTDC_D_Buy, 2, 3500, "      32"});
    front.broker().addAccount(sim);
    auto a = readyWithPositions(2, "u1");
    makeTradable();  // a watcher of an instrument not trading now is refused
    const PosKey longRb(key("rb2410"), DirectionType::Buy, HedgeType::Speculation);
    LocalPosInfoPtr pos;
    ASSERT_TRUE(eventually([&] {
        pos = a->getPosInfo(longRb);
        return pos && pos->getAvailable() == 2;
    }));
    TradeQuotes::setLookup([](const CodeKey& code) -> QuoteDataPtr {
        auto q = std::make_shared<QuoteData>(QS_CTP_MD);
        q->codeKey = code;
        q->lastPrice = 3600;
        q->upperLimitPrice = 3800;
        q->lowerLimitPrice = 3200;
        return q;
    });
    // The first line's stop-loss cell on screen, once the dialog shows.
    const auto lossCell = []() -> std::optional<POINT> {
        UIPlatform& p = UIPlatform::get();
        const auto order = p.zOrder();
        VXWnd* top = order.empty() ? nullptr : VXAppBase::getApp()->uiThread().findWnd(order.front());
        auto* dlg = top ? dynamic_cast<DlgStopProfitLoss*>(top->getRoot()) : nullptr;
        if (!dlg || !p.isWindowVisible(top->getHWND())) return std::nullopt;
        GridStopPL& grid = dlg->grid();
        for (int32_t c = 0; c < grid.getColCount(); ++c) {
            if (grid.getColFieldID(c) != GridStopPL::kFieldLoss) continue;
            const RECT r = grid.getCellRect(0, c);
            POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            p.clientToScreen(top->getHWND(), &at);
            return at;
        }
        return std::nullopt;
    };
    // What the dialog's first line holds as its stop-loss (0 while none),
    // and what the price editor shows, read on the UI thread.
    const auto edited = [&]() -> std::pair<double, std::string> {
        auto asked = std::make_shared<std::promise<std::pair<double, std::string>>>();
        auto answer = asked->get_future();
        ui->uiThread().post([asked] {
            const auto order = UIPlatform::get().zOrder();
            VXWnd* top = order.empty() ? nullptr : VXAppBase::getApp()->uiThread().findWnd(order.front());
            auto* dlg = top ? dynamic_cast<DlgStopProfitLoss*>(top->getRoot()) : nullptr;
            const StopProfitLossInfoRef line = dlg ? dlg->grid().lineAt(0) : nullptr;
            double loss = 0;
            if (line) {
                std::shared_lock lock(dlg->editedWatcher()->lock());
                loss = isValidSPLPrice(line->loss.price) ? line->loss.price : 0;
            }
            asked->set_value({loss, dlg ? to_utf8String(dlg->grid().priceEditor().getText()) : "(no dialog)"});
        });
        if (answer.wait_for(5s) != std::future_status::ready) return {0, "(busy)"};
        return answer.get();
    };
    std::atomic<bool> typed{false}, confirmed{false};
    std::string seen;
    driver = std::thread([&] {
        if (clickWhenSteady(lossCell) &&
            std::system("timeout 20 xdotool type --delay 60 3590 && timeout 10 xdotool key Return") == 0) {
            const auto end = std::chrono::steady_clock::now() + 20s;
            while (!stop && !typed && std::chrono::steady_clock::now() < end) {
                const auto [loss, text] = edited();
                typed = loss == 3590;
                seen = text;
                if (!typed) std::this_thread::sleep_for(100ms);
            }
        }
        if (typed) confirmed = clickWhenSteady(L"止损止盈设置", L"确定");
        // A dialog left open would hold the test in its loop.
        if (!confirmed)
            ui->uiThread().post([] {
                const auto order = UIPlatform::get().zOrder();
                VXWnd* top = order.empty() ? nullptr : VXAppBase::getApp()->uiThread().findWnd(order.front());
                if (top && dynamic_cast<DlgStopProfitLoss*>(top->getRoot())) top->closeWnd(DlgResult::Dismiss);
            });
    });
    const int result = openStopProfitLoss(pos, nullptr);
    driver.join();
    EXPECT_TRUE(typed) << "the price editor showed \"" << seen << "\"";
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(result, DlgResult::Yes);
    const StopProfitLossRef spl = a->stopProfitLosses().getSPL(longRb);
    ASSERT_TRUE(spl) << "the account lists no watcher";
    EXPECT_TRUE(spl->isRunning());
    const auto entries = spl->getEntries();
    ASSERT_EQ(entries.size(), 1u);
    {
        std::shared_lock lock(spl->lock());
        EXPECT_EQ(entries[0]->volume, 2u);
        EXPECT_EQ(entries[0]->loss.price, 3590);
    }
    a->stopProfitLosses().clearAll(kLogUserStopProfitLoss);
    TradeQuotes::setLookup(nullptr);
}

}  // namespace
}  // namespace vxtest
