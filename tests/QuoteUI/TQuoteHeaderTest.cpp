// The option T-quote's header through the mouse: resizes and moves on either
// side land in the shown column group, both sides show the result mirrored,
// the group's saved text carries it into a new panel; the sort follows a
// moved column and ends with a hidden one; the header menu opens on a right
// release; and saved groups of unknown columns or the wrong type keep the
// defaults.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TQuoteFixture.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"

namespace {

using tquote::TQuoteTest;
using Grid = DlgTReportQuoteBase;
constexpr int32_t kPut = TQuoteSortState::kSidePut;
// Group 0 as the program lists it: 最新价 涨跌 买价 买量 卖价 卖量 成交量 持仓量.
const std::string kGroup0 = "138,70|8201,60|2015,70|2016,50|2025,70|2026,50|113,60|2008,60|";

class TQuoteHeaderTest : public TQuoteTest {
protected:
    void press(POINT pt) {
        hp().injectMotion(wnd->getHWND(), pt);
        hp().injectButton(wnd->getHWND(), NativeButtonKind::Press, 1, pt);
        hp().dispatchPending();
    }
    void moveTo(POINT pt) {
        hp().injectMotion(wnd->getHWND(), pt);
        hp().dispatchPending();
    }
    void release(POINT pt) {
        hp().injectButton(wnd->getHWND(), NativeButtonKind::Release, 1, pt);
        hp().dispatchPending();
        // No later press makes a double click with this one.
        hp().advanceClock(1000);
    }
    void drag(POINT from, POINT to) {
        press(from);
        // Through a point halfway: a drag moves before it lands.
        moveTo(POINT{(from.x + to.x) / 2, from.y});
        moveTo(to);
        release(to);
    }
    static POINT middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    // Both sides show the current group: each caption as wide as its
    // column, the call side's the mirror image of the put side's about the
    // strike cell, and a point in either lands on that column.
    void expectMirrored(Grid& grid, const char* what) {
        const RECT g = grid.getRect();
        const int32_t strike = static_cast<int32_t>(148 * wnd->getScaleX());
        // The put side ends where the scroll bar begins.
        const int32_t right = g.right - (grid.scrollBar().isHidden() ? 0 : static_cast<int32_t>(14 * wnd->getScaleX()));
        const int32_t put = right - (right - g.left - strike) / 2;
        const HeaderData& data = grid.headerData(grid.columnGroup());
        ASSERT_EQ(static_cast<uint32_t>(grid.getColCount()), data.getVisibleCount()) << what;
        for (int32_t c = 0; c < grid.getColCount(); ++c) {
            const RECT p = grid.headItemRect(c, false), k = grid.headItemRect(c, true);
            EXPECT_EQ(p.right - p.left, static_cast<int32_t>(data.getCol(static_cast<size_t>(c))->width * wnd->getScaleX()))
                << what << " column " << c;
            EXPECT_EQ(k.right - k.left, p.right - p.left) << what << " column " << c;
            EXPECT_EQ(p.left - put, put - strike - k.right) << what << " column " << c;
            if (p.right > right || k.left < g.left) continue;  // beyond the cells
            for (const RECT& r : {p, k}) {
                const Grid::Hit hit = grid.hitTestAt(middle(r));
                EXPECT_EQ(hit.col, c) << what << " column " << c << (&r == &p ? " put" : " call");
            }
        }
    }
    // The panel's layout as saved, read into a new panel: group kind's text.
    std::string restoredText(int32_t kind) {
        JDocMut doc;
        doc.create();
        panel->saveLayout(doc);
        const std::string text = JsonText(doc).text();
        JDoc in(text.data(), text.size());
        DlgTReport other;
        other.loadLayout(JObj(in.root()));
        return other.grid().headerData(kind).toText();
    }
};

// Each case acts on a fresh panel through the window (or the field list, as
// its click does) and leaves group 0 with the text given; the other groups
// keep theirs.
TEST_F(TQuoteHeaderTest, HeaderActionsChangeTheShownGroupOnBothSidesAndItsSavedText) {
    struct Case {
        const char* what;
        uint32_t dpi;
        std::function<void(Grid&)> act;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"the put side's edge of 涨跌 dragged 30 px right", 96,
         [&](Grid& g) {
             const RECT r = g.headItemRect(1, false);
             drag({r.right, r.top + 10}, {r.right + 30, r.top + 10});
         },
         "138,70|8201,90|2015,70|2016,50|2025,70|2026,50|113,60|2008,60|"},
        {"the call side's edge of 涨跌 dragged 30 px left", 96,
         [&](Grid& g) {
             const RECT r = g.headItemRect(1, true);
             drag({r.left, r.top + 10}, {r.left - 30, r.top + 10});
         },
         "138,70|8201,90|2015,70|2016,50|2025,70|2026,50|113,60|2008,60|"},
        {"at 150 % the call side's edge 45 px in: 30 units narrower", 144,
         [&](Grid& g) {
             const RECT r = g.headItemRect(1, true);
             drag({r.left, r.top + 10}, {r.left + 45, r.top + 10});
         },
         "138,70|8201,30|2015,70|2016,50|2025,70|2026,50|113,60|2008,60|"},
        {"an edge dragged past the next one stops at the smallest width", 96,
         [&](Grid& g) {
             const RECT r = g.headItemRect(1, false);
             drag({r.right, r.top + 10}, {r.left - 40, r.top + 10});
         },
         "138,70|8201,8|2015,70|2016,50|2025,70|2026,50|113,60|2008,60|"},
        {"最新价 dragged onto 买价 on the put side", 96,
         [&](Grid& g) { drag(middle(g.headItemRect(0, false)), middle(g.headItemRect(2, false))); },
         "8201,60|2015,70|138,70|2016,50|2025,70|2026,50|113,60|2008,60|"},
        {"最新价 dragged onto 买价 on the call side", 96,
         [&](Grid& g) { drag(middle(g.headItemRect(0, true)), middle(g.headItemRect(2, true))); },
         "8201,60|2015,70|138,70|2016,50|2025,70|2026,50|113,60|2008,60|"},
        {"a drag of 3 px is a click, not a move", 96,
         [&](Grid& g) {
             const POINT at = middle(g.headItemRect(0, true));
             drag(at, {at.x - 3, at.y});
         },
         kGroup0},
        {"the field list hides 买价", 96, [](Grid& g) { g.menuFieldsList().onCheckClicked(2); },
         "138,70|8201,60|2016,50|2025,70|2026,50|113,60|2008,60|"},
        {"hidden and shown again: after the visible ones", 96,
         [](Grid& g) {
             g.menuFieldsList().onCheckClicked(2);
             g.menuFieldsList().onCheckClicked(7);
         },
         "138,70|8201,60|2016,50|2025,70|2026,50|113,60|2008,60|2015,70|"},
        {"还原表头 after a move and a hide", 96,
         [&](Grid& g) {
             drag(middle(g.headItemRect(0, false)), middle(g.headItemRect(2, false)));
             g.menuFieldsList().onCheckClicked(4);
             g.runItem(MenuHeaderBaseT<VXHeaderCtrlDatasBase<DlgTReportQuoteHost, THeaderData>>::kRestore);
         },
         kGroup0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DlgTReport& p = show(c.dpi);
        Grid& grid = p.grid();
        const std::string others = grid.headerData(1).toText();
        ASSERT_EQ(grid.headerData(0).toText(), kGroup0);
        c.act(grid);
        EXPECT_EQ(grid.headerData(0).toText(), c.expected);
        EXPECT_EQ(grid.headerData(1).toText(), others);
        expectMirrored(grid, c.what);
        EXPECT_EQ(restoredText(0), c.expected);
        wnd->destroyWnd();
        wnd.reset();
        hp().dispatchPending();
    }
}

// A change lands in the group on screen only, and the sort follows its
// field: a moved sort column keeps sorting, a hidden one ends the sort.
TEST_F(TQuoteHeaderTest, TheSortFollowsAMovedColumnAndEndsWithAHiddenOne) {
    quote(option(2500, false), 30), quote(option(2550, false), 10), quote(option(2600, false), 20);
    DlgTReport& p = show();
    Grid& grid = p.grid();
    p.onButtonClicked(&p.tab(1));
    const std::string group0 = grid.headerData(0).toText();
    const RECT first = grid.headItemRect(0, false);
    drag({first.right, first.top + 10}, {first.right + 20, first.top + 10});
    EXPECT_EQ(grid.headerData(0).toText(), group0) << "group 0 is not on screen";
    EXPECT_EQ(grid.headerData(1).getCol(0)->width, 80);

    p.onButtonClicked(&p.tab(0));
    grid.onHeaderClicked(kPut, 0);  // 最新价 descending
    const std::vector<int32_t> sorted = grid.rowOrder();
    ASSERT_FALSE(sorted.empty());
    drag(middle(grid.headItemRect(0, false)), middle(grid.headItemRect(3, false)));
    ASSERT_EQ(grid.getColFieldID(3), 138);
    EXPECT_EQ(grid.sortState().col, 3);
    EXPECT_EQ(grid.sortState().order, TQuoteSortState::kOrderDesc);
    EXPECT_EQ(grid.rowOrder(), sorted);
    grid.menuFieldsList().onCheckClicked(3);
    EXPECT_EQ(grid.sortState().col, -1);
    EXPECT_TRUE(grid.rowOrder().empty()) << "strike order";
    EXPECT_EQ(grid.centreCaption(), L"购C<行权价>沽P ↑");
}

// A right release over the header, either side or the centre, opens the
// header menu; over the rows it opens the row menu. "自适应列宽" widens the
// shown group's columns to their captions and cells on both sides.
TEST_F(TQuoteHeaderTest, ARightReleaseOnTheHeaderOpensTheHeaderMenu) {
    quote(option(2500, false), 123456.5);
    DlgTReport& p = show();
    Grid& grid = p.grid();
    const auto shown = [](VXWnd& w) { return w.getHWND() && UIPlatform::get().isWindowVisible(w.getHWND()); };
    const RECT centre{grid.headItemRect(0, true).right, grid.getRect().top, grid.headItemRect(0, false).left,
                      grid.headItemRect(0, false).bottom};
    for (const RECT& r : {grid.headItemRect(2, false), grid.headItemRect(2, true), centre}) {
        const POINT at = middle(r);
        hp().injectMotion(wnd->getHWND(), at);
        hp().injectButton(wnd->getHWND(), NativeButtonKind::Press, 3, at);
        hp().injectButton(wnd->getHWND(), NativeButtonKind::Release, 3, at);
        hp().dispatchPending();
        run();
        EXPECT_TRUE(shown(grid.headerMenu().wnd())) << at.x;
        EXPECT_FALSE(shown(grid.menu().wnd())) << at.x;
        VXPopWnd::closeRootPop(&grid.headerMenu().wnd());
        hp().dispatchPending();
    }
    grid.runItem(MenuHeaderBaseT<VXHeaderCtrlDatasBase<DlgTReportQuoteHost, THeaderData>>::kFit);
    ASSERT_TRUE(grid.headerStyle());
    const VXFontRes* head = grid.headerStyle()->font.getFont(96);
    const VXFontRes* cells = theme->sheetBlock.grid.list.font.getFont(96);
    ASSERT_TRUE(head && cells);
    const HeaderData& data = grid.headerData(0);
    for (uint32_t c = 0; c < data.getVisibleCount(); ++c)
        EXPECT_GE(data.getCol(c)->width, head->getTextSize(data.getCol(c)->caption.c_str()).cx + 24) << c;
    EXPECT_GE(data.getCol(0)->width, cells->getTextSize(L"123456").cx + 24) << "the put's price";
    expectMirrored(grid, "fitted");
}

// Saved groups the program cannot use: only unknown columns, or a value that
// is no text, keep the group's defaults; known columns among unknown ones
// are kept alone.
TEST_F(TQuoteHeaderTest, SavedGroupsOfUnknownColumnsOrTheWrongTypeKeepTheDefaults) {
    struct Case {
        const char* dtq0;  // the JSON value
        std::string expected;
    } cases[] = {
        {R"("99999,80|88888,60|")", kGroup0},
        {"5", kGroup0},
        {"null", kGroup0},
        {R"(["138,90|"])", kGroup0},
        {R"({"q":"138,90|"})", kGroup0},
        {R"("")", kGroup0},
        {R"("99999,80|2015,90|")", "2015,90|"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(R"({"i":2018,"dtq0":)") + c.dtq0 + "}";
        JDoc in(text.data(), text.size());
        ASSERT_TRUE(in.isValid()) << text;
        DlgTReport panel;
        panel.loadLayout(JObj(in.root()));
        Grid& grid = panel.grid();
        EXPECT_EQ(grid.headerData(0).toText(), c.expected) << text;
        EXPECT_EQ(grid.getColCount(), static_cast<int32_t>(grid.headerData(0).getVisibleCount())) << text;
        EXPECT_GT(grid.getColCount(), 0) << text;
    }
}

}  // namespace
