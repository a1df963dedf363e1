// The option T-quote headless: the click sequences of its sort, the rows
// without a value last both ways, the mirrored hit test at two scales, the
// keyboard at the ends, the window group in both directions, the strike
// underline, the layout, chains that are empty, bent or replaced, and the
// scroll bar driven from either end.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Halvane/MsgCenter/MsgIds.h"
#include "TQuoteFixture.h"
#include "VXQuotation/QuoteData/OptionInfoManager.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"

namespace {

using tquote::TQuoteTest;
constexpr int32_t kPut = TQuoteSortState::kSidePut, kCall = TQuoteSortState::kSideCall;
constexpr int32_t kCentre = TQuoteSortState::kSideStrike;

class DlgTReportTest : public TQuoteTest {
protected:
    // Puts at 2500, 2550, 2600 at 30, 10, 20; calls at 2500, 2550 at 5, 50;
    // every other option without a snapshot.
    void quoteSome() {
        quote(option(2500, false), 30), quote(option(2550, false), 10), quote(option(2600, false), 20);
        quote(option(2500, true), 5), quote(option(2550, true), 50);
    }
    static std::vector<double> head(const std::vector<double>& v, size_t n) {
        return std::vector<double>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size())));
    }
};

// Every sequence starts from a fresh grid; the first strikes shown and the
// centre caption after the last click.
TEST_F(DlgTReportTest, ClickSequencesStepTheSortAsTheHeaderPromises) {
    quoteSome();
    struct Click {
        int32_t side, field;  // field 0: the centre cell
    };
    struct Case {
        const char* what;
        int32_t filter;
        std::vector<Click> clicks;
        std::vector<double> first;
        const wchar_t* caption;
    } cases[] = {
        {"centre once: descending strikes", 3, {{kCentre, 0}}, {9000, 5050, 5000}, L"购C<行权价>沽P ↓"},
        {"centre twice: ascending strikes", 3, {{kCentre, 0}, {kCentre, 0}}, {2400, 2500, 2550}, L"购C<行权价>沽P ↑"},
        {"centre three times", 3, {{kCentre, 0}, {kCentre, 0}, {kCentre, 0}}, {9000, 5050, 5000}, L"购C<行权价>沽P ↓"},
        // Rows without a quote follow in strike order (2400 has no put quote).
        {"put last price once: descending", 3, {{kPut, 138}}, {2500, 2600, 2550, 2400}, L"购C<行权价>沽P"},
        {"twice: ascending, the quiet rows still last", 3, {{kPut, 138}, {kPut, 138}}, {2550, 2600, 2500, 2400},
         L"购C<行权价>沽P"},
        {"three times: strike order", 3, {{kPut, 138}, {kPut, 138}, {kPut, 138}}, {2400, 2500, 2550, 2600},
         L"购C<行权价>沽P ↑"},
        {"the same column on the call side steps on with the calls", 3, {{kPut, 138}, {kCall, 138}},
         {2500, 2550, 2400, 2600}, L"购C<行权价>沽P"},
        {"centre while a column is sorted: descending strikes", 3, {{kPut, 138}, {kCentre, 0}}, {9000, 5050},
         L"购C<行权价>沽P ↓"},
        {"calls only: the one header sorts the calls", 1, {{kPut, 138}}, {2550, 2500, 2400, 2600}, L"购C<行权价>沽P"},
    };
    DlgTReport& panel = show();
    DlgTReportQuoteBase& grid = panel.grid();
    ASSERT_EQ(grid.getRowCount(), 54);
    const int32_t last = colOf(grid, 138);
    for (const Case& c : cases) {
        grid.setFilter(c.filter);
        grid.setColumnGroup(0);
        for (const Click& k : c.clicks) grid.onHeaderClicked(k.side, k.field ? last : -1);
        const std::vector<double> shown = strikes(grid);
        EXPECT_EQ(shown.size(), 54u) << c.what;
        EXPECT_EQ(head(shown, c.first.size()), c.first) << c.what;
        EXPECT_EQ(grid.centreCaption(), c.caption) << c.what;
    }
}

// Switching the column group drops the sort: the new group starts in strike
// order with no sort column.
TEST_F(DlgTReportTest, AColumnGroupSwitchResetsToStrikeOrder) {
    quoteSome();
    DlgTReport& panel = show();
    DlgTReportQuoteBase& grid = panel.grid();
    grid.onHeaderClicked(kPut, colOf(grid, 138));
    ASSERT_FALSE(grid.rowOrder().empty());
    panel.onButtonClicked(&panel.tab(1));
    EXPECT_EQ(grid.columnGroup(), 1);
    EXPECT_TRUE(grid.rowOrder().empty());
    EXPECT_EQ(grid.sortState().col, -1);
    EXPECT_EQ(grid.sortState().order, 0);
    EXPECT_EQ(head(strikes(grid), 2), (std::vector<double>{2400, 2500}));
}

// NaN, the absent marker and "not known" are no value: those rows stand after
// the priced ones both ways, none is lost, and a sort of a chain where nearly
// every row is quiet writes one assert record, not one per comparison.
TEST_F(DlgTReportTest, RowsWithoutAValueStandLastAndASortWritesOneRecord) {
    quote(option(2500, false), std::nan(""));
    quote(option(2550, false), DBL_MIN);
    quote(option(2600, false), 7);
    quote(option(2650, false), std::numeric_limits<double>::infinity());
    quote(option(2700, false), 3);
    DlgTReport& panel = show();
    DlgTReportQuoteBase& grid = panel.grid();
    const int32_t last = colOf(grid, 138);
    vxtest::AssertCounter asserts;
    grid.onHeaderClicked(kPut, last);
    EXPECT_EQ(head(strikes(grid), 3), (std::vector<double>{2600, 2700, 2400}));
    EXPECT_EQ(asserts.delta(), 1u);
    grid.onHeaderClicked(kPut, last);
    const std::vector<double> up = strikes(grid);
    EXPECT_EQ(head(up, 3), (std::vector<double>{2700, 2600, 2400}));
    std::vector<double> sorted = up;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a row shown twice";
    EXPECT_EQ(sorted.size(), 54u);
    EXPECT_EQ(asserts.delta(), 2u);
}

// A click lands on the option the grid's mirrored geometry puts under it, at 100 %
// and 150 %: call and put column 3, both halves of the strike cell, and the
// missing half of a one-sided row, which clears the selection.
TEST_F(DlgTReportTest, MirroredHitTestSelectsTheOptionUnderTheMouse) {
    for (uint32_t dpi : {96u, 144u}) {
        SCOPED_TRACE(dpi);
        DlgTReport& panel = show(dpi);
        DlgTReportQuoteBase& grid = panel.grid();
        const double s = dpi / 96.0;
        const RECT g = grid.getRect();
        const int strike = static_cast<int>(std::lround(148 * s));
        // 54 rows do not fit: the bar takes its width off the mirrored layout.
        ASSERT_FALSE(grid.scrollBar().isHidden());
        const int right = g.right - static_cast<int>(std::lround(14 * s));
        const int put = right - (right - g.left - strike) / 2;
        // Columns 0 to 2 of the default group are 70, 60 and 70 wide; column 3 is 50.
        const int col3 = static_cast<int>(std::lround(200 * s)) + static_cast<int>(std::lround(25 * s));
        const int rowH = static_cast<int>(std::lround(theme->sheetBlock.grid.list.rowHeight * s));
        const auto rowY = [&](int pos) { return g.top + static_cast<int>(std::lround(28 * s)) + pos * rowH + rowH / 2; };
        struct Case {
            const char* what;
            POINT pt;
            CodeKey expected;
        } cases[] = {
            {"put column 3", {put + col3, rowY(2)}, option(2550, false)},
            {"call column 3", {put - strike - col3, rowY(2)}, option(2550, true)},
            {"strike cell, left half", {put - strike / 2 - 5, rowY(3)}, option(2600, true)},
            {"strike cell, right half", {put - strike / 2 + 5, rowY(3)}, option(2600, false)},
            {"the missing call of the first row", {put - strike - col3, rowY(0)}, CodeKey()},
        };
        for (const Case& c : cases) {
            hp().injectMotion(wnd->getHWND(), c.pt);
            hp().injectButton(wnd->getHWND(), NativeButtonKind::Press, 1, c.pt);
            hp().injectButton(wnd->getHWND(), NativeButtonKind::Release, 1, c.pt);
            hp().dispatchPending();
            run();
            EXPECT_EQ(grid.selectedOption(), c.expected) << c.what;
        }
        wnd->destroyWnd();
        wnd.reset();
        hp().dispatchPending();
    }
}

// Up on the first displayed row and Down on the last change nothing and
// publish nothing; Left and Right cross to the other side of the same row.
TEST_F(DlgTReportTest, ArrowsStopAtTheEndsAndCrossTheStrike) {
    DlgTReport& panel = show();
    DlgTReportQuoteBase& grid = panel.grid();
    hubtest::RecGroupWnd other;
    const auto key = [&](uint32_t vk) {
        grid.onKeyboard(WndMsg::KeyDown, vk, nullptr);
        run();
    };
    other.setGroupSelItem(option(2400, false));
    run();
    ASSERT_EQ(grid.selectedOption(), option(2400, false));
    other.got.clear();
    key(VK_UP);
    EXPECT_EQ(grid.selectedOption(), option(2400, false));
    EXPECT_TRUE(other.got.empty());
    key(VK_DOWN);
    EXPECT_EQ(grid.selectedOption(), option(2500, false));
    key(VK_LEFT);
    EXPECT_EQ(grid.selectedOption(), option(2500, true));
    EXPECT_EQ(other.getGroupSelItemKey().code, option(2500, true));
    other.setGroupSelItem(option(9000, true));
    run();
    other.got.clear();
    key(VK_DOWN);
    EXPECT_EQ(grid.selectedOption(), option(9000, true));
    EXPECT_TRUE(other.got.empty());
    key(VK_RIGHT);  // the last row has no put
    EXPECT_EQ(grid.selectedOption(), option(9000, true));
}

// The panel drives its group: a variety switch publishes the first strike's
// call, or an empty selection when that row has none.
TEST_F(DlgTReportTest, AVarietySwitchPublishesTheFirstCall) {
    DlgTReport& panel = show();
    hubtest::RecGroupWnd other;
    panel.onOptionVarietyChanged(&panel.varietyView(), variety(L"cu_o"));
    run();
    EXPECT_EQ(other.getGroupSelItemKey().code, chain(L"cu_o")->getStrikeRows().front().call);
    panel.onOptionVarietyChanged(&panel.varietyView(), variety(L"m_o"));
    run();
    EXPECT_EQ(panel.grid().getRowCount(), 54);
    EXPECT_FALSE(other.getGroupSelItemKey().code) << "the first row of m2505 has only a put";
}

// And it follows its group: an option of another variety switches variety,
// month and grid without publishing back; a future leaves everything alone.
TEST_F(DlgTReportTest, TheGroupsOptionSwitchesTheSeriesAndAFutureDoesNot) {
    DlgTReport& panel = show();
    hubtest::RecGroupWnd other;
    const auto cu = variety(L"cu_o");
    const CodeKey far = cu->getUnderlyingGroup(2)->getStrikeRows()[30].put;
    other.setGroupSelItem(far);
    run();
    EXPECT_EQ(panel.variety(), cu);
    EXPECT_EQ(panel.getCurGroup(), cu->getUnderlyingGroup(2));
    EXPECT_EQ(panel.varietyView().edit().getText(), cu->getProductNameW());
    EXPECT_EQ(panel.grid().selectedOption(), far);
    EXPECT_EQ(other.getGroupSelItemKey().code, far);
    size_t published = 0;
    for (const auto& g : other.got)
        if (g.id == kMsgSelItemChanged && g.payload != other.asSender()) ++published;
    EXPECT_EQ(published, 0u);
    // The row is brought into the middle of the view.
    const int32_t pos = panel.grid().getRowIdx(30);
    EXPECT_LE(panel.grid().firstVisibleRow(), pos);
    EXPECT_GT(panel.grid().firstVisibleRow() + panel.grid().visibleRows(), pos);

    other.setGroupSelItem(chain(L"m_o")->getUnderlyingTradeCodeKey());
    run();
    EXPECT_EQ(panel.variety(), cu);
    EXPECT_EQ(panel.grid().selectedOption(), far);
}

// The strike(s) nearest the underlying's price: an exact strike, a price
// between (a tie marks both), beyond either end, and no valid price (the
// largest double), which marks only the highest strike.
TEST(TQuoteUnderline, MarksTheNearestStrikes) {
    const tquote::Rows rows = {{100, {}, {}}, {200, {}, {}}, {300, {}, {}}};
    struct Case {
        double price;
        std::vector<bool> marked;
    } cases[] = {{200, {false, true, false}}, {150, {true, true, false}}, {250, {false, true, true}},
                 {240, {false, true, false}}, {260, {false, false, true}}, {50, {true, false, false}},
                 {900, {false, false, true}}, {DBL_MAX, {false, false, true}}};
    for (const Case& c : cases) {
        std::vector<bool> got;
        for (size_t r = 0; r < rows.size(); ++r) got.push_back(DlgTReportQuoteBase::isNearestStrike(rows, r, c.price));
        EXPECT_EQ(got, c.marked) << c.price;
    }
}

// The four column groups go out under "dtq0" to "dtq3" and come back into a
// new panel, which starts at its default variety, month, tab and filter; a
// value of the wrong type keeps the group's defaults.
TEST_F(DlgTReportTest, ALayoutRestoresTheColumnGroupsAndNothingElse) {
    std::string saved, defaults1;
    {
        DlgTReport& panel = show();
        defaults1 = panel.grid().headerData(1).toText();
        panel.grid().headerData(1).toggleColItemVisible(0);
        panel.grid().headerData(3).setColWidth(0, 222);
        panel.onOptionVarietyChanged(&panel.varietyView(), variety(L"cu_o"));
        panel.onButtonClicked(&panel.tab(2));
        panel.onButtonClicked(&panel.sideRadio(2));
        JDocMut doc;
        doc.create();
        panel.saveLayout(doc);
        saved = JsonText(doc).text();
    }
    for (const char* key : {"\"i\":2018", "\"dtq0\":", "\"dtq1\":", "\"dtq2\":", "\"dtq3\":"})
        EXPECT_NE(saved.find(key), std::string::npos) << saved;
    const std::string wrong = R"({"i":2018,"dtq1":5,"dtq3":{"q":"x"},"dtq0":""})";
    for (const std::string& text : {saved, wrong}) {
        JDoc in(text.data(), text.size());
        ASSERT_TRUE(in.isValid());
        DlgTReport panel;
        panel.loadLayout(JObj(in.root()));
        const bool restored = text == saved;
        EXPECT_EQ(panel.grid().headerData(1).toText() == defaults1, !restored) << text;
        EXPECT_EQ(panel.grid().headerData(3).getCol(0)->width == 222, restored) << text;
        EXPECT_EQ(panel.variety(), TradeCodeInfos::Varietys::getOptionVariety(0));
        EXPECT_EQ(panel.currentTab(), 0);
        EXPECT_EQ(panel.grid().filter(), 3);
        EXPECT_EQ(panel.grid().columnGroup(), 0);
    }
}

// A chain replaced while sorted is sorted again over its own rows (also on a
// recount, 4102), and a selection that is not in the shown chain moves nowhere.
TEST_F(DlgTReportTest, AReplacedChainIsSortedAgainAndAVanishedSelectionStays) {
    quoteSome();
    DlgTReport& panel = show();
    DlgTReportQuoteBase& grid = panel.grid();
    const int32_t last = colOf(grid, 138);
    grid.onHeaderClicked(kPut, last);
    hubtest::RecGroupWnd other;
    other.setGroupSelItem(option(2550, false));
    run();
    ASSERT_EQ(grid.selectedOption(), option(2550, false));
    const auto cu = variety(L"cu_o");
    ASSERT_TRUE(panel.showOption(cu->getUnderlyingGroup(1)->getStrikeRows()[3].call.getCodeInfo()));
    EXPECT_EQ(grid.sortState().col, last) << "the sort stays with the grid";
    EXPECT_EQ(grid.rowOrder().size(), static_cast<size_t>(grid.getRowCount()));
    CompanyMsgCenter::getInstance().post(kMsgRecount);
    run();
    EXPECT_EQ(grid.rowOrder().size(), static_cast<size_t>(grid.getRowCount()));
    other.got.clear();
    for (uint32_t vk : {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT}) grid.onKeyboard(WndMsg::KeyDown, vk, nullptr);
    run();
    EXPECT_EQ(grid.selectedOption(), option(2550, false));
    EXPECT_TRUE(other.got.empty());
    grid.repaint();
    hp().dispatchPending();
}

// A chain without an underlying record shows its row, selects and sorts, and
// paints without the strike text or the mark.
TEST_F(DlgTReportTest, AChainWithoutItsUnderlyingStillShowsItsOptions) {
    DlgTReport& panel = show();
    const auto v = variety(L"m_o");
    OptionGroupByUnderlyingPtr orphan;
    for (size_t i = 0; i < v->getUnderlyingGroupCount(); ++i)
        if (v->getUnderlyingGroup(i)->getUnderlyingCode() == "m2999") orphan = v->getUnderlyingGroup(i);
    ASSERT_TRUE(orphan);
    ASSERT_FALSE(orphan->getUnderlyingInfo());
    const CodeKey call = orphan->getStrikeRows().front().call;
    ASSERT_TRUE(panel.showOption(call.getCodeInfo()));
    DlgTReportQuoteBase& grid = panel.grid();
    EXPECT_EQ(grid.getRowCount(), 1);
    grid.onHeaderClicked(kCentre, -1);
    grid.onHeaderClicked(kCall, 0);
    EXPECT_EQ(grid.rowOrder(), std::vector<int32_t>{0});
    hubtest::RecGroupWnd other;
    other.setGroupSelItem(call);
    run();
    EXPECT_EQ(grid.selectedOption(), call);
    grid.repaint();
    hp().dispatchPending();
}

// A catalogue without any option variety: no rows, nothing published, and
// painting, clicks, keys and menu commands do nothing harmful.
class DlgTReportEmptyTest : public hubtest::HubTest {};

TEST_F(DlgTReportEmptyTest, NoOptionVarietyGivesAnEmptyQuietPanel) {
    CodeInfos::getInstance().reset();
    std::unique_ptr<MainThemes> theme;
    MainThemes::load(theme, "/nonexistent/Themes.json");
    ASSERT_EQ(app->init(), 0);
    hubtest::RecGroupWnd other;
    {
        auto* panel = new __NewLife<DlgTReport>();
        VXWnd wnd(L"tquote", 0u, panel);
        wnd.show(nullptr, {0, 0, 900, 400}, 0);
        panel->setRect({0, 0, 900, 400});
        static_cast<HeadlessPlatform&>(UIPlatform::get()).dispatchPending();
        DlgTReportQuoteBase& grid = panel->grid();
        EXPECT_EQ(grid.getRowCount(), 0);
        EXPECT_FALSE(panel->getCurGroup());
        grid.selectFirstCall();
        grid.onHeaderClicked(kCentre, -1);
        grid.onHeaderClicked(kPut, 0);
        grid.onKeyboard(WndMsg::KeyDown, VK_DOWN, nullptr);
        grid.onMouse(WndMsg::LButtonDown, POINT{450, 200}, nullptr);
        EXPECT_EQ(panel->requestForQuote(), std::wstring(L"请选择期权合约"));
        EXPECT_EQ(panel->openForQuoteRecords(), std::wstring(L"请先选择交易账户"));
        grid.repaint();
        static_cast<HeadlessPlatform&>(UIPlatform::get()).dispatchPending();
        run();
        EXPECT_TRUE(other.got.empty());
        wnd.destroyWnd();
    }
    MainThemes::release(theme);
}

// Clicks through the window land on the mirrored captions: the put side's
// first caption twice (descending, then ascending), the call side's first
// caption (the third click of that column), then the centre cell.
TEST_F(DlgTReportTest, HeaderClicksThroughTheMouseSortByTheClickedSide) {
    DlgTReport& panel = show();
    DlgTReportQuoteBase& grid = panel.grid();
    const RECT g = grid.getRect();
    const int right = g.right - (grid.scrollBar().isHidden() ? 0 : 14);
    const int put = right - (right - g.left - 148) / 2;
    const auto click = [&](POINT pt) {
        hp().injectMotion(wnd->getHWND(), pt);
        hp().injectButton(wnd->getHWND(), NativeButtonKind::Press, 1, pt);
        hp().injectButton(wnd->getHWND(), NativeButtonKind::Release, 1, pt);
        hp().dispatchPending();
        hp().advanceClock(1000);
    };
    struct Step {
        POINT pt;
        int32_t side, col, order;
    } steps[] = {{{put + 35, g.top + 14}, kPut, 0, 2},
                 {{put + 35, g.top + 14}, kPut, 0, 1},
                 // The same column on the other side steps on: back to strike order.
                 {{put - 148 - 35, g.top + 14}, kCall, -1, 1},
                 {{put - 74, g.top + 14}, kCentre, -1, 2}};
    for (const Step& s : steps) {
        click(s.pt);
        EXPECT_EQ(grid.sortState().side, s.side);
        EXPECT_EQ(grid.sortState().col, s.col);
        EXPECT_EQ(grid.sortState().order, s.order);
    }
}

// The bar stands below the header at the right edge while the rows do not
// fit, counting whole rows; each way of scrolling, on the rows or on the bar,
// leaves the first row shown and the bar's position equal, at 100 % and 150 %.
TEST_F(DlgTReportTest, TheScrollBarAndTheRowsMoveTogether) {
    for (uint32_t dpi : {96u, 144u}) {
        SCOPED_TRACE(dpi);
        DlgTReport& panel = show(dpi);
        DlgTReportQuoteBase& grid = panel.grid();
        const VXScrollBarVert& bar = grid.scrollBar();
        const double s = dpi / 96.0;
        const RECT g = grid.getRect();
        const int barW = static_cast<int>(std::lround(14 * s)), head = static_cast<int>(std::lround(28 * s));
        const int rowH = static_cast<int>(std::lround(theme->sheetBlock.grid.list.rowHeight * s));
        const int32_t page = (g.bottom - g.top - head) / rowH, total = grid.getRowCount();
        ASSERT_EQ(total, 54);
        ASSERT_LT(page, total);
        ASSERT_FALSE(bar.isHidden());
        EXPECT_EQ(bar.getRect(), (RECT{g.right - barW, g.top + head, g.right, g.bottom}));
        EXPECT_EQ(bar.total(), total);
        EXPECT_EQ(bar.page(), page);
        EXPECT_EQ(bar.scrollStyle(), &theme->sheetBlock.grid.scroll);
        const int right = g.right - barW, strike = static_cast<int>(std::lround(148 * s));
        EXPECT_EQ(grid.headItemRect(0, false).left, right - (right - g.left - strike) / 2)
            << "the put side ends at the bar";

        const HWND h = wnd->getHWND();
        const RECT b = bar.getRect();
        const int barX = (b.left + b.right) / 2;
        const POINT onRows{g.left + 300, g.top + head + 3 * rowH};
        const auto click = [&](POINT pt) {
            hp().injectMotion(h, pt);
            hp().injectButton(h, NativeButtonKind::Press, 1, pt);
            hp().injectButton(h, NativeButtonKind::Release, 1, pt);
        };
        const auto wheel = [&](POINT pt, int notches) {
            hp().injectMotion(h, pt);
            NativeScrollEvent e;
            e.notches = notches;
            POINT screen = pt;
            UIPlatform::get().clientToScreen(h, &screen);
            e.rootX = screen.x, e.rootY = screen.y;
            hp().injectScroll(h, e);
        };
        const auto dragThumb = [&](int toY) {
            const RECT t = bar.thumb();
            const POINT from{barX, (t.top + t.bottom) / 2};
            hp().injectMotion(h, from);
            hp().injectButton(h, NativeButtonKind::Press, 1, from);
            hp().injectMotion(h, {barX, toY});
            hp().injectButton(h, NativeButtonKind::Release, 1, {barX, toY});
        };
        struct Step {
            const char* what;
            std::function<void()> act;
            int32_t first;
        } steps[] = {
            {"a wheel notch toward the user over the rows: three rows", [&] { wheel(onRows, -1); }, 3},
            {"over the bar the wheel scrolls as over the rows", [&] { wheel({barX, g.bottom - 3 * barW}, -1); }, 6},
            {"away from the user", [&] { wheel(onRows, 1); }, 3},
            {"the track below the thumb: a page", [&] { click({barX, b.bottom - barW - 2}); }, 3 + page},
            {"the upper arrow: one row", [&] { click({barX, b.top + barW / 2}); }, 2 + page},
            {"the lower arrow: one row", [&] { click({barX, b.bottom - barW / 2}); }, 3 + page},
            {"the thumb dragged past the end: the last page", [&] { dragThumb(g.bottom + 50); }, total - page},
            {"the thumb dragged past the top", [&] { dragThumb(g.top - 50); }, 0},
            // The put of the first row selected, then Down a page of times.
            {"the keyboard past the last whole row: one row",
             [&] {
                 click({g.right - barW - 60, g.top + head + rowH / 2});
                 hp().dispatchPending();
                 for (int32_t i = 0; i < page; ++i) grid.onKeyboard(WndMsg::KeyDown, VK_DOWN, nullptr);
             },
             1},
        };
        for (const Step& step : steps) {
            step.act();
            hp().dispatchPending();
            run();
            EXPECT_EQ(grid.firstVisibleRow(), step.first) << step.what;
            EXPECT_EQ(bar.pos(), grid.firstVisibleRow()) << step.what;
        }
        wnd->destroyWnd();
        wnd.reset();
        hp().dispatchPending();
    }
}

// A series that stops fitting or starts fitting: the bar comes and goes, and
// the first row stays within the rows, after a switch of month and after
// option information (1038) arrives for a series replaced under the grid.
TEST_F(DlgTReportTest, AShorterSeriesKeepsTheFirstRowAndTheBarWithinIt) {
    DlgTReport& panel = show();
    DlgTReportQuoteBase& grid = panel.grid();
    const VXScrollBarVert& bar = grid.scrollBar();
    const int32_t page = grid.visibleRows();
    // A series longer than a page but shorter than m2505's 54 rows.
    OptionGroupByUnderlyingPtr middle;
    for (size_t i = 0; !middle; ++i) {
        const auto v = std::dynamic_pointer_cast<VarietyOption>(TradeCodeInfos::Varietys::getOptionVariety(i));
        if (!v) break;
        for (size_t j = 0; j < v->getUnderlyingGroupCount() && !middle; ++j) {
            const auto g = v->getUnderlyingGroup(j);
            const auto n = static_cast<int32_t>(g->getStrikeRows().size());
            if (n > page + 2 && n < 54) middle = g;
        }
    }
    ASSERT_TRUE(middle) << "no series between " << page << " and 54 rows";
    const auto middleRows = static_cast<int32_t>(middle->getStrikeRows().size());
    OptionGroupByUnderlyingPtr orphan;  // one row
    for (size_t i = 0; i < variety(L"m_o")->getUnderlyingGroupCount(); ++i)
        if (variety(L"m_o")->getUnderlyingGroup(i)->getUnderlyingCode() == "m2999")
            orphan = variety(L"m_o")->getUnderlyingGroup(i);
    ASSERT_TRUE(orphan);
    const OptionGroupByUnderlyingPtr m2505 = panel.getCurGroup();
    // Wheel notches toward the user, more than enough for the end.
    const auto toEnd = [&] {
        MouseInfo notch;
        notch.value = -1;
        const RECT g = grid.getRect();
        for (int i = 0; i < 30; ++i) grid.onMouse(WndMsg::MouseWheel, POINT{g.left + 10, g.top + 100}, &notch);
    };
    // Behind the panel's back, as a rebuilt catalogue would, then 1038.
    const auto swapThen1038 = [&](const OptionGroupByUnderlyingPtr& series) {
        panel.monthView().dropList().setCurSeries(series);
        CompanyMsgCenter::getInstance()._post(kMsgOptionInfo);
        run();
    };
    struct Case {
        const char* what;
        std::function<void()> act;
        int32_t rows, first;
        bool barShown;
    } cases[] = {
        {"scrolled to the end of 54 rows", toEnd, 54, 54 - page, true},
        {"a longer-than-a-page series by 1038: its last page", [&] { swapThen1038(middle); }, middleRows,
         middleRows - page, true},
        {"back to 54 rows by 1038: the position stays", [&] { swapThen1038(m2505); }, 54, middleRows - page, true},
        {"one row by 1038: no bar", [&] { swapThen1038(orphan); }, 1, 0, false},
        {"54 rows again, at the end", [&] { swapThen1038(m2505), toEnd(); }, 54, 54 - page, true},
        {"one row by a switch of month",
         [&] { ASSERT_TRUE(panel.showOption(orphan->getStrikeRows()[0].call.getCodeInfo())); }, 1, 0, false},
    };
    for (const Case& c : cases) {
        c.act();
        ASSERT_EQ(grid.getRowCount(), c.rows) << c.what;
        EXPECT_EQ(grid.firstVisibleRow(), c.first) << c.what;
        EXPECT_EQ(bar.isHidden(), !c.barShown) << c.what;
        EXPECT_EQ(bar.pos(), c.first) << c.what;
        if (c.barShown) EXPECT_EQ(bar.total(), c.rows) << c.what;
        // Without the bar the put side reaches the grid's right edge again.
        const RECT g = grid.getRect();
        const int right = g.right - (c.barShown ? 14 : 0);
        EXPECT_EQ(grid.headItemRect(0, false).left, right - (right - g.left - 148) / 2) << c.what;
    }
    grid.repaint();
    hp().dispatchPending();
}

}  // namespace
