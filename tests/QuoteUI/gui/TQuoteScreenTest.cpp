// The option T-quote on a real X server, driven by xdotool over the shared
// trade-front list: two clicks on the put side's last-price caption sort the
// chain descending, then ascending (the screenshot, sorted descending again,
// shows the arrow and the order), and a right click on a put selects it and opens the menu of
// "加入自选", "期权询价", "询价记录" at the cursor; "期权询价" clicked there
// with no trading account in the window group runs the panel's request,
// which answers in a box. A right click on a caption opens the header menu,
// whose "调整表头" opens the field list; a click there hides a column on both
// sides. A click on the scroll bar's track below its thumb scrolls a page of
// rows. Every wait is bounded.

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "Halvane/Controls/Themes.h"
#include "QuoteUI/DlgTReport.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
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
        if (driver.joinable()) driver.join();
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
        save(name, r);
    }

    // A shown box as the UI thread sees it: its title, its lines joined and
    // the screen centre of its one button.
    struct Box {
        std::wstring title, text;
        POINT button{};
    };
    // On the UI thread: the topmost window when it is a box that the window
    // manager has placed.
    std::optional<Box> topBox() {
        UIPlatform& p = UIPlatform::get();
        const auto order = p.zOrder();
        VXWnd* top = order.empty() ? nullptr : app->uiThread().findWnd(order.front());
        auto* body = top ? dynamic_cast<DlgConfirmMultiLineBase*>(top->getRoot()) : nullptr;
        if (!body || !p.isWindowVisible(top->getHWND()) || !placed(top->getHWND())) return std::nullopt;
        Box box{top->getTitle(), L"", {}};
        for (const auto& [line, length] : body->lines()) box.text.append(line, static_cast<size_t>(length));
        for (VXUIBase* c = body->firstChild(); c; c = c->nextSibling()) {
            if (!dynamic_cast<VXButtonTextView*>(c) || c->isHidden()) continue;
            const RECT r = c->getRect();
            box.button = screenOf(top->getHWND(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            return box;
        }
        return std::nullopt;
    }
    // From a second thread while the UI thread runs the box's own loop: asks
    // the UI thread for the box until it has stood still for 300 ms, saves
    // the screen with it, then clicks its button. Empty when none showed.
    std::optional<Box> answerBox(const std::string& shot) {
        std::optional<Box> last;
        auto since = std::chrono::steady_clock::now();
        const auto end = since + 20s;
        while (std::chrono::steady_clock::now() < end) {
            auto asked = std::make_shared<std::promise<std::optional<Box>>>();
            auto answer = asked->get_future();
            app->uiThread().post([this, asked] { asked->set_value(topBox()); });
            if (answer.wait_for(5s) != std::future_status::ready) continue;
            const std::optional<Box> box = answer.get();
            const auto now = std::chrono::steady_clock::now();
            if (!box || !last || box->button.x != last->button.x || box->button.y != last->button.y) since = now;
            last = box;
            if (box && now - since >= 300ms) {
                auto saved = std::make_shared<std::promise<void>>();
                auto done = saved->get_future();
                app->uiThread().post([this, saved, shot] {
                    save(shot, {100, 100, 1200, 600});
                    saved->set_value();
                });
                done.wait_for(5s);
                const std::string click = "timeout 10 xdotool " + moveTo(box->button) + "click 1";
                return std::system(click.c_str()) == 0 ? box : std::nullopt;
            }
            std::this_thread::sleep_for(30ms);
        }
        return std::nullopt;
    }
    // The screen rectangle r as a PNG beside the test's build folder.
    static void save(const std::string& name, const RECT& r) {
        if (GdkPixbuf* shot = screenshot(r.left, r.top, r.right - r.left, r.bottom - r.top)) {
            const std::string out = std::string(VX_SCREEN_OUT) + "/" + name + ".png";
            gdk_pixbuf_save(shot, out.c_str(), "png", nullptr, nullptr);
            g_object_unref(shot);
        }
    }

    std::unique_ptr<MainThemes> theme;
    DlgTReport* panel = nullptr;  // owned by the window
    std::unique_ptr<VXWnd> wnd;
    std::thread driver;
};

TEST_F(TQuoteScreenTest, TwoHeaderClicksSortAndARightClickOnAPutOpensTheMenu) {
    DlgTReportQuoteBase& grid = panel->grid();
    ASSERT_GT(grid.getRowCount(), 10);
    const RECT g = grid.getRect();
    const int right = grid.scrollBar().isHidden() ? g.right : grid.scrollBar().getRect().left;
    const int put = right - (right - g.left - 148) / 2;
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

    // "期权询价" with no trading account in the window group: the item's
    // click runs the request, which refuses in a box of its own loop; a
    // second thread reads the box and presses its button.
    RECT item{};
    menu.getRowRect(1, item);
    const POINT onItem = screenOf(menu.wnd().getHWND(), {(item.left + item.right) / 2, (item.top + item.bottom) / 2});
    std::promise<std::optional<Box>> boxShown;
    auto shown = boxShown.get_future();
    driver = std::thread([&] { boxShown.set_value(answerBox("tquote-forquote")); });
    const auto answered = [&] { return shown.wait_for(0s) == std::future_status::ready; };
    const bool clicked = run(moveTo(onItem) + "click 1", answered);
    driver.join();  // bounded; before any return, as it writes to boxShown
    ASSERT_TRUE(clicked) << "no box after 期权询价";
    const std::optional<Box> box = shown.get();
    ASSERT_TRUE(box) << "the box never stood still";
    EXPECT_EQ(box->title, L"错误提示");
    EXPECT_EQ(box->text, L"请先选择交易账户");
    EXPECT_TRUE(pumpUntil([&] { return !topBox(); }, 10s)) << "the box stayed open";
    EXPECT_FALSE(UIPlatform::get().isWindowVisible(menu.wnd().getHWND())) << "the menu closes with its command";
    EXPECT_EQ(grid.selectedOption(), expected) << "the refusal leaves the selection";
}

TEST_F(TQuoteScreenTest, TheHeaderMenusFieldListHidesAColumnOnBothSides) {
    DlgTReportQuoteBase& grid = panel->grid();
    const auto shown = [](VXWnd& w) { return w.getHWND() && UIPlatform::get().isWindowVisible(w.getHWND()); };
    auto& menu = grid.headerMenu();
    auto& fields = grid.menuFieldsList();
    const RECT caption = grid.headItemRect(1, false);
    const POINT at = screenOf(h(), {(caption.left + caption.right) / 2, (caption.top + caption.bottom) / 2});
    ASSERT_TRUE(run(moveTo(at) + "click 3", [&] { return shown(menu.wnd()); })) << "no header menu";
    EXPECT_FALSE(shown(grid.menu().wnd())) << "the rows' menu stays shut";

    RECT item{};
    menu.getRowRect(0, item);  // "调整表头"
    const POINT onItem = screenOf(menu.wnd().getHWND(), {(item.left + item.right) / 2, (item.top + item.bottom) / 2});
    ASSERT_TRUE(run(moveTo(onItem) + "click 1", [&] { return shown(fields.wnd()); })) << "no field list";
    ASSERT_EQ(fields.getRowCount(), 8);
    shoot("tquote-fields", {100, 100, 1200, 600});

    // The third field, 买价 (2015), is shown: a click hides it.
    RECT row{};
    fields.getRowRect(2, row);
    const POINT onField = screenOf(fields.wnd().getHWND(), {(row.left + row.right) / 2, (row.top + row.bottom) / 2});
    ASSERT_TRUE(run(moveTo(onField) + "click 1", [&] { return grid.getColCount() == 7; }))
        << "columns " << grid.getColCount();
    for (int32_t c = 0; c < grid.getColCount(); ++c) EXPECT_NE(grid.getColFieldID(c), 2015) << c;
    EXPECT_EQ(grid.headerData(0).toText().find("2015,"), std::string::npos) << "the group's saved text";
    VXPopWnd::closeRootPop(&menu.wnd());
    ASSERT_TRUE(pumpUntil([&] { return !shown(fields.wnd()) && !shown(menu.wnd()); }, 5s));
    // Both sides: 最新价 涨跌 买量 ..., the call side mirrored.
    shoot("tquote-column-hidden", {100, 100, 1200, 600});
}

TEST_F(TQuoteScreenTest, AClickOnTheBarsTrackScrollsAPage) {
    DlgTReportQuoteBase& grid = panel->grid();
    const VXScrollBarVert& bar = grid.scrollBar();
    ASSERT_FALSE(bar.isHidden()) << grid.getRowCount() << " rows fit";
    ASSERT_EQ(grid.firstVisibleRow(), 0);
    const int32_t page = bar.page();
    const RECT b = bar.getRect();
    // Above the lower arrow, below the thumb.
    const POINT track = screenOf(h(), {(b.left + b.right) / 2, b.bottom - 14 - 4});
    ASSERT_LT(bar.thumb().bottom, b.bottom - 14 - 4);
    // Off the track first: a run before on this display may have left the pointer
    // on it, and a synchronous move to where the pointer is would wait in vain.
    const POINT away = screenOf(h(), {5, 5});
    const std::string offTrack =
        "mousemove " + std::to_string(away.x) + " " + std::to_string(away.y) + " ";
    ASSERT_TRUE(run(offTrack + moveTo(track) + "click 1", [&] { return grid.firstVisibleRow() > 0; }))
        << "no scroll";
    // A page a step; a loaded machine may let the press's repeat add one before the release.
    EXPECT_EQ(grid.firstVisibleRow() % page, 0) << "first row " << grid.firstVisibleRow() << ", page " << page;
    EXPECT_EQ(bar.pos(), grid.firstVisibleRow());
    // The thumb a page down, the strikes from the page's row on.
    shoot("tquote-scrolled", {100, 100, 1200, 600});
}

}  // namespace
