// Column layouts: the field list read field by field with defaults, the
// merge of a stored layout over the defaults, moves and toggles keeping the
// visible count and total width right, and the main window told of every
// change the user makes (but not of loading).

#include <cmath>
#include <limits>
#include <string>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Data/HeaderData.h"
#include "VXCtrl/IMainWndNotify.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXHeaderFieldsLoaderT.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace {

struct CountingNotify : IMainWndNotify {
    void onLayoutChanged() override { ++changes; }
    int changes = 0;
};

// A (1, 80), B (2, 60) shown and C (3, 70) hidden.
constexpr const char* kABC = "A,1,80|B,2,60|C,3,70,0,0,0|";

// The visible columns as "id,width|", the hidden ids after a "/"; the total
// width must agree with the visible columns.
std::string shown(const HeaderData& h) {
    std::string text;
    int64_t total = 0;
    for (size_t i = 0; i < h.getVisibleCount(); ++i) {
        text += std::to_string(h.getCol(i)->id) + "," + std::to_string(h.getCol(i)->width) + "|";
        total += h.getCol(i)->width;
    }
    text += "/";
    for (size_t i = h.getVisibleCount(); i < h.getItemCount(); ++i) text += std::to_string(h.getCol(i)->id);
    EXPECT_EQ(total, h.getTotalWidth()) << text;
    return text;
}

class HeaderDataTest : public ::testing::Test {
protected:
    HeaderDataTest() { IMainWndNotify::set(&notify); }
    ~HeaderDataTest() override {
        IMainWndNotify::set(nullptr);
        Configs::getInstance().showCommission = m_savedCommission;
    }

    CountingNotify notify;
    bool m_savedCommission = Configs::getInstance().showCommission;
};

struct MergeCase {
    const char* q;
    bool merged;
    const char* shown;
};

// The stored text alone decides what shows, in which order and how wide;
// written back it reads the same. Loading is no user change.
TEST_F(HeaderDataTest, AStoredLayoutMergesOverTheDefaults) {
    const MergeCase cases[] = {
        {"2,100|1,50|", true, "2,100|1,50|/3"},
        {"9,40|1,50|", true, "1,50|/23"},             // unknown id skipped; B now hidden
        {"1,50|1,60|", true, "1,50|/23"},             // placed once
        {"1|2,70|", true, "1,28|2,70|/3"},            // no width: 28
        {"3,70|1,80|2,60|4,1|5,1|6,1|7,1|", true, "3,70|1,80|2,60|/"},  // longer than the columns
        {"1,-5|2,99999|", true, "1,8|2,2000|/3"},     // widths clamped
        {"x,10|1,7|2,8|", true, "1,8|2,8|/3"},        // no id: skipped; 7 below the bound
        {"1,10||2,30|", true, "1,10|/23"},            // two bars end the text
        {"9,40|", false, "1,80|2,60|/3"},             // names nothing: the defaults stay
        {"", false, "1,80|2,60|/3"},
    };
    for (const auto& c : cases) {
        HeaderData h;
        h.loadHeaderT(kABC);
        EXPECT_EQ(h.loadHeader(c.q), c.merged) << c.q;
        EXPECT_EQ(shown(h), c.shown) << c.q;
        const std::string text = shown(h);
        EXPECT_EQ(h.toText(), text.substr(0, text.find('/'))) << c.q;
    }
    EXPECT_EQ(notify.changes, 0);
}

struct FieldCase {
    const char* list;
    const wchar_t* caption;
    int32_t id, width;
    uint8_t align, attr;
    bool visible;
    size_t columns;
};

// The first column of a field list: a missing trailing field takes its
// default and is never read from the next column.
TEST_F(HeaderDataTest, AFieldListTakesDefaultsForMissingFields) {
    const std::string cap31(31, 'c'), cap32(32, 'c'), cap40(40, 'c');
    const std::wstring wcap31(31, L'c');
    const FieldCase cases[] = {
        {"套利名称,8013,260,1,2,1|", L"套利名称", 8013, 260, 1, 2, true, 1},
        {"名称,8013|", L"名称", 8013, 28, 0, 0, true, 1},
        {"X,1,80,1|Y,2,90|", L"X", 1, 80, 1, 0, true, 2},  // attribute not borrowed from Y
        {"Caption|", L"Caption", 0, 28, 0, 0, true, 1},
        {"H,5,40,2,3,0|", L"H", 5, 40, 2, 3, false, 1},
        {"N,abc,x,y,z,q|", L"N", 0, 28, 0, 0, true, 1},     // no numbers: defaults
        {"N,1,10,256,-1|", L"N", 1, 10, 0, 0, true, 1},     // beyond a byte: defaults
        {"N,12ab,30px|", L"N", 12, 30, 0, 0, true, 1},      // leading digits count
    };
    for (const auto& c : cases) {
        HeaderData h;
        h.loadHeaderT(c.list);
        ASSERT_EQ(h.getItemCount(), c.columns) << c.list;
        const HeaderField& f = *h.getCol(0);
        EXPECT_EQ(f.caption, c.caption) << c.list;
        EXPECT_EQ(f.id, c.id) << c.list;
        EXPECT_EQ(f.width, c.width) << c.list;
        EXPECT_EQ(f.align, c.align) << c.list;
        EXPECT_EQ(f.attr, c.attr) << c.list;
        EXPECT_EQ(h.getVisibleCount(), c.visible ? c.columns : c.columns - 1) << c.list;
    }
    // Captions of 31 characters stay, longer ones leave the header text empty.
    for (const auto& [caption, expected] : {std::pair{cap31, wcap31}, std::pair{cap32, std::wstring()},
                                            std::pair{cap40, std::wstring()}}) {
        HeaderData h;
        h.loadHeaderT((caption + ",1,50|").c_str());
        ASSERT_EQ(h.getItemCount(), 1u);
        EXPECT_EQ(h.getCol(0)->caption, expected) << caption.size();
    }
    // Built-in lists read in the system code page give the same captions.
    HeaderData a;
    a.loadHeaderTA("委托价,5,70|");
    EXPECT_EQ(a.getCol(0)->caption, L"委托价");
}

// Widths outside 8 to 2000 are clamped with a record, in field lists and in
// stored layouts alike; the bounds themselves pass silently.
TEST_F(HeaderDataTest, WidthsAreClampedWithARecord) {
    const struct {
        const char* width;
        int32_t kept;
        bool recorded;
    } cases[] = {
        {"-5", 8, true}, {"7", 8, true}, {"8", 8, false}, {"2000", 2000, false},
        {"2001", 2000, true}, {"9999999999", 2000, true},
    };
    for (const auto& c : cases) {
        for (const bool stored : {false, true}) {
            HeaderData h;
            const vxtest::LogCapture records;
            if (stored) {
                h.loadHeaderT("A,1,50|");
                ASSERT_TRUE(h.loadHeader(std::string("1,") + c.width + "|"));
            } else {
                h.loadHeaderT((std::string("A,1,") + c.width + "|").c_str());
            }
            EXPECT_EQ(h.getCol(0)->width, c.kept) << c.width << " stored " << stored;
            EXPECT_EQ(records.has("clamped"), c.recorded) << c.width << " stored " << stored << records.text();
        }
    }
}

// Hidden columns of a list stay behind the shown ones in list order; the
// commission column only with "ShowCommission".
TEST_F(HeaderDataTest, HiddenColumnsFollowAndCommissionNeedsTheFlag) {
    HeaderData h;
    h.loadHeaderT("A,1,10,0,0,0|B,2,20|C,3,30,0,0,0|D,4,40|");
    EXPECT_EQ(shown(h), "2,20|4,40|/13");

    for (const bool on : {true, false}) {
        Configs::getInstance().showCommission = on;
        h.loadHeaderT("A,1,10|手续费,182,60|B,2,20|");
        EXPECT_EQ(shown(h), on ? "1,10|182,60|2,20|/" : "1,10|2,20|/") << on;
    }
    const vxtest::AssertCounter asserts;
    h.loadHeaderT(nullptr);
    EXPECT_EQ(h.getItemCount(), 0u);
    EXPECT_EQ(asserts.delta(), 1u);
}

struct MoveCase {
    const char* list;
    uint32_t from, to;
    bool moved;
    const char* shown;
};

// Moves shift the columns between; a move never crosses between the visible
// and the hidden columns, so the visible count and total width stay right.
TEST_F(HeaderDataTest, MovesStayWithinTheColumnsRegion) {
    const MoveCase cases[] = {
        {"A,1,10|B,2,20|C,3,30|", 0, 2, true, "2,20|3,30|1,10|/"},
        {"A,1,10|B,2,20|C,3,30|", 2, 0, true, "3,30|1,10|2,20|/"},
        {"A,1,10|B,2,20|C,3,30|", 1, 1, false, "1,10|2,20|3,30|/"},
        {"A,1,10|B,2,20|C,3,30|", 0, 3, false, "1,10|2,20|3,30|/"},
        {"A,1,10|B,2,20|C,3,30|", 3, 0, false, "1,10|2,20|3,30|/"},
        {kABC, 0, 2, true, "2,60|1,80|/3"},        // clamped to the last visible place
        {kABC, 2, 0, false, "1,80|2,60|/3"},       // the only hidden column stays
        {"A,1,10|B,2,20,0,0,0|C,3,30,0,0,0|", 1, 0, false, "1,10|/23"},
        {"A,1,10|B,2,20,0,0,0|C,3,30,0,0,0|", 2, 0, true, "1,10|/32"},
    };
    for (const auto& c : cases) {
        HeaderData h;
        h.loadHeaderT(c.list);
        notify.changes = 0;
        EXPECT_EQ(h.moveCol(c.from, c.to), c.moved) << c.list << " " << c.from << "->" << c.to;
        EXPECT_EQ(shown(h), c.shown) << c.list << " " << c.from << "->" << c.to;
        EXPECT_EQ(notify.changes, c.moved ? 1 : 0) << c.list << " " << c.from << "->" << c.to;
    }
}

// Showing puts a hidden column last among the visible ones, hiding puts a
// visible one first among the hidden ones. Hiding the last visible column
// leaves an empty stored text, which a restore ignores.
TEST_F(HeaderDataTest, TogglesMoveAcrossTheBoundary) {
    HeaderData h;
    h.loadHeaderT("A,1,10|B,2,20|C,3,30,0,0,0|D,4,40,0,0,0|");
    EXPECT_TRUE(h.toggleColItemVisible(3));  // the end of the list
    EXPECT_EQ(shown(h), "1,10|2,20|4,40|/3");
    EXPECT_FALSE(h.toggleColItemVisible(0));
    EXPECT_EQ(shown(h), "2,20|4,40|/13");
    EXPECT_EQ(notify.changes, 2);

    const vxtest::AssertCounter asserts;
    EXPECT_FALSE(h.toggleColItemVisible(4));
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(notify.changes, 2);

    h.toggleColItemVisible(0);
    h.toggleColItemVisible(0);
    EXPECT_EQ(shown(h), "/4213");
    EXPECT_EQ(h.toText(), "");
    EXPECT_FALSE(h.loadHeader(h.toText()));
    EXPECT_EQ(shown(h), "/4213");
}

// A visible column's width moves the total; a hidden one's does not (with a
// record); beyond the columns nothing changes.
TEST_F(HeaderDataTest, WidthsKeepTheTotal) {
    HeaderData h;
    h.loadHeaderT(kABC);
    h.setColWidth(1, 100);
    EXPECT_EQ(shown(h), "1,80|2,100|/3");
    EXPECT_EQ(notify.changes, 1);

    const vxtest::AssertCounter asserts;
    h.setColWidth(2, 90);
    EXPECT_EQ(h.getCol(2)->width, 90);
    EXPECT_EQ(h.getTotalWidth(), 180u);
    h.setColWidth(3, 90);
    EXPECT_EQ(shown(h), "1,80|2,100|/3");
    EXPECT_EQ(asserts.delta(), 2u);
    h.setColWidth(0, -20);
    EXPECT_EQ(shown(h), "1,8|2,100|/3");
}

// Without a main window the changes still happen.
TEST_F(HeaderDataTest, ChangesWithoutAMainWindow) {
    IMainWndNotify::set(nullptr);
    HeaderData h;
    h.loadHeaderT(kABC);
    EXPECT_TRUE(h.moveCol(0, 1));
    h.setColWidth(0, 50);
    EXPECT_EQ(shown(h), "2,50|1,80|/3");
}

// Widths reach every visible caption; a short vector grows to the visible
// count; hidden columns and empty captions add nothing.
TEST_F(HeaderDataTest, ContentWidthsReachTheCaptions) {
    const VXFont font(L"Sans", 14, 400);
    const int32_t wide = font.getFont(96)->getTextSize(L"很长的表头文字").cx;
    ASSERT_GT(wide, 20);
    HeaderData h;
    h.loadHeaderT("很长的表头文字,1,10|,2,10|C,3,10,0,0,0|");
    std::vector<int32_t> widths{5};
    h.calcHeadContentMaxWidths(widths, font);
    EXPECT_EQ(widths, (std::vector<int32_t>{wide, 0}));
    widths = {wide + 50, 7, 3};
    h.calcHeadContentMaxWidths(widths, font);
    EXPECT_EQ(widths, (std::vector<int32_t>{wide + 50, 7, 3}));
}

// Saving writes "q" with the stored text.
TEST_F(HeaderDataTest, SaveWritesTheStoredText) {
    HeaderData h;
    h.loadHeaderT(kABC);
    JDocMut out;
    out.create();
    h.save(out);
    JDoc back;
    back = out;
    EXPECT_STREQ(back["q"].toStr(), "1,80|2,60|");
}

// A grid over the toolkit's header layers with a built-in list.
struct ABCFields {
    static constexpr const char* kList = kABC;
};
class ABCGrid : public VXHeaderFieldsLoaderT<VXHeaderCtrlDataT<VXGridViewHeader, HeaderData>, ABCFields> {
public:
    ABCGrid() : VXHeaderFieldsLoaderT(nullptr, nullptr) {}
    int32_t getRowCount() override { return 0; }
    void drawItem1(VXDC&, VXListRowContext&, VXGridCellContext&) override {}
};

class HeaderGridTest : public vxtest::UIFixture {
protected:
    HeaderGridTest() { IMainWndNotify::set(&notify); }
    ~HeaderGridTest() override { IMainWndNotify::set(nullptr); }

    // The "q" a grid saves.
    static std::string savedQ(ABCGrid& grid) {
        JDocMut out;
        out.create();
        grid.saveLayout(out);
        JDoc back;
        back = out;
        return back["q"].isStr() ? back["q"].toStr() : "(none)";
    }
    CountingNotify notify;
};

// Every column hidden saves an empty "q", which the next restore ignores:
// the grid starts with its defaults rather than with nothing to show.
TEST_F(HeaderGridTest, AnEmptyStoredLayoutKeepsTheDefaults) {
    ABCGrid grid;
    EXPECT_FALSE(grid.toggleColItemVisible(0));
    EXPECT_FALSE(grid.toggleColItemVisible(0));
    EXPECT_EQ(grid.getColCount(), 0);
    EXPECT_EQ(savedQ(grid), "");

    ABCGrid again;
    const std::string json = R"({"q":""})";
    JDoc back(json.data(), json.size());
    again.loadLayout(JObj(back.root()));
    EXPECT_EQ(shown(again), "1,80|2,60|/3");

    grid.restoreHeaders();  // "还原表头"
    EXPECT_EQ(shown(grid), "1,80|2,60|/3");
    EXPECT_EQ(notify.changes, 3);
}

// The header's hooks read and change the layout: visible columns only, the
// total width, the field id of a column, and a notice per change.
TEST_F(HeaderGridTest, HeaderHooksActOnTheLayout) {
    ABCGrid grid;
    EXPECT_EQ(grid.getColCount(), 2);
    EXPECT_EQ(grid.getColWidth(1), 60);
    EXPECT_EQ(grid.getColWidth(2), 0);  // hidden: no header column
    EXPECT_EQ(grid.getColFieldID(1), 2);
    EXPECT_EQ(grid.getColFieldID(2), 0);
    EXPECT_EQ(grid.getTotalColWidth(), 140);

    grid.setColWidth(0, 100);
    EXPECT_EQ(grid.getTotalColWidth(), 160);
    grid.moveCol(0, 1);
    EXPECT_EQ(grid.getColFieldID(0), 2);
    grid.moveCol(1, 2);  // into the hidden columns: stays
    EXPECT_EQ(shown(grid), "2,60|1,100|/3");
    EXPECT_EQ(notify.changes, 2);

    {
        const std::string json = R"({"q":"3,50|2,40|"})";
        JDoc doc(json.data(), json.size());
        grid.loadLayout(JObj(doc.root()));
        EXPECT_EQ(shown(grid), "3,50|2,40|/1");
        EXPECT_EQ(notify.changes, 2);  // restoring is no change of the user's
    }
}

TEST(IsInvalidValue, EdgesOnBothSides) {
    const double notYet = 2.2250738585072014e-308;
    const struct {
        double value;
        bool invalid;
    } cases[] = {
        {0.0, false}, {-0.0, false}, {1e18, false}, {-1e18, false}, {std::nextafter(1e18, 2e18), true},
        {1e19, true}, {-1e19, true}, {std::nan(""), true}, {std::numeric_limits<double>::infinity(), true},
        {-std::numeric_limits<double>::infinity(), true}, {notYet, true}, {-notYet, true},
        {std::nextafter(notYet, 1.0), false}, {3.5, false},
    };
    for (const auto& c : cases) EXPECT_EQ(isInvalidValue(c.value), c.invalid) << c.value;
}

TEST(THeaderData, AGroupBeyondTheFourIsTheFirst) {
    const vxtest::AssertCounter asserts;
    EXPECT_EQ(THeaderData(3).group(), 3);
    EXPECT_EQ(THeaderData(4).group(), 0);
    EXPECT_EQ(asserts.delta(), 1u);
}

}  // namespace
