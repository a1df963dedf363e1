// The funds header headless: the values it shows for the default selection
// and how it follows a new one, the header menu's restore and auto-fit, the
// field list's size and its toggles and drags, and the stored column layout.

#include <cstring>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "Halvane/Frame/DlgMoneyHeader.h"
#include "Trade/VXTrade/FieldStyle.h"
#include "VXCtrl/IMainWndNotify.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXUtility/Json/Json.h"
#include "tests/Halvane/Frame/PanelFixture.h"

namespace {

struct MoneyLayoutNotify : IMainWndNotify {
    void onLayoutChanged() override { ++changes; }
    int changes = 0;
};

class MoneyHeaderTest : public paneltest::PanelFixture {
protected:
    MoneyHeaderTest() { IMainWndNotify::set(&notify); }
    ~MoneyHeaderTest() override { IMainWndNotify::set(nullptr); }

    DlgMoneyHeader& open() { return *host<DlgMoneyHeader>(new __NewLife<DlgMoneyHeader>(mgr), SIZE{900, 50}); }
    MoneyHeader& header() { return static_cast<DlgMoneyHeader*>(wnd->getRoot())->header(); }

    static void fund(const AccountRef& acc, double balance) {
        CTP_677::CThostFtdcTradingAccountField rec{};
        rec.PreBalance = balance;
        rec.Balance = balance;
        rec.Available = balance;
        std::strcpy(rec.TradingDay, "20261214");
        acc->moneyInfo().update(rec, MoneyInfo::Sums{});
    }
    static std::wstring expected(const AccountRef& acc, int field) {
        wchar_t buf[FieldStyle::kBufChars] = {};
        uint32_t colour = 0;
        return FieldStyle::toText(acc->getMoneyValue(field, false), buf, colour);
    }
    std::wstring shown(int col) {
        ItemTextColor cell;
        const wchar_t* text = header().valueText(col, cell);
        return text ? text : L"(none)";
    }
    std::vector<int> visibleIds() {
        std::vector<int> ids;
        for (uint32_t i = 0; i < header().getVisibleCount(); ++i) ids.push_back(header().getCol(i)->id);
        return ids;
    }

    MoneyLayoutNotify notify;
};

// Event 1030 reaches the header through the hub and repaints it; the values are
// the new selection's, read at that moment. A field the selection does not know
// shows its caption only; without a selection every field does.
TEST_F(MoneyHeaderTest, ShowsTheDefaultSelectionAndFollowsANewOne) {
    const AccountRef a = account("8001", L"甲");
    const AccountRef b = account("8002", L"乙");
    fund(a, 1000);
    fund(b, 2345.5);
    open();
    mgr.setDefSelAccGroup(SelAccGroup(a));
    EXPECT_EQ(shown(0), expected(a, 97));
    mgr.setDefSelAccGroup(SelAccGroup(b));
    (void)hp->dirtyRects(wnd->getHWND());
    hp->dispatchPending();
    ASSERT_TRUE(hp->dirtyRects(wnd->getHWND()).empty());
    CompanyMsgCenter::getInstance().dispatchMsg(kMsgDefSelChanged, nullptr);
    EXPECT_FALSE(hp->dirtyRects(wnd->getHWND()).empty()) << "1030 repaints the strip";
    EXPECT_EQ(shown(0), expected(b, 97));
    EXPECT_EQ(shown(3), expected(b, 75));
    EXPECT_EQ(shown(4), L"(none)") << "field 9999: caption only";
}

// A money answer that lands while the strip draws its columns one by one: every
// figure of that paint is still from the answer before it (the balance of one
// answer beside the available money of the next would be a sum that never was).
TEST_F(MoneyHeaderTest, OnePaintShowsFiguresOfOneAnswer) {
    struct Interleaved : MoneyHeader {
        using MoneyHeader::MoneyHeader;
        std::function<void()> afterFirst;
        std::vector<std::wstring> drawn;
        void drawHead(VXDC& dc, int32_t col, const RECT& textRect) override {
            MoneyHeader::drawHead(dc, col, textRect);
            ItemTextColor cell;
            const wchar_t* text = valueText(col, cell);
            drawn.push_back(text ? text : L"(none)");
            if (afterFirst) std::exchange(afterFirst, nullptr)();
        }
    };
    const AccountRef a = account("8001", L"甲");
    fund(a, 1000);
    mgr.setDefSelAccGroup(SelAccGroup(a));
    const std::wstring balance = expected(a, 97), available = expected(a, 93);
    auto* strip = host(new __NewLife<Interleaved>(mgr), SIZE{700, 50});
    strip->drawn.clear();
    strip->afterFirst = [&] { fund(a, 2000); };
    strip->repaint();
    hp->dispatchPending();
    ASSERT_GE(strip->drawn.size(), 2u);
    ASSERT_NE(expected(a, 93), available) << "the second answer landed during the paint";
    EXPECT_EQ(strip->drawn[0], balance);
    EXPECT_EQ(strip->drawn[1], available) << "a figure of the second answer beside one of the first";
    // The next paint shows the second answer whole.
    strip->drawn.clear();
    strip->repaint();
    hp->dispatchPending();
    ASSERT_GE(strip->drawn.size(), 2u);
    EXPECT_EQ(strip->drawn[0], expected(a, 97));
    EXPECT_EQ(strip->drawn[1], expected(a, 93));
}

// "还原表头" brings back the configured order and visibility and tells the
// main window its layout changed.
TEST_F(MoneyHeaderTest, RestoreBringsBackTheConfiguredFields) {
    open();
    const std::vector<int> configured = visibleIds();
    header().toggleColItemVisible(0);
    header().moveCol(0, 2);
    ASSERT_NE(visibleIds(), configured);
    const int before = notify.changes;
    header().runItem(MoneyHeader::kRestore);
    EXPECT_EQ(visibleIds(), configured);
    EXPECT_GT(notify.changes, before);
}

// "自适应列宽": each column exactly 24 wider than the wider of its caption and
// its current value, both measured in the header font at 96 DPI.
TEST_F(MoneyHeaderTest, AutoFitIsTheWiderOfCaptionAndValuePlus24) {
    const AccountRef a = account("8001", L"甲");
    fund(a, 123456789012.25);
    mgr.setDefSelAccGroup(SelAccGroup(a));
    open();
    VXFontRes* font = header().headerStyle()->font.getFont(96);
    header().fitColumnWidths();
    for (int32_t c = 0; c < header().getColCount(); ++c) {
        const HeaderField* field = header().getCol(static_cast<size_t>(c));
        ItemTextColor cell;
        const wchar_t* value = header().valueText(c, cell);
        const int32_t caption = font->getTextSize(field->caption.c_str()).cx;
        const int32_t text = value ? font->getTextSize(value).cx : 0;
        EXPECT_EQ(field->width, std::max(caption, text) + 24) << c;
    }
    // The long balance is wider than its caption: the value decided.
    ItemTextColor cell;
    EXPECT_GT(font->getTextSize(header().valueText(0, cell)).cx, font->getTextSize(L"权益").cx);
}

// The field list shows 18 rows at most; from 19 fields on it scrolls and is
// 14 wider for the bar.
TEST_F(MoneyHeaderTest, FieldListIsEighteenRowsHighAtMost) {
    struct Case {
        int fields;
        int rows;
        bool bar;
    } cases[] = {{18, 18, false}, {19, 18, true}, {25, 18, true}};
    int width18 = 0;
    for (const Case& c : cases) {
        std::string list;
        for (int i = 0; i < c.fields; ++i) list += "F" + std::to_string(10 + i) + "," + std::to_string(1000 + i) + ",60|";
        Configs::getInstance().setReportText(R"({"MultiMode":{},"QueryMoney":")" + list + R"("})");
        if (wnd) {
            wnd->destroyWnd();
            wnd.reset();
        }
        DlgMoneyHeader& strip = open();
        strip.showFieldsList();
        hp->dispatchPending();
        auto& fields = strip.fieldsList();
        const SIZE size = fields.getSize(0, 0);
        EXPECT_EQ(size.cy, c.rows * 24 + 2) << c.fields;
        if (c.fields == 18) width18 = size.cx;
        else EXPECT_EQ(size.cx, width18 + 14) << c.fields;
        EXPECT_EQ(!fields.scrollBar().isHidden(), c.bar) << c.fields;
    }
}

// A click on a row toggles its field; a press on a shown field and a move
// with the button held drag it, and the release after a drag toggles nothing.
TEST_F(MoneyHeaderTest, FieldListTogglesAndDragsFields) {
    DlgMoneyHeader& strip = open();
    strip.showFieldsList();
    hp->dispatchPending();
    auto& fields = strip.fieldsList();
    const HWND h = fields.wnd().getHWND();
    ASSERT_TRUE(h);
    auto press = [&](NativeButtonKind kind, int row) {
        const POINT pt{30, row * 24 + 13};
        hp->injectMotion(h, pt);
        hp->injectButton(h, kind, 1, pt);
        hp->dispatchPending();
    };
    const std::vector<int> before = visibleIds();  // 97, 93, 104, 75, 9999
    press(NativeButtonKind::Press, 0);
    press(NativeButtonKind::Release, 0);
    hp->advanceClock(1000);
    EXPECT_EQ(visibleIds(), (std::vector<int>{before[1], before[2], before[3], before[4]})) << "97 hidden";
    press(NativeButtonKind::Press, 0);
    hp->injectMotion(h, POINT{30, 2 * 24 + 13});
    hp->dispatchPending();
    press(NativeButtonKind::Release, 2);
    hp->advanceClock(1000);
    EXPECT_EQ(visibleIds(), (std::vector<int>{before[2], before[3], before[1], before[4]})) << "93 dragged to row 2";
}

// The stored layout: without "q" the configured columns stay; with one, its
// columns and widths; saving writes the type id 1001 and "q".
TEST_F(MoneyHeaderTest, StoredLayoutOverlaysTheConfiguredColumns) {
    open();
    const std::vector<int> configured = visibleIds();
    struct Case {
        const char* json;
        std::vector<int> ids;
    } cases[] = {
        {R"({"i":1001})", configured},
        {R"({"i":1001,"q":"93,50|97,70|"})", {93, 97}},
    };
    for (const Case& c : cases) {
        header().restoreHeaders();
        JDoc doc(c.json, std::strlen(c.json));
        header().loadLayout(JObj(doc.root()));
        EXPECT_EQ(visibleIds(), c.ids) << c.json;
    }
    JDocMut out;
    out.create();
    header().saveLayout(out);
    JDoc back;
    back = out;
    EXPECT_EQ(back["i"].toInt(), 1001);
    EXPECT_STREQ(back["q"].toStr(), "93,50|97,70|");
}

// Without a default selection the strip shows captions only and "查询" and
// the timer do nothing; an account that
// is not logged in has nothing recomputed.
TEST_F(MoneyHeaderTest, QueryAndTimerNeedALoggedInSelection) {
    DlgMoneyHeader& strip = open();
    EXPECT_EQ(shown(0), L"(none)") << "captions only without a selection";
    strip.query();
    EXPECT_FALSE(header().onSecond());
    const AccountRef a = account("8001", L"甲");
    mgr.setDefSelAccGroup(SelAccGroup(a));
    EXPECT_FALSE(header().onSecond());
}

}  // namespace
