// The spread order panel headless: the leg list's rows, choosers and name tip,
// the priority buttons against the spread's legs, the fields against text
// beyond 32 bits, a spread deleted while selected, and the spread price of
// each price kind.

#include <limits>
#include <string>

#include "SpreadPanelFixture.h"
#include "VXCtrl/VXWnd.h"
#include "VXCtrl/WndMsg.h"
#include "VXQuotation/QuoteData.h"

namespace spreadpanel {
namespace {

constexpr double kNone = std::numeric_limits<double>::max();

class SpreadPanelTest : public SpreadPanelFixture {};

// Rows come from the spread, or from a selected spread position: its own hedge
// flags, '1' for an empty list and for a leg beyond a shorter one.
TEST_F(SpreadPanelTest, LegRowsFollowTheSpreadOrThePosition) {
    struct Case {
        const char* name;
        bool fourLegs;
        int32_t kind;
        HedgeTypes hedges;
        std::string flags;  // the rows' hedge flags
    };
    const Case cases[] = {
        {"two legs", false, SelItemKey::KindCode, {}, "11"},
        {"four legs", true, SelItemKey::KindCode, {}, "1111"},
        {"position, empty hedge list", false, SelItemKey::KindArbPos, {}, "11"},
        {"position, hedge list of one", false, SelItemKey::KindArbPos, {HedgeType::Hedge}, "31"},
        {"position, hedge list of two", false, SelItemKey::KindArbPos, {HedgeType::Hedge, HedgeType::Arbitrage}, "32"},
    };
    DlgLegInfos list(nullptr, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelItemKey item = itemOf(c.fourLegs ? *four : *two);
        item.kind = c.kind;
        item.hedges = c.hedges;
        list.fill(item);
        ASSERT_EQ(list.getRowCount(), static_cast<int32_t>(c.flags.size()));
        std::string flags;
        for (const DlgLegInfos::Row& row : list.rows()) {
            flags += row.hedgeFlag;
            EXPECT_EQ(row.condition, 1);
            if (c.kind == SelItemKey::KindCode) EXPECT_EQ(row.account.getAccountID(), static_cast<int32_t>(account->getID()));
        }
        EXPECT_EQ(flags, c.flags);
    }
    EXPECT_EQ(list.legText(1), L"B腿 m2501(豆粕2501)");
    list.fill(SelItemKey());
    EXPECT_EQ(list.getRowCount(), 0) << "no spread, no rows";
}

// Three rows show; the fourth leg is reached by scrolling.
TEST_F(SpreadPanelTest, AFourthLegScrollsIntoView) {
    open(*four);
    DlgLegInfos& list = form().legList();
    ASSERT_EQ(list.getRowCount(), 4);
    EXPECT_EQ(list.getRect().bottom - list.getRect().top, 3 * DlgLegInfos::kRowHeight + 2);
    EXPECT_FALSE(list.isRowVisible(3));
    list.visibleRow(3);
    EXPECT_TRUE(list.isRowVisible(3));
}

// The account already in the row changes nothing; another account is stored
// and the order buttons are set again. A row past the chooser's list is no choice.
TEST_F(SpreadPanelTest, OnlyAnotherAccountRefreshesTheCloseButtons) {
    auto other = std::make_shared<Account>(AccountMgr::newAccID(), "u9", L"", "pw");
    AccountMgr::getInstance().addAcc(other, nullptr);
    open(*two);
    DlgLegInfos& list = form().legList();
    auto& chooser = list.accountChooser().list();
    list.pressCell(1, 1);
    int before = form().enables;
    list.onListViewRowClicked(&chooser, 0, {});
    EXPECT_EQ(form().enables, before) << "the same account";
    EXPECT_EQ(list.rows()[1].account.getAccountID(), static_cast<int32_t>(account->getID()));

    list.onListViewRowClicked(&chooser, 1, {});
    EXPECT_EQ(form().enables, before + 1);
    EXPECT_EQ(list.rows()[1].account.getAccountID(), static_cast<int32_t>(other->getID()));

    before = form().enables;
    list.onListViewRowClicked(&chooser, 7, {});
    list.onListViewRowClicked(&list.hedgeChooser().list(), 7, {});
    EXPECT_EQ(form().enables, before);
    EXPECT_EQ(list.rows()[1].account.getAccountID(), static_cast<int32_t>(other->getID()));
    EXPECT_EQ(list.rows()[1].hedgeFlag, '1') << "no hedge flag 0 from a row past the list";

    list.pressCell(0, 2);
    list.onListViewRowClicked(&list.hedgeChooser().list(), 1, {});
    EXPECT_EQ(list.rows()[0].hedgeFlag, '3');
    EXPECT_EQ(form().enables, before + 1);
    list.pressCell(0, 3);
    list.onListViewRowClicked(&list.conditionChooser().list(), 1, {});
    EXPECT_NE(list.rows()[0].condition, 1);
    EXPECT_EQ(form().enables, before + 1) << "a condition does not change what may be closed";
}

// A leg text wider than its cell shows whole in a tip over the cell, which
// closes when the mouse leaves it; a text that fits shows none.
TEST_F(SpreadPanelTest, ALongLegNameShowsATipUntilTheMouseLeaves) {
    open(*two);
    VXWnd wnd(L"spread", 0u, frame.get());
    wnd.show(nullptr, RECT{100, 100, 1000, 480}, 0);
    ASSERT_NE(wnd.getHWND(), nullptr);
    frame->setRect({0, 0, 900, 380});
    hp->dispatchPending();
    DlgLegInfos& list = form().legList();
    DlgLegInfos::NameToolTip& tip = list.nameTip();

    list.hoverCell(1, 0);
    EXPECT_FALSE(tip.isTipShown()) << to_utf8String(list.legText(1)) << " fits";
    list.hoverCell(0, 0);
    ASSERT_TRUE(tip.isTipShown());
    EXPECT_EQ(tip.text(), list.legText(0));
    tip.onMouse(WndMsg::MouseLeave, {}, nullptr);
    EXPECT_FALSE(tip.isTipShown());
    wnd.destroyWnd();
    hp->dispatchPending();
}

// A spread of fewer legs hides their priorities, and a checked hidden one
// gives way to "同时委托", so the engine never starts with a missing leg.
TEST_F(SpreadPanelTest, AHiddenLegPriorityFallsBackToAllTogether) {
    open(*four);
    LegPriorityBtns& prio = form().priorityButtons();
    EXPECT_FALSE(prio.button(4).isHidden());
    prio.setPriority(4);
    frame->setSelItemKey(itemOf(*two));
    EXPECT_TRUE(prio.button(3).isHidden());
    EXPECT_TRUE(prio.button(4).isHidden());
    EXPECT_EQ(prio.getPriority(), 0);
    prio.setPriority(2);
    frame->setSelItemKey(itemOf(*four));
    EXPECT_EQ(prio.getPriority(), 2) << "a leg the spread has keeps its priority";
}

// Volume and range are read as 32-bit integers: text beyond, negative or not a
// number is no value (the field shows its last valid one again); an empty
// range is 0, an empty volume none.
TEST_F(SpreadPanelTest, FieldsReadOnlyWhole32BitNumbers) {
    open(*two);
    struct Case {
        const wchar_t* text;
        int32_t volume, ticks;
    };
    const Case cases[] = {
        {L"7", 7, 7},          {L"2147483647", 2147483647, 2147483647},
        {L"2147483648", 0, 4}, {L"-3", 0, 4},
        {L"abc", 0, 4},        {L"", 0, 0},
    };
    const auto setInt = [](RecordingArbForm::IntSpin& spin, int32_t v) {
        spin.edit().setLastValid(v);
        spin.edit().setValueText(v);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(to_utf8String(c.text));
        setInt(form().volumeEdit(), 5);
        form().volumeEdit().edit().setText(c.text);
        EXPECT_EQ(form().readVolume(), c.volume);
        if (c.volume == 0) EXPECT_EQ(form().volumeEdit().edit().getText(), L"5");
        setInt(form().rangeEdit(), 4);
        form().rangeEdit().edit().setText(c.text);
        EXPECT_EQ(form().readRangeTicks(), c.ticks);
    }
    // What is no volume is sent as none: the gate refuses it.
    form().volumeEdit().edit().setText(L"99999999999");
    answerBoxes({L"确定"});
    EXPECT_FALSE(form().startOrder('0', '0'));
    EXPECT_TRUE(form().started.empty());
}

// A spread deleted while selected: the buttons go off with message 4103 and
// an order names the missing selection.
TEST_F(SpreadPanelTest, ADeletedSpreadCannotBeOrdered) {
    open(*two);
    infos().delArbCodes({two->getCodeKey()});
    frame->onUserWndMsg(kMsgSpreadCodeChanged, nullptr);
    EXPECT_TRUE(form().buyOpenButton().isDisabled());
    answerBoxes({L"确定"});
    EXPECT_FALSE(form().startOrder('0', '0'));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, L"请选择套利");
    EXPECT_TRUE(form().started.empty());
}

// Each price kind on each side of a spread quote, a side without a price,
// no quote at all and a kind the list does not offer.
TEST(SpreadPrice, EachKindReadsItsSideOfTheQuote) {
    QuoteData q(QS_CTP_MD);
    q.askBid[0] = {3, 4, -2.5, 1.5};  // bid volume, ask volume, bid, ask
    q.lastPrice = 0.5;
    q.upperLimitPrice = 30;
    q.lowerLimitPrice = -30;
    QuoteData empty(QS_CTP_MD);
    empty.askBid[0] = {0, 0, 0, 0};
    QuoteData zeroWithVolume(QS_CTP_MD);
    zeroWithVolume.askBid[0] = {2, 2, 0, 0};
    struct Case {
        uint8_t kind;
        char direction;
        const QuoteData* quote;
        double price;
    };
    const Case cases[] = {
        {2, '0', &q, 1.5},   {2, '1', &q, -2.5},  {4, '0', &q, -2.5},  {4, '1', &q, 1.5},
        {5, '0', &q, 0.5},   {9, '0', &q, 30},    {9, '1', &q, -30},   {1, '0', &q, 0},
        {2, '0', &empty, kNone}, {2, '1', &zeroWithVolume, 0},         {2, '0', nullptr, kNone},
        {8, '0', &q, kNone}, {3, '0', &q, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << c.direction);
        EXPECT_EQ(spreadPriceOf(c.kind, c.direction, c.quote), c.price);
    }
}

TEST(SpreadPrice, OverPriceMovesAgainstTheTraderAndLegLettersStopAtZ) {
    double price = 10;
    EXPECT_TRUE(adjustOverPrice(price, 3, 0.5, '0'));
    EXPECT_EQ(price, 11.5);
    EXPECT_TRUE(adjustOverPrice(price, 3, 0.5, '1'));
    EXPECT_EQ(price, 10);
    EXPECT_FALSE(adjustOverPrice(price, 3, 0.5, 'x'));
    EXPECT_EQ(price, 10);
    EXPECT_EQ(toLegSymA(0), 'A');
    EXPECT_EQ(toLegSymA(25), 'Z');
    EXPECT_EQ(toLegSymA(26), 0);
}

}  // namespace
}  // namespace spreadpanel
