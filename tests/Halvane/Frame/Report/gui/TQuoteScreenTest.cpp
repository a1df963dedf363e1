// The option T-quote on a real X server, driven by xdotool over the shared
// trade-front list: two clicks on the put side's last-price caption sort the
// chain descending, then ascending (the screenshot, sorted descending again,
// shows the arrow and the order), and a right click on a put selects it and opens the menu of
// "加入自选", "期权询价", "询价记录" at the cursor. Every wait is bounded.

#include <string>

#include "Halvane/Controls/Themes.h"
#include "Halvane/Frame/Report/DlgTReport.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "VXQuotation/VXQuotation.h"
#include "tests/Halvane/Controls/CatalogueEnv.h"
#include "tests/VXCtrl/gui/GuiFixture.h"

namespace {

using namespace std::chrono_literals;

class TQuoteScreenTest : public vxgui::GuiFixture {
protected:
    static void SetUpTestSuite() { vxtest::CatalogueEnv::setUp(); }
    static void TearDownTestSuite() { vxtest::CatalogueEnv::tearDown(); }
    void SetUp() override {
        GuiFixture::SetUp();
        if (IsSkipped()) return;
        MainThemes::load(theme, "/nonexistent/Themes.json");
        quoteFirstPuts();
        panel = new __NewLife<DlgTReport>();
        wnd = std::make_unique<VXWnd>(L"期权T报", 0u, panel);
        wnd->show(nullptr, {100, 100, 1200, 600}, 0x10);
        panel->setRect({0, 0, 1100, 500});
        ASSERT_TRUE(pumpUntil([&] { return placed(h()); }, 10s)) << "the window never settled";
        pumpFor(200ms);
    }
    void TearDown() override {
        wnd.reset();
        MainThemes::release(theme);
        GuiFixture::TearDown();
    }
    // The first ten puts of the first chain the panel shows, priced so that
    // a sort by the last price turns their order around.
    static void quoteFirstPuts() {
        const auto v = std::dynamic_pointer_cast<VarietyOption>(TradeCodeInfos::Varietys::getOptionVariety(0));
        ASSERT_TRUE(v);
        const auto& rows = v->getUnderlyingGroup(0)->getStrikeRows();
        for (size_t i = 0; i < 10 && i < rows.size(); ++i) {
            auto q = std::make_shared<QuoteData>(QS_VEXO_REPLY);
            q->codeKey = rows[i].put.getTradeCodeKey();
            q->tradingDay = q->actionDay = vxtest::kCatalogueTradingDay;
            q->updateTime = 100000;
            q->lastPrice = 5.0 + static_cast<double>(i);
            q->preClosePrice = 10;
            VXQuotation::getInstance().onQuoteDataReply(q);
        }
    }
    HWND h() const { return wnd ? wnd->getHWND() : nullptr; }
    static POINT screenOf(HWND hwnd, POINT client) {
        UIPlatform::get().clientToScreen(hwnd, &client);
        return client;
    }
    static std::string moveTo(POINT p) { return "mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) + " "; }
    bool run(const std::string& cmd, const std::function<bool()>& done) {
        return runWhilePumping("timeout 10 xdotool " + cmd, done) == 0 && done();
    }
    void shoot(const std::string& name, const RECT& r) {
        pumpFor(200ms);
        if (GdkPixbuf* shot = screenshot(r.left, r.top, r.right - r.left, r.bottom - r.top)) {
            const std::string out = std::string(VX_SCREEN_OUT) + "/" + name + ".png";
            gdk_pixbuf_save(shot, out.c_str(), "png", nullptr, nullptr);
            g_object_unref(shot);
        }
    }

    std::unique_ptr<MainThemes> theme;
    DlgTReport* panel = nullptr;  // owned by the window
    std::unique_ptr<VXWnd> wnd;
};

TEST_F(TQuoteScreenTest, TwoHeaderClicksSortAndARightClickOnAPutOpensTheMenu) {
    DlgTReportQuoteBase& grid = panel->grid();
    ASSERT_GT(grid.getRowCount(), 10);
    const RECT g = grid.getRect();
    const int put = g.right - (g.right - g.left - 148) / 2;
    // The put side's first caption, and the sort it leaves.
    const POINT caption = screenOf(h(), {put + 35, g.top + 14});
    ASSERT_TRUE(run(moveTo(caption) + "click 1", [&] { return grid.sortState().order == 2; })) << "first click";
    // Apart by more than the double-click time: two clicks, not one double click.
    pumpFor(700ms);
    // The pointer stays: a synchronous move to where it is would wait in vain.
    ASSERT_TRUE(run("click 1", [&] { return grid.sortState().order == 1; }))
        << "second click: column " << grid.sortState().col << " order " << grid.sortState().order << " side "
        << grid.sortState().side;
    EXPECT_EQ(grid.sortState().side, TQuoteSortState::kSidePut);
    EXPECT_EQ(grid.sortState().col, 0);
    const auto& rows = grid.group()->getStrikeRows();
    EXPECT_EQ(grid.getRowItem(0), 0) << "ascending by price: the cheapest put first";
    grid.onHeaderClicked(TQuoteSortState::kSidePut, 0);  // third click: strike order
    grid.onHeaderClicked(TQuoteSortState::kSidePut, 0);  // descending again, for the picture
    EXPECT_EQ(rows[static_cast<size_t>(grid.getRowItem(0))].strike, rows[9].strike);
    shoot("tquote-sorted", {100, 100, 1200, 600});

    // The put of the third displayed row.
    const int rowH = theme->sheetBlock.grid.list.rowHeight;
    const POINT onPut = screenOf(h(), {put + 100, g.top + 28 + 2 * rowH + rowH / 2});
    const CodeKey expected = grid.getCodeAt(grid.getRowItem(2), false);
    auto& menu = grid.menu();
    ASSERT_TRUE(run(moveTo(onPut) + "click 3", [&] {
        return menu.wnd().getHWND() && UIPlatform::get().isWindowVisible(menu.wnd().getHWND());
    })) << "no menu after a right click";
    EXPECT_EQ(grid.selectedOption(), expected);
    EXPECT_EQ(menu.getRowCount(), 3);
    shoot("tquote-menu", {100, 100, 1200, 600});
    run("key Escape", [&] { return !UIPlatform::get().isWindowVisible(menu.wnd().getHWND()); });
}

}  // namespace
