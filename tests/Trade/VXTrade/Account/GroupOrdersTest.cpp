// Group orders without a broker: a group order's member final orders filed by
// hand, reports and trades injected into a member account, and the group's
// lists, key set, trades, rows and cancels read back.

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "Account/GroupFixture.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/GroupSmartOrder.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "VXQuotation/CodeInfos.h"
#include "support/TestSupport.h"

namespace groups {
namespace {

class GroupOrdersTest : public GroupTest {
protected:
    void SetUp() override {
        GroupTest::SetUp();
        account->positionSuit().setGenerated(true);
    }
    void TearDown() override {
        group->groupOrders().clear();
        account->clearOrders();
        second->clearOrders();
        GroupTest::TearDown();
    }

    // A group order of 2 lots per member (multiple flag, multiples 1), its
    // members' final orders built and filed with the group, nothing sent.
    GroupSmartOrderRef place(int volume = 2, char direction = '0', char offset = '0') {
        InsertOrderInfoEx r;
        r.code = rb;
        r.target = SelAccGroup(group);
        r.direction = direction;
        r.offsetFlag = offset;
        r.price = 3500;
        r.volume = volume;
        r.priceType = PriceType::Limit;
        auto order = std::make_shared<GroupSmartOrder>(r, 3306, group);
        {
            std::unique_lock lock(order->rootLock());
            EXPECT_TRUE(order->genAccOrders({account, second}));
        }
        std::unique_lock lock(group->groupOrders().ordersLock());
        group->groupOrders().addOrderUnsafe(order);
        return order;
    }
    // The final order of the first member (the books' account), filed as sent.
    std::shared_ptr<FinalOrderBase> sendFirst(const GroupSmartOrderRef& order, int32_t requestId) {
        auto f = std::static_pointer_cast<FinalOrderBase>(order->membersUnsafe().at(0)->getChild());
        f->setRequestID(requestId);
        f->setSession(1, 100);
        account->addFinalRequesting(f);
        return f;
    }
    static CTP_677::CThostFtdcOrderField report(int seq, int requestId, char status, int traded = 0) {
        Order o;
        o.seq = seq;
        o.volume = 2;
        o.status = status;
        o.traded = traded;
        auto rec = orderReport(o);
        rec.RequestID = requestId;
        rec.FrontID = 1;
        rec.SessionID = 100;
        return rec;
    }
    static CTP_677::CThostFtdcTradeField fill(const char* id, int seq) {
        Trade t;
        t.id = id;
        t.seq = seq;
        return tradeReport(t);
    }
};

TEST_F(GroupOrdersTest, TheMultipleFlagGivesEachMemberItsMultipleOfTheVolume) {
    second->setMultiple(2.7);
    auto order = place(3);
    ASSERT_EQ(order->membersUnsafe().size(), 2u);
    EXPECT_EQ(order->membersUnsafe()[0]->getInsertOrderInfo().volume, 3);
    EXPECT_EQ(order->membersUnsafe()[1]->getInsertOrderInfo().volume, 6);
    EXPECT_EQ(order->getInsertOrderInfo().volume, 9) << "the group's volume is the members' sum";
    EXPECT_EQ(order->membersUnsafe()[1]->getAccRef(), second);
    EXPECT_EQ(order->membersUnsafe()[0]->getAccGroupRef(), group);
}

TEST_F(GroupOrdersTest, AMemberWithMultipleBelowOneGetsNoSubOrder) {
    second->setMultiple(0.5);
    auto order = place(3);
    ASSERT_EQ(order->membersUnsafe().size(), 1u);
    EXPECT_EQ(order->membersUnsafe()[0]->getAccRef(), account);
}

// A request naming one member trades that member alone, at the request's
// own volume (not its multiple of it); without it the group's logged-in
// members take part, and here none is logged in.
TEST_F(GroupOrdersTest, ARequestForOneMemberTradesThatMemberAlone) {
    second->setMultiple(2.7);
    for (const bool single : {true, false}) {
        SCOPED_TRACE(single);
        InsertOrderInfoEx r(rb, SelAccGroup(group));
        r.direction = '0';
        r.offsetFlag = '0';
        r.price = 3500;
        r.volume = 3;
        r.priceType = PriceType::Limit;
        if (single) r.memberAccount = second;
        auto order = std::make_shared<GroupSmartOrder>(r, 3306, group);
        std::unique_lock lock(order->rootLock());
        order->start_rw({1, &r});
        ASSERT_EQ(order->membersUnsafe().size(), single ? 1u : 0u);
        if (single) {
            EXPECT_EQ(order->membersUnsafe()[0]->getAccRef(), second);
            EXPECT_EQ(order->membersUnsafe()[0]->getInsertOrderInfo().volume, 3);
        }
        order->release();
    }
}

// Members holding 4 (3 closable) and 2 (2 closable) long: a sell of 5 that
// closes splits 3 and 2; a member without the position takes no part.
TEST_F(GroupOrdersTest, AClosingOrderIsSharedOutByTheMembersClosableVolumes) {
    open(*account, {.id = "     1", .volume = 4, .price = 3500});
    pos(*account, rb)->tdCloseFrozen = 1;
    open(*second, {.id = "     2", .volume = 2, .price = 3500});
    auto order = place(5, '1', '1');
    ASSERT_EQ(order->membersUnsafe().size(), 2u);
    EXPECT_EQ(order->membersUnsafe()[0]->getInsertOrderInfo().volume, 3);
    EXPECT_EQ(order->membersUnsafe()[1]->getInsertOrderInfo().volume, 2);
    EXPECT_EQ(order->getInsertOrderInfo().volume, 5);
}

TEST_F(GroupOrdersTest, AMemberWithoutThePositionTakesNoPartInAClose) {
    open(*account, {.id = "     1", .volume = 4, .price = 3500});
    auto order = place(2, '1', '1');
    ASSERT_EQ(order->membersUnsafe().size(), 1u);
    EXPECT_EQ(order->membersUnsafe()[0]->getAccRef(), account);
    EXPECT_EQ(order->membersUnsafe()[0]->getInsertOrderInfo().volume, 2);
}

// The member account leaves the manager while its group order is live: the
// group's cancel and clear find no account and take the safe path.
TEST_F(GroupOrdersTest, AMemberDeletedWhileItsGroupOrderIsLive) {
    auto order = place();
    sendFirst(order, 41);
    account->onRtnOrder(report(12, 41, '3'));
    ASSERT_EQ(group->groupOrders().getRevocableOrders().size(), 1u);
    ASSERT_TRUE(AccountMgr::getInstance().delAcc(second).empty());
    ASSERT_TRUE(AccountMgr::getInstance().delAcc(account).empty());
    // The member's order can no longer be cancelled, and the cancel says so.
    EXPECT_EQ(group->groupOrders().cancelOrder(order->getID(), 104), AccountBase::kCannotCancelText);
    group->groupOrders().clear();
    EXPECT_TRUE(order->isReleased());
}

TEST_F(GroupOrdersTest, ReportsKeepTheRevocableListAndTheKeySetInStep) {
    auto order = place();
    EXPECT_EQ(group->groupOrders().getOrders(), (std::vector<GroupSmartOrderRef>{order}));
    EXPECT_TRUE(group->groupOrders().getRevocableOrders().empty()) << "nothing sent yet";
    sendFirst(order, 41);
    account->onRtnOrder(report(12, 41, '3'));
    EXPECT_TRUE(group->groupOrders().hasFinalOrderKey(static_cast<int32_t>(account->getID()), 12));
    EXPECT_EQ(group->groupOrders().getRevocableOrders(), (std::vector<GroupSmartOrderRef>{order}));
    EXPECT_EQ(group->groupOrders().getLastRevocableOrderLID(rb), order->getID());
    EXPECT_EQ(group->getLastRevocableOrderKey(rb), OrderKeyEx(OrderKeyEx::OrderLID, order->getID()));
    EXPECT_EQ(group->getLastRevocableOrderKey(CodeKey()), OrderKeyEx());

    // The group's row view: the order, and below it when expanded its member order.
    const std::set<int32_t> expanded{order->getID()};
    EXPECT_EQ(group->groupOrders().getRowItem(0, expanded).order, order);
    const auto member = group->groupOrders().getRowItem(1, expanded);
    ASSERT_TRUE(member.memberOrder);
    EXPECT_EQ(member.memberOrder->orderKey, 12);
    EXPECT_EQ(member.index, 1);
    EXPECT_EQ(group->groupOrders().getRowItem(1, {}).index, -1);
    EXPECT_EQ(group->groupOrders().getRevocableRowItem(1, expanded).memberOrder, member.memberOrder);

    // Its one exchange order ends: the order leaves the revocable list only.
    account->onRtnOrder(report(12, 41, '5'));
    EXPECT_TRUE(group->groupOrders().getRevocableOrders().empty());
    EXPECT_EQ(group->groupOrders().getOrders().size(), 1u);
}

TEST_F(GroupOrdersTest, OnlyTradesOfGroupOrdersJoinTheGroupsTrades) {
    auto order = place();
    sendFirst(order, 41);
    account->onRtnOrder(report(12, 41, '3'));
    // The member's own order, typed for the account alone.
    account->onRtnOrder(report(13, 0, '3'));
    groupEvents();
    auto own = fill("   9", 13);
    account->onTradeReturn(&own);
    EXPECT_EQ(group->getTradedCount(), 0u);
    auto mine = fill("   1", 12);
    account->onTradeReturn(&mine);
    ASSERT_EQ(group->getTradedCount(), 1u);
    EXPECT_EQ(group->getTradedInfoByIndex(0)->orderKey, 12);
    EXPECT_EQ(count(groupEvents(), kMsgTradesChanged), 1u);
}

TEST_F(GroupOrdersTest, CancelsAnswerTheirTexts) {
    vxtest::AssertCounter asserts;
    EXPECT_EQ(group->groupOrders().cancelOrder(0, 104), GroupOrders::kNoOrderIdText);
    EXPECT_EQ(group->groupOrders().cancelOrder(987654, 104), GroupOrders::kOrderNotFoundText);
    EXPECT_EQ(asserts.delta(), 2u);
    EXPECT_FALSE(group->cancelAllOrders(104)) << "no group order";
    EXPECT_FALSE(group->cancelCodeOrders(rb, 104));

    // An order whose member orders have all ended has nothing left to cancel.
    auto order = place();
    sendFirst(order, 41);
    account->onRtnOrder(report(12, 41, '5'));
    EXPECT_EQ(group->groupOrders().cancelOrder(order->getID(), 104), L"");
    EXPECT_EQ(group->cancelOrder(OrderKeyEx(OrderKeyEx::OrderLID, order->getID()), 104), L"");
    EXPECT_TRUE(group->cancelAllOrders(104));
    EXPECT_FALSE(group->cancelCodeOrders(rb, 104)) << "no revocable order of the instrument";
}

TEST_F(GroupOrdersTest, AMembersNewTradingDayClearsTheGroupsLists) {
    auto order = place();
    sendFirst(order, 41);
    account->onRtnOrder(report(12, 41, '3'));
    auto t = fill("   1", 12);
    account->onTradeReturn(&t);
    ASSERT_EQ(group->getTradedCount(), 1u);
    groupEvents();
    group->onAccNewTradingDay(*second);
    EXPECT_TRUE(group->groupOrders().getOrders().empty());
    EXPECT_TRUE(group->groupOrders().getRevocableOrders().empty());
    EXPECT_EQ(group->getTradedCount(), 0u);
    EXPECT_TRUE(order->isReleased());
    const auto ids = groupEvents();
    EXPECT_EQ(count(ids, kMsgOrdersChanged), 1u);
    EXPECT_EQ(count(ids, kMsgTradesChanged), 1u);
}

// Reloaded into a ready member account, the group order is revocable once
// its exchange order's report reaches it: the next report, or at once the one
// the account booked before the load.
TEST_F(GroupOrdersTest, ASavedGroupOrderComesBackUnderTheGroupWithItsKeys) {
    for (const bool booked : {false, true}) {
        SCOPED_TRACE(booked ? "its report booked before the load" : "nothing booked");
        auto order = place();
        auto f = sendFirst(order, 41);
        account->onRtnOrder(report(12, 41, '3'));
        JDocMut doc;
        doc.create();
        {
            std::shared_lock lock(order->rootLock());
            order->save(doc);
        }
        std::string text = JsonText(doc).text();
        group->groupOrders().clear();
        account->clearOrders();
        ASSERT_FALSE(account->getFinalOrder(12));
        if (!booked) {
            account->positionSuit().clear();
            account->positionSuit().setGenerated(true);
        }

        JDoc back(text.data(), text.size());
        group->loadOrder(back.root());
        account->catchUpRestored();  // as the store's loader does after the day's orders
        const auto loaded = group->groupOrders().findOrder(order->getID());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->getAccGroupRef(), group);
        EXPECT_EQ(loaded->membersUnsafe().size(), 2u);
        EXPECT_TRUE(loaded->isMultiple());
        EXPECT_EQ(loaded->getTotalVolume(), 4u);
        // The totals are not saved: only reports routed after the load count.
        EXPECT_EQ(loaded->getOrderedVolume(), booked ? 2 : 0);
        EXPECT_NE(text.find("\"go1\""), std::string::npos);
        EXPECT_NE(text.find("\"gao0\":1.0"), std::string::npos);
        const std::vector<GroupSmartOrderRef> revocable{loaded};
        if (booked) EXPECT_EQ(group->groupOrders().getRevocableOrders(), revocable);
        else EXPECT_TRUE(group->groupOrders().getRevocableOrders().empty()) << "until its first exchange order reports";
        const auto final = account->getFinalOrder(12);
        ASSERT_TRUE(final) << "filed again with its member account";
        EXPECT_EQ(final->getAccGroupRef(), group);
        account->onRtnOrder(report(12, 41, '3'));
        EXPECT_EQ(group->groupOrders().getRevocableOrders(), revocable);
        group->groupOrders().clear();
        account->clearOrders();
    }
}

// The group totals: the ordered lots count the first exchange order of a
// final order once however often it reports; a trade counts once however
// often it arrives; the grids' columns show them.
TEST_F(GroupOrdersTest, TheTotalsCountEachOrderAndTradeOnce) {
    auto order = place();
    EXPECT_EQ(order->getTotalVolume(), 4u);
    auto f = sendFirst(order, 41);
    account->onRtnOrder(report(12, 41, '3'));
    account->onRtnOrder(report(12, 41, '3'));
    account->onRtnOrder(report(12, 41, '1', 1));
    EXPECT_EQ(order->getOrderedVolume(), 2);
    auto t = fill("   1", 12);
    account->onTradeReturn(&t);
    account->onTradeReturn(&t);
    EXPECT_EQ(order->getTradedVolume(), 1);

    // The same final order sends again, as a chase does: nothing more is ordered.
    account->onRtnOrder(report(12, 41, '5', 1));
    {
        std::unique_lock root(order->rootLock());
        std::unique_lock own(f->ownLock());
        f->resetOrder_rw_w();
    }
    f->setRequestID(42);
    f->setSession(1, 100);
    account->addFinalRequesting(f);
    account->onRtnOrder(report(13, 42, '3'));
    ASSERT_EQ(f->getOriginOrderID(), 12);
    EXPECT_EQ(order->getOrderedVolume(), 2) << "a re-sent exchange order adds nothing";
    EXPECT_EQ(order->getValue(113).getInt(), 1);
    EXPECT_EQ(order->getValue(130).getInt(), 2);
    EXPECT_EQ(order->getValue(8104).getInt(), 4);
    ItemTextColor cell;
    EXPECT_STREQ(order->getText(8104, cell), L"2") << "the column shows the ordered lots";
    EXPECT_EQ(count(groupEvents(), kMsgOrdersChanged) > 0, true);
    order->addTotalVolume(3);
    EXPECT_EQ(order->getValue(8104).getInt(), 7);
}

// A combination trades as two legs; the group counts the first leg's lots
// only, or every roll would count twice.
TEST_F(GroupOrdersTest, ACombinationCountsOnlyItsFirstLegsTrades) {
    InsertOrderInfoEx r;
    r.code = CodeInfos::getInstance().getOrNewTradeCodeKey("SP rb2410&rb2501");
    r.target = SelAccGroup(group);
    r.direction = '0';
    r.offsetFlag = '0';
    r.price = 10;
    r.volume = 1;
    r.priceType = PriceType::Limit;
    auto order = std::make_shared<GroupSmartOrder>(r, 3306, group);
    for (const char* leg : {"rb2410", "rb2501"}) {
        Trade t;
        t.code = leg;
        t.volume = 3;
        TradedInfo trade(static_cast<int32_t>(account->getID()), nullptr, tradeReport(t));
        order->onFinalTraded(trade);
    }
    EXPECT_EQ(order->getTradedVolume(), 3);
    order->release();
}

// The grids' status column reads the group root's own state (a finished
// group in error shows as ended, not done); the cancel column of a group
// row stays empty, as its members' rows carry their cancels.
TEST_F(GroupOrdersTest, TheStatusColumnFollowsTheRootAndTheCancelColumnIsEmpty) {
    const std::pair<uint16_t, const wchar_t*> cases[] = {
        {SmartOrderBase::kFinished, L"已完成"},
        {SmartOrderBase::kFinished | SmartOrderBase::kError, L"已终止"},
    };
    for (const auto& [flags, text] : cases) {
        SCOPED_TRACE(flags);
        auto order = place();
        order->setFlags(flags);
        const FieldValue status = order->getValue(157);
        ASSERT_EQ(status.getType(), FVT_WTEXT);
        EXPECT_STREQ(status.getWText(), text);
        const FieldValue cancel = order->getValue(163);
        ASSERT_EQ(cancel.getType(), FVT_WTEXT);
        EXPECT_STREQ(cancel.getWText(), L"");
    }
}

// The ratio carries no behaviour; anything but a finite real reads as 1.
TEST_F(GroupOrdersTest, AMembersRatioReadsAsOneUnlessItIsAReal) {
    auto order = place();
    const std::pair<const char*, double> cases[] = {
        {R"({"o1":90,"o2":1,"o0":3,"o5":[0],"gao0":0.5})", 0.5}, {R"({"o1":91,"o2":1,"o0":3,"o5":[0],"gao0":2})", 1.0},
        {R"({"o1":92,"o2":1,"o0":3,"o5":[0],"gao0":"x"})", 1.0}, {R"({"o1":93,"o2":1,"o0":3,"o5":[0]})", 1.0}};
    for (const auto& [json, ratio] : cases) {
        SCOPED_TRACE(json);
        JDoc doc(json, std::strlen(json));
        auto member = std::make_shared<GroupAccSmartOrder>(order, doc.root());
        EXPECT_DOUBLE_EQ(member->getRatio(), ratio);
        member->release();
    }
}

TEST_F(GroupOrdersTest, AGroupOrderOfAMissingGroupIsNotMade) {
    vxtest::AssertCounter asserts;
    JDocMut doc;
    doc.create();
    EXPECT_FALSE(__MakeOrderRef(nullptr, JValue()));
    EXPECT_GE(asserts.delta(), 1u);
}

}  // namespace
}  // namespace groups
