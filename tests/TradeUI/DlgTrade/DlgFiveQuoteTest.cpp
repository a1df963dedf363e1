// The five-level box over quote fixtures: for each row the painted price and
// volume and what a click hands to the frame, the filled-in ladder inside the
// limits, the mouse only in the price column of the twelve rows, a click
// handing the price painted rather than a quote come since, and the pictures
// at 96 and 144 DPI (VX_UPDATE_GOLDEN=1 rewrites them).

#include <optional>
#include <string>
#include <vector>

#include "Halvane/Controls/Themes.h"
#include "TradeUI/DlgTrade/DlgFiveQuote.h"
#include "tests/TradeUI/DlgTrade/PaintView.h"
#include "tests/TradeUI/DlgTrade/QuoteBoxFixture.h"
#include "tests/support/OrderBookFixtures.h"
#include "tests/VXCtrl/GoldenImage.h"
#include "tests/VXCtrl/UITestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using ordertest::Book;
using ordertest::Level;

struct Clicked {
    uint8_t row;
    double price;
};

class RecNotify : public DlgFiveQuoteBase::INotify {
public:
    void onPriceClicked(uint8_t row, double price) override { got.push_back({row, price}); }
    std::vector<Clicked> got;
};

class DlgFiveQuoteTest : public ordertest::QuoteBoxFixture {
protected:
    // A point in the middle of a row's price cell of a box at the origin.
    static POINT priceCell(const DlgFiveQuote& box, int row) {
        const auto [left, right] = box.priceColumn();
        return POINT{(left + right) / 2, (row - 1) * DlgFiveQuoteBase::kRowHeight + 12};
    }
    // The box paints itself (all of it, or the clip) as its window would.
    static void paint(DlgFiveQuote& box, std::optional<RECT> clip = std::nullopt) {
        vxtest::paintView(box, clip ? *clip : box.getRect());
    }
    // What a click on the row hands over; none when nothing.
    static std::optional<double> clicked(DlgFiveQuote& box, RecNotify& notify, int row) {
        notify.got.clear();
        box.onMouse(WndMsg::LButtonDown, priceCell(box, row), nullptr);
        if (notify.got.empty()) return std::nullopt;
        return notify.got.back().price;
    }
};

// One row as painted and as clicked: an empty text means an empty cell, and
// then a click hands nothing.
struct RowWant {
    std::wstring price;
    int32_t volume;  // -1: no volume drawn
};

TEST_F(DlgFiveQuoteTest, EachRowPaintsAndHandsOverTheSamePrice) {
    const RowWant none{L"", -1};
    struct Case {
        const char* what;
        const char* code;
        Book book;
        RowWant rows[12];
    } cases[] = {
        {"full book",
         "rb2505",
         {3500, 3800, 3200, {{3500, 11, 3501, 10}, {3499, 12, 3502, 20}, {3498, 13, 3503, 30}, {3497, 14, 3504, 40},
                             {3496, 15, 3505, 50}}},
         {{L"3800", -1}, {L"3505", 50}, {L"3504", 40}, {L"3503", 30}, {L"3502", 20}, {L"3501", 10}, {L"3500", 11},
          {L"3499", 12}, {L"3498", 13}, {L"3497", 14}, {L"3496", 15}, {L"3200", -1}}},
        // Around the latest price, one tick a level, only inside both limits.
        {"empty book",
         "rb2506",
         {3500, 3503, 3498},
         {{L"3503", -1}, none, none, {L"3503", -1}, {L"3502", -1}, {L"3501", -1}, {L"3499", -1}, {L"3498", -1}, none,
          none, none, {L"3498", -1}}},
        // The ladder starts from the best bid, not from the latest price: the
        // click hands 3501 as painted (the latest price + 1 would be 3491).
        {"bids only",
         "rb2507",
         {3490, 3800, 3200, {{3500, 5}, {3499, 3}}},
         {{L"3800", -1}, {L"3505", -1}, {L"3504", -1}, {L"3503", -1}, {L"3502", -1}, {L"3501", -1}, {L"3500", 5},
          {L"3499", 3}, {L"3498", -1}, {L"3497", -1}, {L"3496", -1}, {L"3200", -1}}},
        // 0 with no volume is no level; 0 with a volume is a level at 0.
        {"price 0",
         "rb2508",
         {3500, 3800, -100, {{3500, 2, 0, 0}, {0, 4}}},
         {{L"3800", -1}, {L"3505", -1}, {L"3504", -1}, {L"3503", -1}, {L"3502", -1}, {L"3501", -1}, {L"3500", 2},
          {L"0", 4}, {L"-1", -1}, {L"-2", -1}, {L"-3", -1}, {L"-100", -1}}},
        // Bid at the upper limit and no asks: nothing above the limit is offered.
        {"limit-locked",
         "rb2509",
         {3600, 3600, 3000, {{3600, 999}}},
         {{L"3600", -1}, none, none, none, none, none, {L"3600", 999}, {L"3599", -1}, {L"3598", -1}, {L"3597", -1},
          {L"3596", -1}, {L"3000", -1}}},
        // No limits known: the upper shows "-" (and hands nothing), and an
        // absent lower limit hides every filled-in level.
        {"no limits",
         "rb2510",
         {3500, INVALID_VALUE, INVALID_VALUE, {{3500, 1, 3501, 1}}},
         {{L"-", -1}, none, none, none, none, {L"3501", 1}, {L"3500", 1}, none, none, none, none, {L"-", -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ordertest::publish(c.code, c.book));
        RecNotify notify;
        DlgFiveQuote box(nullptr, &notify);
        box.setRect(RECT{0, 0, box.getSize(0, 0).cx, 288});
        box.setSelItemKey(ordertest::codeItem(c.code));
        paint(box);
        const std::optional<FiveQuoteLadder> ladder = box.currentLadder();
        ASSERT_TRUE(ladder);
        for (int row = 1; row <= 12; ++row) {
            SCOPED_TRACE("row " + std::to_string(row));
            const RowWant& want = c.rows[row - 1];
            EXPECT_EQ(ladder->priceText(row, 0), want.price);
            EXPECT_EQ(ladder->row(row).hasVolume ? ladder->row(row).volume : -1, want.volume);
            notify.got.clear();
            box.onMouse(WndMsg::LButtonDown, priceCell(box, row), nullptr);
            if (want.price.empty() || want.price == L"-") {
                EXPECT_TRUE(notify.got.empty()) << "an empty cell hands nothing";
            } else {
                ASSERT_EQ(notify.got.size(), 1u);
                EXPECT_EQ(notify.got[0].row, row);
                EXPECT_EQ(std::to_wstring(static_cast<long long>(notify.got[0].price)), want.price);
            }
        }
    }
}

// Filled-in levels need a positive tick; a level with a volume but no price
// is a broken book: one record, and it counts as empty.
TEST_F(DlgFiveQuoteTest, BadTicksAndBrokenLevels) {
    const auto quote = ordertest::makeQuote("rb2511", {3500, 3800, 3200, {{3500, 1, 3501, 1}}});
    for (double tick : {0.0, -1.0, std::nan(""), INVALID_VALUE}) {
        SCOPED_TRACE(tick);
        const FiveQuoteLadder l = FiveQuoteLadder::build(*quote, tick);
        EXPECT_EQ(l.priceText(6, 0), L"3501");
        EXPECT_EQ(l.priceText(7, 0), L"3500");
        for (int row : {2, 5, 8, 11}) EXPECT_EQ(l.priceText(row, 0), L"") << row;
    }
    const auto broken = ordertest::makeQuote("rb2511", {3500, 3800, 3200, {{3500, 1, 3501, 1}, {3499, 1, INVALID_VALUE, 7}}});
    vxtest::AssertCounter asserts;
    const FiveQuoteLadder l = FiveQuoteLadder::build(*broken, 1);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(l.priceText(5, 0), L"3502");
    EXPECT_FALSE(l.row(5).hasVolume);
}

// Only the price cells of the twelve rows take the mouse: hover, hand cursor
// and clicks; leaving the box clears the highlight; a box without a quote
// reacts nowhere.
TEST_F(DlgFiveQuoteTest, OnlyPriceCellsOfTwelveRowsReact) {
    ASSERT_TRUE(ordertest::publish("rb2512", {3500, 3800, 3200, {{3500, 1, 3501, 1}}}));
    RecNotify notify;
    DlgFiveQuote box(nullptr, &notify);
    box.setRect(RECT{0, 0, box.getSize(0, 0).cx, 400});  // taller than twelve rows
    box.setSelItemKey(ordertest::codeItem("rb2512"));
    paint(box);
    const auto [left, right] = box.priceColumn();
    struct Case {
        const char* where;
        POINT pt;
        uint8_t row;
    } cases[] = {
        {"price cell of row 3", {left + 1, 2 * 24 + 1}, 3},
        {"last pixel of the column", {right - 1, 11 * 24 + 23}, 12},
        {"label column", {left - 1, 2 * 24 + 5}, 0},
        {"volume column", {right, 2 * 24 + 5}, 0},
        {"below the twelfth row", {left + 1, 12 * 24 + 1}, 0},
        {"far below", {left + 1, 2147483000}, 0},
        {"above the box", {left + 1, -5}, 0},
        {"far above", {left + 1, -2147483000}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(box.hitRow(c.pt), c.row);
        box.onMouse(WndMsg::MouseMove, c.pt, nullptr);
        EXPECT_EQ(box.hoveredRow(), c.row);
        EXPECT_EQ(box.getCursor(c.pt) != nullptr, c.row != 0);
        notify.got.clear();
        box.onMouse(WndMsg::LButtonDown, c.pt, nullptr);
        EXPECT_EQ(notify.got.size(), c.row != 0 ? 1u : 0u) << "every row of this book has a price";
    }
    box.onMouse(WndMsg::MouseMove, {left + 1, 30}, nullptr);
    EXPECT_EQ(box.hoveredRow(), 2);
    box.onMouse(WndMsg::MouseLeave, {0, 0}, nullptr);
    EXPECT_EQ(box.hoveredRow(), 0);

    DlgFiveQuote noQuote(nullptr, &notify);
    noQuote.setRect(RECT{0, 0, 200, 288});
    noQuote.setSelItemKey(ordertest::codeItem("rb2604"));  // no snapshot published
    EXPECT_EQ(noQuote.hitRow({left + 1, 30}), 0);
    EXPECT_FALSE(noQuote.currentLadder());
    SelItemKey unknown;
    noQuote.setSelItemKey(unknown);
    EXPECT_EQ(noQuote.hitRow({left + 1, 30}), 0);
}

// A click hands the price the trader saw: a quote that came after the last
// paint changes nothing until it is painted; a paint clipped to one row
// changes that row only; another instrument has nothing to click until it
// is painted; before any paint nothing is handed over.
TEST_F(DlgFiveQuoteTest, AClickHandsThePricePaintedNotALaterQuote) {
    ASSERT_TRUE(ordertest::publish("cu2508", {3500, 3800, 3200, {{3500, 1, 3501, 1}}}));
    ASSERT_TRUE(ordertest::publish("cu2509", {3600, 3800, 3200, {{3600, 1, 3601, 1}}}));
    RecNotify notify;
    DlgFiveQuote box(nullptr, &notify);
    box.setRect(RECT{0, 0, box.getSize(0, 0).cx, 288});
    box.setSelItemKey(ordertest::codeItem("cu2508"));
    EXPECT_EQ(clicked(box, notify, 6), std::nullopt) << "nothing painted yet";
    paint(box);
    EXPECT_EQ(clicked(box, notify, 6), 3501);

    // The book moves after the paint: the rows still show 3501 over 3500.
    ASSERT_TRUE(ordertest::publish("cu2508", {3510, 3800, 3200, {{3510, 1, 3511, 1}}}));
    ASSERT_TRUE(box.currentLadder());
    ASSERT_EQ(box.currentLadder()->clickPrice(6), 3511);
    EXPECT_EQ(clicked(box, notify, 6), 3501);
    EXPECT_EQ(clicked(box, notify, 7), 3500);

    // Only the best ask's row repainted (another window left it).
    const int32_t h = DlgFiveQuoteBase::kRowHeight;
    paint(box, RECT{0, 5 * h, box.getRect().right, 6 * h});
    EXPECT_EQ(clicked(box, notify, 6), 3511);
    EXPECT_EQ(clicked(box, notify, 7), 3500) << "the best bid's row was not painted again";
    paint(box);
    EXPECT_EQ(clicked(box, notify, 7), 3510);

    box.setSelItemKey(ordertest::codeItem("cu2509"));
    EXPECT_EQ(clicked(box, notify, 6), std::nullopt) << "cu2509 not painted yet";
    paint(box);
    EXPECT_EQ(clicked(box, notify, 6), 3601);
}

class DlgFiveQuotePictureTest : public DlgFiveQuoteTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(DlgFiveQuotePictureTest, FullBookWithHoverMatchesTheReference) {
    const uint32_t dpi = GetParam();
    useDpi(dpi);
    ASSERT_TRUE(MainThemes::getInstance().upperLimitImage);
    ASSERT_TRUE(ordertest::publish("rb2601", {3502, 3800, 3200, {{3500, 11, 3501, 10}, {3499, 12, 3502, 20},
                                                                  {3498, 13}, {3497, 14, 3504, 40}}}));
    RecNotify notify;
    VXUIBase root;
    VXWnd wnd(L"five", 0u, &root);
    auto* box = root.addNewChild<DlgFiveQuote>(nullptr, &notify);
    // Sized once the window knows its DPI.
    wnd.show(nullptr, RECT{100, 100, 500, 600}, 0);
    ASSERT_NE(wnd.getHWND(), nullptr);
    const SIZE size = box->getSize(0, 0);
    root.setRect({0, 0, 400, 500});
    box->setRect({0, 0, size.cx, size.cy});
    box->setSelItemKey(ordertest::codeItem("rb2601"));
    const auto [left, right] = box->priceColumn();
    const int32_t rowH = static_cast<int32_t>(24 * dpi / 96);
    box->onMouse(WndMsg::MouseMove, {left + 2, 4 * rowH + rowH / 2}, nullptr);
    ASSERT_EQ(box->hoveredRow(), 5);
    root.repaint();
    hp->dispatchPending();
    EXPECT_TRUE(vxtest::matchesGolden(hp->surface(wnd.getHWND()), "five-quote-" + std::to_string(dpi), 8));
    wnd.destroyWnd();
    hp->dispatchPending();
}

INSTANTIATE_TEST_SUITE_P(Dpi, DlgFiveQuotePictureTest, ::testing::Values(96u, 144u),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
