// The sort and multiple-selection layers of the report grids, headless: the
// caption click cycle, rows without a value staying last both ways, undecided
// comparisons that must not break the sort, the Ctrl/Shift/plain rules over
// row keys in data and display order, and the arrow keys over the current row.

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/VXCtrl/UITestSupport.h"
#include "tests/support/TestSupport.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXGridViewSort.h"
#include "VXCtrl/List/VXHeaderCtrlSort.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/List/VXListViewMultiSel.h"
#include "VXCtrl/Theme/VXUITheme.h"

namespace {

struct RowKey {
    int32_t id = 0;
    friend bool operator==(const RowKey& a, const RowKey& b) { return a.id == b.id; }
};
struct RowKeyLess {
    bool operator()(const RowKey& a, const RowKey& b) const { return a.id > b.id; }
};

// Two fixed columns (field ids 10 and 20) over rows that are keyed by id.
class Cols : public VXGridViewHeader {
public:
    using VXGridViewHeader::VXGridViewHeader;
    int32_t getColCount() override { return 2; }
    int32_t getColWidth(int32_t) override { return 100; }
    int32_t getTotalColWidth() override { return 200; }
    int32_t getColFieldID(int32_t col) const { return col == 0 ? 10 : col == 1 ? 20 : 0; }
    void drawHead(VXDC&, int32_t, const RECT&) override {}
    void drawItem1(VXDC&, VXListRowContext&, VXGridCellContext&) override {}
};

using SortSelBase = VXGridViewSort<VXListViewMultiSel<VXListViewHover<VXHeaderCtrlSort<Cols>>, RowKey, RowKeyLess>>;

constexpr int kUndecided = 1000;  // a value that decides against no other value

class SortSelGrid : public SortSelBase {
public:
    using SortSelBase::SortSelBase;
    // Per data row: its key id (0 for a row without a key) and value (none: no value).
    std::vector<int32_t> ids;
    std::vector<std::optional<int>> values;

    int32_t getRowCount() override { return static_cast<int32_t>(ids.size()); }
    RowKey getRowKey(int32_t row) override { return RowKey{ids.at(static_cast<size_t>(getRowItem(row)))}; }
    bool isNoKey(const RowKey& k) const override { return k.id == 0; }
    int cmpItem(int32_t, int32_t a, int32_t b) override {
        const auto& x = values.at(static_cast<size_t>(a));
        const auto& y = values.at(static_cast<size_t>(b));
        if (x && !y) return kCmpOnlyFirst;
        if (!x && y) return kCmpOnlySecond;
        if (!x || *x == kUndecided || *y == kUndecided) return kCmpUndecided;
        return *x < *y ? kCmpLess : *x > *y ? kCmpGreater : kCmpEqual;
    }
    // The data rows in display order.
    std::vector<int32_t> shown() {
        std::vector<int32_t> out;
        for (int32_t p = 0; p < getRowCount(); ++p) out.push_back(getRowItem(p));
        return out;
    }
    std::vector<int32_t> selected() const {
        std::vector<int32_t> out;
        for (const RowKey& k : selectedKeys()) out.push_back(k.id);
        return out;
    }
};

class GridSortSelTest : public vxtest::UIFixture {
protected:
    GridSortSelTest() : wnd(L"sortsel", 0u, &root) {
        style = getCurrentTheme()->list;
        style.rowHeight = 20;
        grid = root.addNewChild<SortSelGrid>(&root, nullptr);
        grid->setListStyle(&style);
        wnd.show(nullptr, RECT{0, 0, 400, 400}, 0);
        root.setRect({0, 0, 400, 400});
        grid->setRect({0, 0, 300, 300});
        hp->dispatchPending();
    }
    void TearDown() override {
        wnd.destroyWnd();
        UIFixture::TearDown();
    }
    void click(NativeButtonKind kind, int button, POINT pt) {
        hp->injectMotion(wnd.getHWND(), pt);
        hp->injectButton(wnd.getHWND(), kind, button, pt);
        hp->dispatchPending();
    }
    void clickCaption(int32_t col) {
        const POINT pt{col * 100 + 50, grid->getHeadHeight() / 2};
        click(NativeButtonKind::Press, 1, pt);
        click(NativeButtonKind::Release, 1, pt);
    }

    ListViewStyle style;
    VXUIBase root;
    VXWnd wnd;
    SortSelGrid* grid = nullptr;
};

// Descending, ascending, off, by clicks on one caption; a click on another
// caption starts it descending. Rows without a value stay after the others
// in both directions.
TEST_F(GridSortSelTest, CaptionClicksCycleAndRowsWithoutValueStayLast) {
    grid->ids = {1, 2, 3, 4, 5};
    grid->values = {3, std::nullopt, 1, 5, std::nullopt};
    grid->updateRows();
    clickCaption(1);
    EXPECT_EQ(grid->getSortDir(), kSortDesc);
    EXPECT_EQ(grid->getSortFieldId(), 20);
    EXPECT_EQ(grid->getSortCol(), 1);
    std::vector<int32_t> order = grid->shown();
    EXPECT_EQ(std::vector<int32_t>(order.begin(), order.begin() + 3), (std::vector<int32_t>{3, 0, 2}));
    clickCaption(1);
    EXPECT_EQ(grid->getSortDir(), kSortAsc);
    order = grid->shown();
    EXPECT_EQ(std::vector<int32_t>(order.begin(), order.begin() + 3), (std::vector<int32_t>{2, 0, 3}));
    clickCaption(1);
    EXPECT_EQ(grid->getSortDir(), kSortNone);
    EXPECT_FALSE(grid->isSorted());
    EXPECT_EQ(grid->shown(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    clickCaption(1);
    clickCaption(0);
    EXPECT_EQ(grid->getSortFieldId(), 10);
    EXPECT_EQ(grid->getSortDir(), kSortDesc);
}

// The before-rule per code and direction: only -1/2 ascending and 1/2
// descending; equal, undecided and "no rows" never order a pair.
TEST(GridSortRule, OnlyDecidedCodesOrderAPair) {
    using S = SortSelGrid;
    struct Case {
        int code;
        bool asc, desc;
    } cases[] = {
        {S::kCmpLess, true, false},        {S::kCmpEqual, false, false},    {S::kCmpGreater, false, true},
        {S::kCmpOnlyFirst, true, true},    {S::kCmpOnlySecond, false, false}, {S::kCmpNoRows, false, false},
        {S::kCmpUndecided, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S::goesBefore(c.code, kSortAsc), c.asc) << c.code;
        EXPECT_EQ(S::goesBefore(c.code, kSortDesc), c.desc) << c.code;
        EXPECT_FALSE(S::goesBefore(c.code, kSortNone)) << c.code;
    }
}

// Many rows, a third undecided against everything, some without a value:
// the sort stays inside its vector (ASan), shows every row once, and keeps
// the valued rows before the rest both ways.
TEST_F(GridSortSelTest, UndecidedRowsNeitherBreakTheSortNorPassRowsWithoutValue) {
    std::mt19937 rng(7);
    for (int32_t n : {2, 17, 40, 300}) {
        grid->ids.clear();
        grid->values.clear();
        for (int32_t i = 0; i < n; ++i) {
            grid->ids.push_back(i + 1);
            const unsigned r = rng() % 6;
            grid->values.push_back(r == 0 ? std::optional<int>() : r < 3 ? kUndecided : static_cast<int>(rng() % 50));
        }
        for (int32_t dir : {kSortDesc, kSortAsc}) {
            grid->setSort(0, dir);
            std::vector<int32_t> order = grid->shown();
            std::vector<int32_t> sorted = order;
            std::sort(sorted.begin(), sorted.end());
            for (int32_t i = 0; i < n; ++i) ASSERT_EQ(sorted[static_cast<size_t>(i)], i) << n;
            bool seenEmpty = false;
            for (int32_t row : order) {
                const bool valued = grid->values[static_cast<size_t>(row)].has_value();
                EXPECT_FALSE(valued && seenEmpty) << n << " rows, direction " << dir;
                seenEmpty = seenEmpty || !valued;
            }
        }
    }
}

// Algorithms of the multiple selection, step by step over five keyed rows and
// one row without a key; unsorted, a Shift range follows data order.
TEST_F(GridSortSelTest, SelectionRulesInDataOrder) {
    grid->ids = {11, 12, 0, 14, 15};
    grid->values = {5, 4, 3, 2, 1};
    grid->updateRows();
    struct Step {
        const char* what;
        int32_t row;
        uint32_t code;
        bool ctrl, shift, changed;
        std::vector<int32_t> want;  // selected ids, descending
    } steps[] = {
        {"plain on row 1", 1, WndMsg::LButtonDown, false, false, true, {12}},
        {"plain on the same row", 1, WndMsg::LButtonDown, false, false, false, {12}},
        {"shift to row 4 over the keyless row", 4, WndMsg::LButtonDown, false, true, true, {15, 14, 12}},
        {"shift on the current row", 4, WndMsg::LButtonDown, false, true, false, {15, 14, 12}},
        {"ctrl removes a selected row", 3, WndMsg::LButtonDown, true, false, true, {15, 12}},
        {"ctrl adds row 0", 0, WndMsg::LButtonDown, true, false, true, {15, 12, 11}},
        {"right press on a selected row keeps all", 1, WndMsg::RButtonDown, false, false, false, {15, 12, 11}},
        {"shift from the new anchor (row 0) back to row 1", 1, WndMsg::LButtonDown, false, true, true, {12, 11}},
        {"right press on an unselected row selects it", 3, WndMsg::RButtonDown, false, false, true, {14}},
        {"plain on no row empties", -1, WndMsg::LButtonDown, false, false, true, {}},
        {"shift on an empty selection takes the row", 0, WndMsg::LButtonDown, false, true, true, {11}},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(grid->selectAt(s.row, s.code, s.ctrl, s.shift), s.changed) << s.what;
        EXPECT_EQ(grid->selected(), s.want) << s.what;
    }
    // The anchor's row vanishes: a Shift click selects only the clicked row.
    grid->ids = {12, 0, 14, 15};
    grid->values = {4, 3, 2, 1};
    grid->updateRows();
    EXPECT_TRUE(grid->selectAt(3, WndMsg::LButtonDown, false, true));
    EXPECT_EQ(grid->selected(), (std::vector<int32_t>{15}));
    EXPECT_EQ(grid->anchorKey().id, 15);
}

// Sorted, a Shift range runs over display positions; the selection follows
// its keys when the rows are sorted again.
TEST_F(GridSortSelTest, ShiftRangeFollowsDisplayOrderWhenSorted) {
    grid->ids = {11, 12, 13, 14, 15};
    grid->values = {3, 5, 1, 4, 2};  // ascending display: 13 15 11 14 12
    grid->setSort(0, kSortAsc);
    ASSERT_EQ(grid->shown(), (std::vector<int32_t>{2, 4, 0, 3, 1}));
    grid->selectAt(1, WndMsg::LButtonDown, false, false);   // 15
    grid->selectAt(3, WndMsg::LButtonDown, false, true);    // to 14
    EXPECT_EQ(grid->selected(), (std::vector<int32_t>{15, 14, 11}));
    grid->setSort(0, kSortDesc);
    EXPECT_EQ(grid->selected(), (std::vector<int32_t>{15, 14, 11}));
    VXListRowContext ctx;
    ctx.row = 0;  // descending: 12 first, not selected
    EXPECT_FALSE(grid->isRowSelected(ctx));
    ctx.row = 1;  // 14
    EXPECT_TRUE(grid->isRowSelected(ctx));
}

// Up and Down start from the current row's display position: Down from none
// is the first row, Up from none the last; the ends do not move; Shift+Down
// extends the range.
TEST_F(GridSortSelTest, ArrowKeysMoveFromTheCurrentRow) {
    grid->ids = {11, 12, 13};
    grid->values = {1, 3, 2};
    grid->setSort(0, kSortDesc);  // display: 12 13 11
    struct Case {
        int32_t current;  // display row made current first, -1 none
        int32_t step, want;
    } cases[] = {{-1, 1, 0}, {-1, -1, 2}, {0, -1, -1}, {2, 1, -1}, {1, 1, 2}, {1, -1, 0}};
    for (const Case& c : cases) {
        grid->clearSelection();
        if (c.current >= 0) grid->selectAt(c.current, WndMsg::LButtonDown, false, false);
        EXPECT_EQ(grid->tryMoveRowSelected(c.step), c.want) << c.current << " " << c.step;
    }
    grid->clearSelection();
    grid->onKeyboard(WndMsg::KeyDown, VK_DOWN, nullptr);
    EXPECT_EQ(grid->selected(), (std::vector<int32_t>{12}));
    KeyInfo shift;
    shift.mods.setShift(true);
    shift.mods.setCtrl(false);
    grid->onKeyboard(WndMsg::KeyDown, VK_DOWN, &shift);
    EXPECT_EQ(grid->selected(), (std::vector<int32_t>{13, 12}));
    // Empty: no move.
    grid->ids.clear();
    grid->values.clear();
    grid->clearSelection();
    grid->updateRows();
    EXPECT_EQ(grid->tryMoveRowSelected(1), -1);
}

}  // namespace
