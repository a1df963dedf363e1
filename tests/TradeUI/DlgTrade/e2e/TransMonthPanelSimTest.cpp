// The month-roll panel against the simulated broker: u1 holds 10 lots of
// m2409, one m2409 call and 10 lots of rb2410 from yesterday; the broker
// lists rb2411, the next month, after rb2410. The panel picks the position from
// the account's list and the month from the variety, builds the roll order
// ("!B old&new", or the exchange combination) with its roll rule, passes its
// two legs through the order gate (the confirmation always shown) and starts
// it; the broker then closes the old month and opens the new one. The hub's
// deliveries are handed to the frame by the test.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "tests/TradeUI/DlgTrade/e2e/TransMonthSimFixture.h"

namespace vxtest {
namespace {

constexpr const char* kCombo = "SP m2409&m2501";

class TransMonthPanelSimTest : public TransMonthSimFixture {};

// Way 直接移仓 on a long position, on DCE and on SHFE: sell 10 of "!B
// old&new" to close, price type 11 without a price, the roll rule with the
// panel's choices; logged as 3358; the broker closes the old month and
// opens the new, after which the panel has no position left to roll.
TEST_F(TransMonthPanelSimTest, ADirectRollClosesTheOldMonthAndOpensTheNew) {
    DlgSubTradeTransMonth& sub = open();
    auto& a = account;
    const struct {
        const char* old;
        const char* dest;
        const wchar_t* spread;  // the old month's bid less the new month's ask
    } cases[] = {{"m2409", "m2501", L"实时价差 50"}, {"rb2410", "rb2411", L"实时价差 48"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.old);
        chooseRoll(sub, c.old);
        EXPECT_EQ(destText(sub), to_wideFromUtf8(c.dest));
        EXPECT_EQ(frame->quoteBox().rollToCode(), key(c.dest));
        EXPECT_EQ(sub.transAvailableLabel().getText(), L"可移≤10");
        EXPECT_EQ(sub.positionGroup().pos.currentText(), L"持仓=10");
        EXPECT_EQ(sub.closableLabel().currentText(), L"可平≤10");
        EXPECT_EQ(sub.diffPriceLabel().currentText(), c.spread);

        InsertOrderInfoEx order;
        ASSERT_EQ(sub.validate(order), nullptr);
        EXPECT_EQ(std::string(order.code.asTradeCodeKey()->text()), std::string("!B ") + c.old + "&" + c.dest);
        EXPECT_EQ(order.direction, '1');
        EXPECT_EQ(order.offsetFlag, '1');
        EXPECT_EQ(order.volume, 10);
        EXPECT_EQ(order.priceType, PriceType::PriceTypeEnd);
        EXPECT_FALSE(isValidNumber(order.price));
        EXPECT_TRUE(order.swapOrder);
        const auto rule = order.rules.getTransMonthRule();
        ASSERT_TRUE(rule);
        EXPECT_EQ(rule->moveMode, TransMonthRule::kDirect);
        EXPECT_EQ(rule->orderMode, TransMonthRule::kSameTime);
        EXPECT_EQ(rule->priceType, 2);
        EXPECT_EQ(rule->account, a->getID());
        EXPECT_EQ(rule->hedgeFlag, '1');

        const size_t logged = recordsOfType(*a, 3358).size();
        boxes->seen.clear();
        boxes->answer({L"确定"});
        sub.onButtonClicked(&sub.orderButton());
        ASSERT_EQ(boxes->seen.size(), 1u);
        EXPECT_EQ(boxes->seen[0].title, L"下单确认：移仓换月");
        EXPECT_EQ(boxes->seen[0].text, L"合约 " + to_wideFromUtf8(c.old) + L" 价格：对手价 卖 平仓 10手 可用 10手 投机\n合约 " +
                                           to_wideFromUtf8(c.dest) + L" 价格：对手价 买 开仓 10手 投机|?请确认是否继续下单？");
        ASSERT_TRUE(eventually([&] { return longOf(*a, c.dest) == 10 && longOf(*a, c.old) == 0; }, ms(20000)));
        EXPECT_EQ(sent(c.old, '1'), (std::vector<int>{10}));
        EXPECT_EQ(sent(c.dest, '0'), (std::vector<int>{10}));
        EXPECT_GT(recordsOfType(*a, 3358).size(), logged);

        // The position is gone now: the panel shows zeros and a second click
        // sends nothing.
        frame->onUserWndMsg(kMsgPositionsQueried, nullptr);
        EXPECT_EQ(sub.positionGroup().pos.currentText(), L"持仓=0");
        EXPECT_EQ(sub.transAvailableLabel().getText(), L"可移≤0");
        InsertOrderInfoEx again;
        EXPECT_STREQ(sub.validate(again), L"请选择持仓");
    }
}

// Way 价差移仓 sends a limit order at the typed spread; 50 is there at once.
TEST_F(TransMonthPanelSimTest, ASpreadRollSendsTheSpreadAsALimit) {
    DlgSubTradeTransMonth& sub = open();
    ASSERT_TRUE(choosePosition(sub, "m2409"));
    sub.setWay(TransMonthRule::kSpread);
    ASSERT_EQ(sub.getWay(), TransMonthRule::kSpread);
    EXPECT_FALSE(sub.spreadEdit().isDisabled());
    sub.destGroup().code.selectRow(0);
    sub.spreadEdit().edit().setText(L"50");
    sub.volumeEdit().edit().setText(L"6");
    InsertOrderInfoEx order;
    ASSERT_EQ(sub.validate(order), nullptr);
    EXPECT_EQ(order.priceType, PriceType::Limit);
    EXPECT_EQ(order.price, 50);
    EXPECT_EQ(order.volume, 6);
    EXPECT_EQ(order.rules.getTransMonthRule()->moveMode, TransMonthRule::kSpread);

    boxes->answer({L"确定"});
    ASSERT_TRUE(sub.sendOrder());
    ASSERT_EQ(boxes->seen.size(), 1u);
    EXPECT_NE(boxes->seen[0].text.find(L"\n委托价差 50.00|"), std::wstring::npos) << to_utf8String(boxes->seen[0].text);
    ASSERT_TRUE(eventually([&] { return sent("m2501", '0') == std::vector<int>{6}; }, ms(20000)));
    EXPECT_EQ(sent("m2409", '1'), (std::vector<int>{6}));
}

// Way 交易所移仓 lists the combination, shows its second leg, and sends one
// swap order on it that closes the first leg.
TEST_F(TransMonthPanelSimTest, AnExchangeRollSendsTheCombination) {
    front.broker().setBook(kCombo, {{60, 20}}, {{70, 20}}, 500, -500);
    DlgSubTradeTransMonth& sub = open();
    auto& a = account;
    ASSERT_TRUE(choosePosition(sub, "m2409"));
    sub.setWay(TransMonthRule::kExchange);
    ASSERT_EQ(sub.getWay(), TransMonthRule::kExchange);
    EXPECT_EQ(sub.orderTypeCombo().getValue(), TransMonthRule::kSameTime);
    EXPECT_TRUE(sub.orderTypeCombo().isDisabled());
    for (VXUIBase* v : {static_cast<VXUIBase*>(&sub.priceTypeCombo()), static_cast<VXUIBase*>(&sub.priceTypeTitle()),
                        static_cast<VXUIBase*>(&sub.destGroup().account),
                        static_cast<VXUIBase*>(&sub.destGroup().condition),
                        static_cast<VXUIBase*>(&sub.destGroup().hedge)})
        EXPECT_TRUE(v->isHidden());
    ASSERT_EQ(sub.destGroup().code.dropList().getRowCount(), 1);
    sub.destGroup().code.selectRow(0);
    EXPECT_EQ(destText(sub), L"m2501") << "the combination shows its second leg";
    sub.spreadEdit().edit().setText(L"60");
    InsertOrderInfoEx order;
    ASSERT_EQ(sub.validate(order), nullptr);
    EXPECT_EQ(std::string(order.code.asTradeCodeKey()->text()), kCombo);
    EXPECT_EQ(order.offsetFlag, '1');
    EXPECT_EQ(order.priceType, PriceType::Limit);
    EXPECT_EQ(order.price, 60);

    boxes->answer({L"确定"});
    ASSERT_TRUE(sub.sendOrder());
    ASSERT_EQ(boxes->seen.size(), 1u);
    EXPECT_EQ(boxes->seen[0].title, L"下单确认：移仓换月");
    ASSERT_TRUE(eventually([&] { return front.broker().orders().size() == 1; }, ms(20000)));
    EXPECT_STREQ(front.broker().orders().front().InstrumentID, kCombo);
    EXPECT_TRUE(front.broker().orders().front().IsSwapOrder);
    EXPECT_TRUE(eventually([&] { return longOf(*a, "m2501") == 10; }, ms(20000)));
}

// The chosen combination drops out of the day's instrument list: the row
// still shows its second leg, but 下单 says "没有找到套利合约" and sends nothing.
TEST_F(TransMonthPanelSimTest, AVanishedCombinationIsNotSent) {
    front.broker().setBook(kCombo, {{60, 20}}, {{70, 20}}, 500, -500);
    DlgSubTradeTransMonth& sub = open();
    ASSERT_TRUE(choosePosition(sub, "m2409"));
    sub.setWay(TransMonthRule::kExchange);
    sub.destGroup().code.selectRow(0);
    sub.spreadEdit().edit().setText(L"60");
    InsertOrderInfoEx order;
    ASSERT_EQ(sub.validate(order), nullptr);

    listWithout(kCombo);
    EXPECT_EQ(destText(sub), L"m2501");
    boxes->answer({L"确定"});
    sub.onButtonClicked(&sub.orderButton());
    ASSERT_EQ(boxes->seen.size(), 1u);
    EXPECT_EQ(boxes->seen[0].text, L"没有找到套利合约");
    EXPECT_TRUE(front.broker().orders().empty());
}

// The new month, chosen in way 直接移仓 or 价差移仓, expires, leaves the
// catalogue or drops out of the day's list (its key keeps the old record)
// before 下单: the panel says so and sends nothing; back as it was, the same
// roll passes again.
TEST_F(TransMonthPanelSimTest, AVanishedNewMonthIsNotSent) {
    DlgSubTradeTransMonth& sub = open();
    const CodeKey dest = key("m2501");
    std::unique_ptr<RelinkedRecord> relinked;
    const struct {
        const char* name;
        std::function<void()> vanish;
        std::function<void()> restore;
    } kinds[] = {
        {"expired", [&] { relinked = std::make_unique<RelinkedRecord>(dest, RelinkedRecord::expiredOn(dest, 20000101)); },
         [&] { relinked.reset(); }},
        {"gone from the catalogue", [&] { relinked = std::make_unique<RelinkedRecord>(dest, RelinkedRecord::gone()); },
         [&] { relinked.reset(); }},
        {"not in the day's list", [] { listWithout("m2501"); }, [] { listWithout(""); }},
    };
    for (const uint8_t way : {TransMonthRule::kDirect, TransMonthRule::kSpread})
        for (const auto& kind : kinds) {
            SCOPED_TRACE(testing::Message() << "way " << int(way) << ", " << kind.name);
            ASSERT_TRUE(choosePosition(sub, "m2409"));
            sub.setWay(way);
            ASSERT_EQ(sub.getWay(), way);
            sub.destGroup().code.selectRow(0);
            ASSERT_EQ(destText(sub), L"m2501");
            if (way == TransMonthRule::kSpread) sub.spreadEdit().edit().setText(L"50");
            InsertOrderInfoEx order;
            ASSERT_EQ(sub.validate(order), nullptr);

            kind.vanish();
            boxes->seen.clear();
            boxes->answer({L"确定"});
            EXPECT_FALSE(sub.sendOrder());
            ASSERT_EQ(boxes->seen.size(), 1u);
            EXPECT_EQ(boxes->seen[0].text, L"换月合约已不可交易");
            EXPECT_TRUE(front.broker().orders().empty());

            kind.restore();
            InsertOrderInfoEx again;
            EXPECT_EQ(sub.validate(again), nullptr);
        }
}

// A real account group chosen for the window (the position account in it):
// the position account combo lets go, no positions are listed, nothing can
// be rolled, and 下单 asks for a position account and sends nothing.
TEST_F(TransMonthPanelSimTest, AGroupAsPositionAccountIsRefused) {
    DlgSubTradeTransMonth& sub = open();
    chooseRoll(sub);
    AccountMgr& mgr = AccountMgr::getInstance();
    struct Grouped {
        AccountMgr& mgr;
        std::shared_ptr<Account> member;
        AccGroupRef group = mgr.newAccGroup(L"移仓组");
        ~Grouped() {
            if (!group) return;
            mgr.setAccToGroup(member, nullptr);
            mgr.delAccGroup(group);
        }
    } grouped{mgr, account};
    ASSERT_TRUE(grouped.group);
    ASSERT_TRUE(mgr.setAccToGroup(account, grouped.group).empty());
    frame->setGroupSelAccGroup(SelAccGroup(grouped.group));
    frame->onUserWndMsg(kMsgSelAccChanged, nullptr);

    EXPECT_EQ(sub.positionGroup().account.getAccKey().getAccountID(), 0);
    EXPECT_EQ(sub.positionGroup().code.dropList().getRowCount(), 0);
    EXPECT_EQ(sub.transAvailableLabel().getText(), L"可移≤0");
    EXPECT_FALSE(sub.getDestCode());
    boxes->answer({L"确定"});
    sub.onButtonClicked(&sub.orderButton());
    ASSERT_EQ(boxes->seen.size(), 1u);
    EXPECT_EQ(boxes->seen[0].text, L"请选择持仓账户");
    EXPECT_TRUE(front.broker().orders().empty());
}

// Nothing selected: zeros, "--", no destinations, and "下单" names what is
// missing, the account first.
TEST_F(TransMonthPanelSimTest, NothingSelectedShowsZerosAndAsksForThePosition) {
    DlgSubTradeTransMonth& sub = open();
    EXPECT_EQ(sub.positionGroup().pos.currentText(), L"持仓=0");
    EXPECT_EQ(sub.closableLabel().currentText(), L"可平≤0");
    EXPECT_EQ(sub.destGroup().pos.currentText(), L"持仓=0");
    EXPECT_EQ(sub.transAvailableLabel().getText(), L"可移≤0");
    EXPECT_EQ(sub.diffPriceLabel().currentText(), L"实时价差 --");
    EXPECT_EQ(sub.destGroup().code.dropList().getRowCount(), 0);
    InsertOrderInfoEx order;
    EXPECT_STREQ(sub.validate(order), L"请选择持仓");
    // Through the button: one error box, nothing sent.
    boxes->answer({L"确定"});
    sub.onButtonClicked(&sub.orderButton());
    ASSERT_EQ(boxes->seen.size(), 1u);
    EXPECT_EQ(boxes->seen[0].title, L"错误提示");
    EXPECT_EQ(boxes->seen[0].text, L"请选择持仓");
    EXPECT_TRUE(front.broker().orders().empty());
    // The group lets go of the account (a group or nothing selected): no
    // position account any more, and that is named first.
    ASSERT_TRUE(choosePosition(sub, "m2409"));
    frame->setGroupSelAccGroup(SelAccGroup());
    frame->onUserWndMsg(kMsgSelAccChanged, nullptr);
    EXPECT_STREQ(sub.validate(order), L"请选择持仓账户");
    EXPECT_EQ(sub.positionGroup().pos.currentText(), L"持仓=0");
}

// An instrument without combinations returns the spread way to 直接移仓
// (spread emptied and off) and keeps 交易所移仓 unselectable; an option lists
// only options of its kind and strike on another underlying (none here:
// the put differs in kind, the other call in nothing).
TEST_F(TransMonthPanelSimTest, TheWayAndTheDestinationsFollowThePosition) {
    DlgSubTradeTransMonth& sub = open();
    ASSERT_TRUE(choosePosition(sub, "m2409"));
    EXPECT_FALSE(sub.hasNoCombination());
    sub.setWay(TransMonthRule::kSpread);
    sub.spreadEdit().edit().setText(L"12");
    ASSERT_TRUE(choosePosition(sub, "m2409-C-3000"));
    EXPECT_TRUE(sub.hasNoCombination());
    EXPECT_EQ(sub.getWay(), TransMonthRule::kDirect);
    EXPECT_TRUE(sub.spreadEdit().isDisabled());
    EXPECT_EQ(sub.spreadEdit().edit().getText(), L"");
    EXPECT_EQ(sub.destGroup().code.dropList().getRowCount(), 0);
    sub.setWay(TransMonthRule::kExchange);
    EXPECT_EQ(sub.getWay(), TransMonthRule::kDirect) << "交易所移仓 is disabled";
}

// "可移≤" caps the volume: a new position sets the volume to it, 1051 and
// 1055 keep a typed volume within it and lower one above it.
TEST_F(TransMonthPanelSimTest, TheRollableVolumeCapsTheVolume) {
    DlgSubTradeTransMonth& sub = open();
    auto& a = account;
    chooseRoll(sub);
    EXPECT_EQ(sub.volumeEdit().edit().getText(), L"10");
    sub.volumeEdit().edit().setText(L"4");
    // A resting close of 3 freezes 3 lots.
    auto close = startLimitOrder(SelAccGroup(a), "m2409", '1', '1', 3, 3100);
    ASSERT_TRUE(close);
    roots.push_back(close);
    ASSERT_TRUE(eventually([&] { return a->getPosInfo(sub.getSelPosKey())->getAvailable() == 7; }, ms(20000)));
    frame->onUserWndMsg(kMsgOrdersChanged, nullptr);
    EXPECT_EQ(sub.transAvailableLabel().getText(), L"可移≤7");
    EXPECT_EQ(sub.volumeEdit().edit().getText(), L"4");
    sub.volumeEdit().edit().setText(L"9");
    frame->onUserWndMsg(kMsgPositionsQueried, nullptr);
    EXPECT_EQ(sub.volumeEdit().edit().getText(), L"7");
}

// Only the answer of the destination's account for the destination, the
// position's direction, an opening and the destination hedge shows "可开≤"
// (the hub hands every account's answers to every panel); 1047, 1068 and
// 1069 drop the destination and clear it.
TEST_F(TransMonthPanelSimTest, OpenableVolumeAndDroppedDestinations) {
    DlgSubTradeTransMonth& sub = open();
    chooseRoll(sub);
    const auto answer = [&](const char* code, char direction, char offset, char hedge, uint32_t from = 0) {
        MaxOrderVolumeInfo info;
        info.key = key(code);
        info.rec.Direction = direction;
        info.rec.OffsetFlag = offset;
        info.rec.HedgeFlag = hedge;
        info.rec.MaxVolume = 33;
        info.fromType = SelAccGroupKeyView::kAccount;
        info.fromId = from ? from : account->getID();
        return info;
    };
    sub.openableLabel().setText(L"");
    for (const MaxOrderVolumeInfo& foreign :
         {answer("m2409", '0', '0', '1'), answer("m2501", '1', '0', '1'), answer("m2501", '0', '1', '1'),
          answer("m2501", '0', '0', '3'), answer("m2501", '0', '0', '1', account->getID() + 1)}) {
        frame->onUserWndMsg(kMsgMaxOrderVolume, &foreign);
        EXPECT_EQ(sub.openableLabel().getText(), L"");
    }
    const MaxOrderVolumeInfo mine = answer("m2501", '0', '0', '1');
    frame->onUserWndMsg(kMsgMaxOrderVolume, &mine);
    EXPECT_EQ(sub.openableLabel().getText(), L"可开≤33");

    for (uint32_t id : {1047u, 1068u, 1069u}) {
        SCOPED_TRACE(id);
        sub.destGroup().code.selectRow(0);
        frame->onUserWndMsg(kMsgMaxOrderVolume, &mine);
        ASSERT_TRUE(sub.getDestCode());
        frame->onUserWndMsg(id, nullptr);
        EXPECT_FALSE(sub.getDestCode());
        EXPECT_EQ(sub.openableLabel().getText(), L"");
        EXPECT_FALSE(frame->quoteBox().rollToCode());
    }
}

// Volumes and spreads that are no numbers stop the order with their message.
TEST_F(TransMonthPanelSimTest, BadVolumesAndSpreadsAreRefused) {
    DlgSubTradeTransMonth& sub = open();
    chooseRoll(sub);
    sub.setWay(TransMonthRule::kSpread);
    sub.destGroup().code.selectRow(0);
    const struct {
        const wchar_t* volume;
        const wchar_t* spread;
        const wchar_t* failure;
    } cases[] = {
        {L"abc", L"5", L"移仓数量为0，不可移仓"}, {L"3000000000", L"5", L"移仓数量为0，不可移仓"},
        {L"0", L"5", L"移仓数量为0，不可移仓"},   {L"2", L"", L"请输入价差"},
        {L"2", L"abc", L"请输入价差"},            {L"2", L"5x", L"请输入价差"},
        {L"2", L"1e400", L"请输入价差"},          {L"2", L"0", nullptr},
        {L"2", L"-12.5", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << to_utf8String(c.volume) << " / " << to_utf8String(c.spread));
        sub.volumeEdit().edit().setText(c.volume);
        sub.spreadEdit().edit().setText(c.spread);
        InsertOrderInfoEx order;
        const wchar_t* failure = sub.validate(order);
        if (c.failure) EXPECT_STREQ(failure, c.failure);
        else EXPECT_EQ(failure, nullptr);
    }
    EXPECT_TRUE(front.broker().orders().empty());
}

// The roll's gate: "取消" in its confirmation sends nothing; a variety out of
// trading hours (with "t13", the setting that turns a single order into a
// condition order) stops the roll after its confirmation, as no condition
// order stands for a roll; back in trading it goes.
TEST_F(TransMonthPanelSimTest, TheRollIsConfirmedAndMeetsTheTradingHours) {
    DlgSubTradeTransMonth& sub = open();
    chooseRoll(sub);
    boxes->answer({L"取消"});
    EXPECT_FALSE(sub.sendOrder());
    ASSERT_EQ(boxes->seen.size(), 1u);
    EXPECT_EQ(boxes->seen[0].title, L"下单确认：移仓换月");

    ASSERT_TRUE(varietyStatus("DCE", "m", '6'));
    boxes->seen.clear();
    boxes->answer({L"确定", L"确定"});
    EXPECT_FALSE(sub.sendOrder());
    ASSERT_EQ(boxes->seen.size(), 2u);
    EXPECT_EQ(boxes->seen[1].text, L"非交易时间，报单失败");
    EXPECT_TRUE(front.broker().orders().empty());

    ASSERT_TRUE(varietyStatus("DCE", "m", '2'));
    boxes->seen.clear();
    boxes->answer({L"确定"});
    ASSERT_TRUE(sub.sendOrder());
    EXPECT_TRUE(eventually([&] { return longOf(*account, "m2501") == 10; }, ms(20000)));
}

// "可移≤7" after a resting close of 3: 9 typed into the volume (no event has
// capped it yet) is refused with the figure shown again, and nothing goes;
// 7 goes.
TEST_F(TransMonthPanelSimTest, AVolumeAboveTheRollableIsRefused) {
    DlgSubTradeTransMonth& sub = open();
    auto& a = account;
    chooseRoll(sub);
    auto close = startLimitOrder(SelAccGroup(a), "m2409", '1', '1', 3, 3100);
    ASSERT_TRUE(close);
    roots.push_back(close);
    ASSERT_TRUE(eventually([&] { return a->getPosInfo(sub.getSelPosKey())->getAvailable() == 7; }, ms(20000)));
    frame->onUserWndMsg(kMsgOrdersChanged, nullptr);
    ASSERT_EQ(sub.transAvailableLabel().getText(), L"可移≤7");

    sub.volumeEdit().edit().setText(L"9");
    InsertOrderInfoEx order;
    EXPECT_STREQ(sub.validate(order), DlgSubTradeTransMonth::kOverAvailable);
    boxes->answer({L"确定"});
    EXPECT_FALSE(sub.sendOrder());
    ASSERT_EQ(boxes->seen.size(), 1u);
    EXPECT_EQ(boxes->seen[0].title, L"错误提示");
    EXPECT_EQ(boxes->seen[0].text, DlgSubTradeTransMonth::kOverAvailable);
    EXPECT_EQ(sub.volumeEdit().edit().getText(), L"9") << "refused, not lowered";
    EXPECT_EQ(sub.transAvailableLabel().getText(), L"可移≤7");

    sub.volumeEdit().edit().setText(L"7");
    boxes->seen.clear();
    boxes->answer({L"确定"});
    ASSERT_TRUE(sub.sendOrder());
    EXPECT_TRUE(eventually([&] { return sent("m2501", '0') == std::vector<int>{7}; }, ms(20000)));
    EXPECT_TRUE(eventually([&] { return sent("m2409", '1') == (std::vector<int>{3, 7}); }, ms(20000)));
}

// A panel opened while the window group already holds u1 takes u1 for both
// the position and the roll's target, before any event: the roll is ready
// to go without choosing the target account.
TEST_F(TransMonthPanelSimTest, TheTargetAccountStartsAsTheSourceAccount) {
    open();
    KeepingRollFrame second;
    second.subPanel().kept = &roots;
    second.setRect({0, 0, 900, 380});
    DlgSubTradeTransMonth& sub = second.subPanel();
    EXPECT_EQ(sub.positionGroup().account.getAccKey().getAccountID(), static_cast<int32_t>(account->getID()));
    EXPECT_EQ(sub.destGroup().account.getAccKey().getAccountID(), static_cast<int32_t>(account->getID()));
    chooseRoll(sub);
    InsertOrderInfoEx order;
    EXPECT_EQ(sub.validate(order), nullptr);
    EXPECT_EQ(order.rules.getTransMonthRule()->account, account->getID());
}

// Each figure follows the instrument the moment it changes, with no event
// of positions or orders between: m2409 has 3 of its 10 lots frozen by a
// resting close, rb2410 none.
TEST_F(TransMonthPanelSimTest, TheFiguresFollowEveryInstrumentChange) {
    DlgSubTradeTransMonth& sub = open();
    auto& a = account;
    auto close = startLimitOrder(SelAccGroup(a), "m2409", '1', '1', 3, 3100);
    ASSERT_TRUE(close);
    roots.push_back(close);
    const PosKey m(key("m2409"), DirectionType::Buy, HedgeType::Speculation);
    ASSERT_TRUE(eventually([&] { return a->getPosInfo(m) && a->getPosInfo(m)->getAvailable() == 7; }, ms(20000)));
    struct Case {
        const char* code;
        const wchar_t* closable;
    } cases[] = {{"rb2410", L"可平≤10"}, {"m2409", L"可平≤7"}, {"rb2410", L"可平≤10"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(choosePosition(sub, c.code));
        EXPECT_EQ(sub.closableLabel().currentText(), c.closable);
        EXPECT_EQ(sub.positionGroup().pos.currentText(), L"持仓=10");
        EXPECT_EQ(sub.destGroup().pos.currentText(), L"持仓=0");
        EXPECT_EQ(sub.diffPriceLabel().currentText(), L"实时价差 --") << "no month chosen yet";
        sub.destGroup().code.selectRow(0);
        EXPECT_NE(sub.diffPriceLabel().currentText(), L"实时价差 --");
    }
}

}  // namespace
}  // namespace vxtest
