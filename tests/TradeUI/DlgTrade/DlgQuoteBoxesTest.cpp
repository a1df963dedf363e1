// The spread and month-roll quote boxes headless: which legs the spread box
// shows, what the month-roll box holds and watches, the leg buttons' kinds
// and volumes, and pictures of both boxes at 96 and 144 DPI
// (VX_UPDATE_GOLDEN=1 rewrites them).

#include <string>
#include <vector>

#include "Halvane/Controls/Themes.h"
#include "TradeUI/DlgTrade/DlgArbQuote.h"
#include "TradeUI/DlgTrade/DlgQuote2Code2Price.h"
#include "VXCtrl/VXWnd.h"
#include "tests/TradeUI/DlgTrade/QuoteBoxFixture.h"
#include "tests/VXCtrl/GoldenImage.h"
#include "tests/VXCtrl/UITestSupport.h"
#include "tests/support/OrderBookFixtures.h"
#include "tests/support/SpreadPositionFixtures.h"

namespace {

using DlgQuoteBoxesTest = ordertest::QuoteBoxFixture;

// An exchange combination shows its two legs; a plain instrument shows none,
// and a selection without a spread position shows no leg button.
TEST_F(DlgQuoteBoxesTest, SpreadBoxShowsTheLegsOfACombination) {
    DlgArbQuote box(nullptr, nullptr);
    box.setRect({0, 0, 300, 312});
    struct Case {
        const char* code;
        std::vector<const char*> legs;
    } cases[] = {
        {"SP m2505&m2506", {"m2505", "m2506"}},
        {"SPD SR505&SR506", {"SR505", "SR506"}},
        {"m2505", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        box.setSelItemKey(c.code[0] ? ordertest::codeItem(c.code) : SelItemKey());
        std::vector<CodeKey> want;
        for (const char* l : c.legs) want.push_back(ordertest::tradeKey(l));
        EXPECT_EQ(box.legKeys(), want);
        EXPECT_TRUE(box.getLegMissMore().empty());
        for (int i = 0; i < 2 * DlgArbQuote::kMaxLegs; ++i) EXPECT_TRUE(box.button(i).isHidden()) << i;
    }
}

// A leg order below one lot is never sent (a negative missing volume), and a
// button that sent waits for the next recompute.
TEST_F(DlgQuoteBoxesTest, LegButtonRefusesVolumesBelowOneLot) {
    DlgArbQuote box(nullptr, nullptr);
    DlgArbQuote::Button& b = box.button(1);
    b.kind = 1;
    b.code = ordertest::tradeKey("m2506");
    for (int32_t volume : {0, -1}) {
        b.volume = volume;
        EXPECT_FALSE(b.sendLegOrder()) << volume;
        EXPECT_FALSE(b.isDisabled()) << "nothing was sent";
    }
    wchar_t buf[16];
    EXPECT_STREQ(b.getText(buf, 16), L"缺腿补仓");
    b.kind = 0;
    EXPECT_STREQ(b.getText(buf, 16), L"多腿平仓");
}

TEST_F(DlgQuoteBoxesTest, MonthRollBoxHoldsTheTradeKeyAndWatchesTheRollTo) {
    DlgQuote2Code2Price box(nullptr, nullptr);
    box.setSelItemKey(ordertest::codeItem("rb2505"));
    EXPECT_EQ(box.heldCode(), ordertest::tradeKey("rb2505"));
    EXPECT_TRUE(box.getRegKeys().empty()) << "the frame watches the held instrument";
    box.setRollToCode(ordertest::tradeKey("rb2510"));
    EXPECT_EQ(box.getRegKeys(), (CodeKeySet{ordertest::tradeKey("rb2510")}));
    box.setRollToCode(CodeKey());
    EXPECT_TRUE(box.getRegKeys().empty());
}

class QuoteBoxPictureTest : public DlgQuoteBoxesTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    // The books of the spread legs m2601 (both sides) and m2602 (no ask).
    static bool publishLegBooks() {
        return ordertest::publish("m2601", {2980, 3100, 2800, {{2979, 12, 2981, 30}}}) &&
               ordertest::publish("m2602", {3010, 3150, 2850, {{3009, 5, 0, 0}}});
    }
};

TEST_P(QuoteBoxPictureTest, SpreadAndMonthRollBoxesMatchTheReference) {
    const uint32_t dpi = GetParam();
    useDpi(dpi);
    ASSERT_TRUE(publishLegBooks());
    ASSERT_TRUE(ordertest::publish("rb2602", {3420, 3700, 3100, {{3419, 8, 3421, 9}}}));
    VXUIBase root;
    VXWnd wnd(L"boxes", 0u, &root);
    auto* spread = root.addNewChild<DlgArbQuote>(nullptr, nullptr);
    auto* roll = root.addNewChild<DlgQuote2Code2Price>(nullptr, nullptr);
    // Sized once the window knows its DPI.
    wnd.show(nullptr, RECT{100, 100, 800, 600}, 0);
    ASSERT_NE(wnd.getHWND(), nullptr);
    const SIZE a = spread->getSize(0, 0), b = roll->getSize(0, 0);
    root.setRect({0, 0, 700, 500});
    spread->setRect({0, 0, a.cx, a.cy});
    roll->setRect({a.cx, 0, a.cx + b.cx, b.cy});
    spread->setSelItemKey(ordertest::codeItem("SP m2601&m2602"));
    roll->setSelItemKey(ordertest::codeItem("rb2602"));
    roll->setRollToCode(ordertest::tradeKey("rb2603"));  // no quote yet: "-"
    root.repaint();
    hp->dispatchPending();
    EXPECT_TRUE(vxtest::matchesGolden(hp->surface(wnd.getHWND()), "quote-boxes-" + std::to_string(dpi), 8));
    wnd.destroyWnd();
    hp->dispatchPending();
}

// A long 1:2 spread position holding one lot of each leg: "多腿平仓" on A's
// bid row and B's ask row, "缺腿补仓" on B's bid row.
TEST_P(QuoteBoxPictureTest, SpreadBoxWithBothLegButtonsMatchesTheReference) {
    const uint32_t dpi = GetParam();
    useDpi(dpi);
    ASSERT_TRUE(publishLegBooks());
    ordertest::SpreadPosition pos({"m2601", 1, 1}, {"m2602", 2, 1}, '0');
    ASSERT_TRUE(pos.position);
    VXUIBase root;
    VXWnd wnd(L"legs", 0u, &root);
    auto* spread = root.addNewChild<DlgArbQuote>(nullptr, nullptr);
    wnd.show(nullptr, RECT{100, 100, 600, 600}, 0);
    ASSERT_NE(wnd.getHWND(), nullptr);
    const SIZE size = spread->getSize(0, 0);
    root.setRect({0, 0, size.cx, size.cy});
    spread->setRect({0, 0, size.cx, size.cy});
    spread->setSelItemKey(pos.item());
    int shown = 0;
    for (int i = 0; i < 2 * DlgArbQuote::kMaxLegs; ++i) shown += !spread->button(i).isHidden();
    ASSERT_EQ(shown, 3);
    root.repaint();
    hp->dispatchPending();
    EXPECT_TRUE(vxtest::matchesGolden(hp->surface(wnd.getHWND()), "spread-legs-" + std::to_string(dpi), 8));
    wnd.destroyWnd();
    hp->dispatchPending();
}

INSTANTIATE_TEST_SUITE_P(Dpi, QuoteBoxPictureTest, ::testing::Values(96u, 144u),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace

namespace {

// The leg buttons of a held spread position: which button shows, its kind and
// its volume (0: hidden), for a long and a short 1:2 position holding one lot
// of each leg. No complete unit is held, so each leg can also be closed; the
// missing lot of B is opened on the side B is held on, and only there.
TEST_F(DlgQuoteBoxesTest, LegButtonsFollowTheHeldPosition) {
    struct Case {
        const char* what;
        char direction;
        int32_t volumes[4];  // buttons 0 to 3: A ask, A bid, B ask, B bid
        uint8_t kinds[4];
    } cases[] = {
        {"long: B misses a lot, sold on its bid row", '0', {0, 1, 1, 1}, {0, 0, 0, 1}},
        {"short: the sides flip", '1', {1, 0, 1, 1}, {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ordertest::SpreadPosition pos({"m2505", 1, 1}, {"m2506", 2, 1}, c.direction);
        ASSERT_TRUE(pos.position);
        DlgArbQuote box(nullptr, nullptr);
        box.setRect({0, 0, 300, 312});
        box.setSelItemKey(pos.item());
        const std::vector<LegMissInfo> legs = box.getLegMissMore();
        ASSERT_EQ(legs.size(), 2u);
        EXPECT_EQ(legs[1].missVolume, 1);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(box.button(i).isHidden(), c.volumes[i] == 0);
            if (c.volumes[i] == 0) continue;
            EXPECT_EQ(box.button(i).volume, c.volumes[i]);
            EXPECT_EQ(box.button(i).kind, c.kinds[i]);
        }
        for (int i = 4; i < 8; ++i) EXPECT_TRUE(box.button(i).isHidden());
        int opens = 0;
        for (int i = 0; i < 8; ++i) opens += !box.button(i).isHidden() && box.button(i).kind == 1;
        EXPECT_EQ(opens, 1) << "缺腿补仓 only on leg B";
    }
}

// The position goes (closed elsewhere, its detail dropped) while shown: the
// recompute of its event hides every leg button, and nothing is left to send.
TEST_F(DlgQuoteBoxesTest, AVanishedPositionHidesEveryLegButton) {
    ordertest::SpreadPosition pos({"m2505", 1, 1}, {"m2506", 2, 1}, '0');
    DlgArbQuote box(nullptr, nullptr);
    box.setRect({0, 0, 300, 312});
    box.setSelItemKey(pos.item());
    ASSERT_FALSE(box.button(3).isHidden());
    pos.remove();
    box.onUserWndMsg(kMsgSpreadPositionsChanged, nullptr);
    EXPECT_TRUE(box.getLegMissMore().empty());
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(box.button(i).isHidden()) << i;
}

// A second click before the position is recomputed must not send the leg
// again: the button stays disabled until 1041, 1051 or 1057 recomputes it,
// and then comes back only because no leg order started (its account is
// gone); a working one keeps it off (the simulated broker's test).
TEST_F(DlgQuoteBoxesTest, ASentLegWaitsForTheNextRecompute) {
    ordertest::SpreadPosition pos({"m2505", 1, 1}, {"m2506", 2, 1}, '0');
    DlgArbQuote box(nullptr, nullptr);
    box.setRect({0, 0, 300, 312});
    box.setSelItemKey(pos.item());
    DlgArbQuote::Button& b = box.button(3);
    ASSERT_FALSE(b.isHidden());
    pos.accB.reset();
    AccountMgr::getInstance().clear();  // the leg's account is gone: nothing is sent
    box.onButtonClicked(&b);
    EXPECT_TRUE(b.isDisabled());
    for (uint32_t id : {1041u, 1051u, 1057u}) {
        SCOPED_TRACE(id);
        box.onUserWndMsg(id, nullptr);
        EXPECT_FALSE(b.isDisabled());
        box.onButtonClicked(&b);
        EXPECT_TRUE(b.isDisabled());
    }
}

}  // namespace
