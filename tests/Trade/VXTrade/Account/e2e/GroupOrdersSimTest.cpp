// Group orders of two or three logged-in member accounts against the simulated
// broker: the members' volumes from the multiple flag or the scales, the
// members' books and the group totals after every fill and after a cancel of
// the rest, the group's order and trade lists, the maximum order volume of
// the group, and the members' money queries while the group is the default.

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "Account/e2e/OrdersSimFixture.h"
#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "e2e/TreeFinals.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Order/GroupSmartOrder.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "Trade/VXTrade/TradeQueryRequests.h"

namespace vxtest {
namespace {

class GroupSimTest : public OrdersSimTest {
protected:
    void SetUp() override {
        OrdersSimTest::SetUp();
        addInvestor("u3");  // the seller
        // Nothing to buy at once: the group's orders rest until the seller comes.
        front.broker().setBook("rb2410", {{3490, 4}}, {}, 3800, 3200);
    }
    void TearDown() override {
        if (group) group->groupOrders().clear();
        for (auto& a : accounts)
            if (a) a->setGroup(nullptr);
        group.reset();
        OrdersSimTest::TearDown();
    }

    // The members in a group kept by the test (the flag as given).
    void makeGroup(std::initializer_list<std::shared_ptr<Account>> members, bool multiple) {
        group = std::make_shared<AccGroup>(AccountMgr::newAccID(), L"组", multiple);
        for (const auto& m : members) {
            m->setGroup(group);
            group->_addAcc(m);
        }
    }
    std::shared_ptr<GroupSmartOrder> startGroup(char direction, char offset, int volume, double price) {
        return startLimitOrder<GroupSmartOrder>(SelAccGroup(group), "rb2410", direction, offset, volume, price);
    }
    // A limit buy of the group with rules or a single member, as order entry starts it.
    std::shared_ptr<GroupSmartOrder> startGroupWith(int volume, const std::function<void(InsertOrderInfoEx&)>& fill) {
        InsertOrderInfoEx r;
        r.code = key("rb2410");
        r.target = SelAccGroup(group);
        r.direction = '0';
        r.offsetFlag = '0';
        r.price = 3490;
        r.volume = volume;
        r.priceType = PriceType::Limit;
        fill(r);
        auto root = TradeOrders::startOrder(r, 3326);
        return root ? std::static_pointer_cast<GroupSmartOrder>(root->getOrder()->shared_from_this()) : nullptr;
    }
    // Lots of each exchange order the broker took from an investor, in order.
    std::vector<int> brokerVolumes(const char* user) {
        std::vector<int> v;
        for (const auto& o : front.broker().orders())
            if (std::string_view(o.InvestorID) == user) v.push_back(o.VolumeTotalOriginal);
        return v;
    }
    static int memberVolume(const GroupSmartOrder& order, const AccountBase& a) {
        for (const auto& m : order.membersUnsafe())
            if (m->getAccountID() == static_cast<int32_t>(a.getID())) return m->getInsertOrderInfo().volume;
        return 0;
    }
    // The broker's long rb2410 volume of an investor.
    int brokerLong(const char* user) {
        const auto acc = front.broker().account("9999", user);
        int v = 0;
        if (acc)
            for (const auto& p : acc->positions)
                if (p.instrument == "rb2410" && p.direction == THOST_FTDC_PD_Long) v += p.today + p.yesterday;
        return v;
    }
    // The broker's and the account's rb2410 detail volumes.
    int brokerDetails(const char* user) {
        const auto acc = front.broker().account("9999", user);
        int v = 0;
        if (acc)
            for (const auto& d : acc->details)
                if (d.instrument == "rb2410") v += d.volume;
        return v;
    }
    static int localDetails(AccountBase& a) {
        int v = 0;
        for (const auto& d : a.positionSuit().dposInfos().getAll())
            if (d && std::string_view(d->getTradeCode()) == "rb2410") v += static_cast<int>(d->getVolume());
        return v;
    }
    static int localLong(const AccountBase& a) {
        const auto p = a.getPosInfo(PosKey(key("rb2410"), DirectionType::Buy, HedgeType('1')));
        return p ? p->getVolume() : 0;
    }
    int groupLong() {
        const auto t = group->getPosInfo(PosKey(key("rb2410"), DirectionType::Buy, HedgeType('1')));
        return t ? t->getVolume() : 0;
    }
    // What befalls the member whose insert comes first.
    enum class MemberFault { kInsertLost, kAnswerLost, kRefused };
    // A group buy of 2 lots a member while the front drops the link of the
    // member whose insert comes first, on receipt (the insert is lost) or
    // after the broker took it (its answer is lost), or while the broker
    // refuses u2's share for want of money. A dropped member logs in again
    // on its own; a seller then fills what rests. Nothing is inserted twice;
    // a member whose insert was lost or refused ends in error while the
    // other trades on, a taken one is found again and trades.
    void memberFault(MemberFault fault) {
        const bool brokerTook = fault == MemberFault::kAnswerLost;
        auto a = ready(2, "u1");
        auto b = ready(3, "u2");
        if (fault == MemberFault::kRefused) b->setMultiple(200);
        makeGroup({a, b}, true);
        const auto logins = [&] {
            size_t n = 0;
            for (const auto& r : front.received()) n += r.name == "ReqUserLogin";
            return n;
        };
        const size_t before = logins();
        if (fault == MemberFault::kAnswerLost) front.disconnectAfter("ReqOrderInsert");
        else if (fault == MemberFault::kInsertLost) front.disconnectOn("ReqOrderInsert");
        auto order = startGroup('0', '0', 2, 3500);
        ASSERT_TRUE(order);
        if (fault != MemberFault::kRefused)
            ASSERT_TRUE(
                eventually([&] { return logins() > before && a->isLogined() && b->isLogined(); }, ms(20000)));
        const size_t placed = brokerTook ? 2 : 1;
        ASSERT_TRUE(eventually([&] { return brokerVolumes("u1").size() + brokerVolumes("u2").size() == placed; }));
        auto seller = ready(4, "u3");
        ASSERT_TRUE(start(seller, '1', 4, 3500));
        const int traded = 2 * static_cast<int>(placed);
        ASSERT_TRUE(eventually([&] { return order->getTradedVolume() == traded && order->isEnd_s(); }, ms(20000)))
            << order->getTradedVolume() << " traded, " << flagsOf(*order);
        EXPECT_EQ(brokerLong("u1") + brokerLong("u2"), traded);
        for (const auto& m : order->getMembers()) {
            const char* user = m->getAccountID() == static_cast<int32_t>(a->getID()) ? "u1" : "u2";
            const bool atBroker = !brokerVolumes(user).empty();
            EXPECT_EQ((m->getFlags() & SmartOrderBase::kError) != 0, !atBroker)
                << user << ": only a member whose insert was lost or refused ends in error";
        }
        EXPECT_TRUE(front.quiesce());
        EXPECT_LE(brokerVolumes("u1").size(), 1u);
        EXPECT_LE(brokerVolumes("u2").size(), 1u);
        EXPECT_TRUE(booksAgree(*a, "u1", *b, "u2"));
    }

    // The flags of the group and of each member and its child, for a failure's message.
    static std::string flagsOf(const GroupSmartOrder& order) {
        std::string t = fmt::format("group flags {:#x}", order.getFlags());
        for (const auto& m : order.getMembers())
            t += fmt::format(", member of {} flags {:#x} child {:#x}", m->getAccountID(), m->getFlags(),
                             m->getChild() ? m->getChild()->getFlags() : 0);
        return t;
    }

    // Each member's books equal the broker's, and the totals their sum.
    ::testing::AssertionResult booksAgree(AccountBase& a, const char* ua, AccountBase& b, const char* ub) {
        const bool ok = eventually([&] {
            return localLong(a) == brokerLong(ua) && localLong(b) == brokerLong(ub) &&
                   localDetails(a) == brokerDetails(ua) && localDetails(b) == brokerDetails(ub) &&
                   groupLong() == localLong(a) + localLong(b);
        });
        if (ok) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "local " << localLong(a) << "/" << localLong(b) << " broker "
                                             << brokerLong(ua) << "/" << brokerLong(ub) << " group " << groupLong();
    }

    // The payload of the group's next 1034.
    std::shared_ptr<const MaxOrderVolumeInfo> nextMaxVolume() {
        std::shared_ptr<const MaxOrderVolumeInfo> answer;
        eventually([&] {
            const auto all = deliveries();
            for (; !answer && m_seen < all.size(); ++m_seen)
                if (all[m_seen].id == kMsgMaxOrderVolume &&
                    all[m_seen].acc.kind == SelAccGroupKeyView::kGroup)
                    answer = std::static_pointer_cast<const MaxOrderVolumeInfo>(all[m_seen].payload);
            return answer != nullptr;
        });
        return answer;
    }

    std::shared_ptr<AccGroup> group;

private:
    size_t m_seen = 0;
};

TEST_F(GroupSimTest, AnOpeningOrderByMultiplesIsFilledInPartsThenTheRestCancelled) {
    auto a = ready(2, "u1");
    auto b = ready(3, "u2");
    b->setMultiple(2);
    makeGroup({a, b}, true);
    auto order = startGroup('0', '0', 3, 3500);
    ASSERT_TRUE(order);
    EXPECT_EQ(memberVolume(*order, *a), 3);
    EXPECT_EQ(memberVolume(*order, *b), 6);
    ASSERT_TRUE(eventually([&] { return a->orderingCount() == 1 && b->orderingCount() == 1; }));
    EXPECT_EQ(group->groupOrders().getOrders(), (std::vector<GroupSmartOrderRef>{order}));
    EXPECT_TRUE(eventually([&] { return group->groupOrders().getRevocableOrders().size() == 1; }));

    // The seller fills 2 lots, then 4 more.
    auto seller = ready(4, "u3");
    ASSERT_TRUE(start(seller, '1', 2, 3500));
    ASSERT_TRUE(eventually([&] { return brokerLong("u1") + brokerLong("u2") == 2; }));
    EXPECT_TRUE(booksAgree(*a, "u1", *b, "u2"));
    ASSERT_TRUE(start(seller, '1', 4, 3500));
    ASSERT_TRUE(eventually([&] { return brokerLong("u1") + brokerLong("u2") == 6; }));
    EXPECT_TRUE(booksAgree(*a, "u1", *b, "u2"));
    const auto total = group->getPosInfo(PosKey(key("rb2410"), DirectionType::Buy, HedgeType('1')));
    ASSERT_TRUE(total);
    EXPECT_DOUBLE_EQ(total->getOpenPrice(), 3500);
    EXPECT_TRUE(eventually([&] { return group->getTradedCount() == a->positionSuit().trades().size() +
                                                                         b->positionSuit().trades().size(); }));

    // The rest is cancelled through the group.
    EXPECT_TRUE(group->cancelAllOrders(104));
    ASSERT_TRUE(eventually([&] { return order->isEnd_s(); }));
    EXPECT_TRUE(eventually([&] { return group->groupOrders().getRevocableOrders().empty(); }));
    EXPECT_EQ(order->getRootAction(), RootSmartOrderBase::kCompleted);
    EXPECT_TRUE(booksAgree(*a, "u1", *b, "u2"));
    EXPECT_TRUE(waitEvent(*a, kMsgTradesChanged));
    EXPECT_TRUE(eventually([&] {
        for (const auto& d : deliveries())
            if (d.id == kMsgTradesChanged && d.acc.kind == SelAccGroupKeyView::kGroup &&
                d.acc.id == static_cast<int32_t>(group->getID()))
                return true;
        return false;
    }));
}

// A group order on an exchange combination (an '&' code): each member's
// share goes out on the combination itself, the broker fills it, and the
// group order ends with every member's lots counted once (not once a leg),
// the members' trades in the group's list.
TEST_F(GroupSimTest, AGroupOrderOnACombinationCodeTradesEachMembersShareOnce) {
    constexpr const char* kComb = "SP m2409&m2501";
    front.broker().setBook(kComb, {{-21, 5}}, {{-20, 5}}, 1000, -1000);
    auto a = ready(2, "u1");
    auto b = ready(3, "u2");
    b->setMultiple(2);
    makeGroup({a, b}, true);
    auto order = startLimitOrder<GroupSmartOrder>(SelAccGroup(group), kComb, '0', '0', 1, -20);
    ASSERT_TRUE(order);
    EXPECT_EQ(memberVolume(*order, *a), 1);
    EXPECT_EQ(memberVolume(*order, *b), 2);
    ASSERT_TRUE(eventually([&] { return order->isEnd_s(); }, ms(20000))) << flagsOf(*order);
    ASSERT_TRUE(front.quiesce());
    EXPECT_EQ(order->getTradedVolume(), 3) << flagsOf(*order);
    EXPECT_EQ(order->getRootAction(), RootSmartOrderBase::kCompleted);
    std::vector<std::pair<std::string, int>> sent;
    for (const auto& o : front.broker().orders()) sent.emplace_back(o.InstrumentID, o.VolumeTotalOriginal);
    std::sort(sent.begin(), sent.end(), [](const auto& x, const auto& y) { return x.second < y.second; });
    EXPECT_EQ(sent, (std::vector<std::pair<std::string, int>>{{kComb, 1}, {kComb, 2}}));
    for (const auto& m : order->getMembers()) EXPECT_TRUE(m->getFlags() & SmartOrderBase::kAllTraded);
    EXPECT_TRUE(eventually([&] {
        return group->getTradedCount() == a->positionSuit().trades().size() + b->positionSuit().trades().size();
    }));
}

TEST_F(GroupSimTest, AnOpeningOrderByScalesSharesTheVolume) {
    auto a = ready(2, "u1");
    auto b = ready(3, "u2");
    b->setScale(2);
    makeGroup({a, b}, false);
    auto order = startGroup('0', '0', 3, 3400);
    ASSERT_TRUE(order);
    EXPECT_EQ(memberVolume(*order, *a), 1);
    EXPECT_EQ(memberVolume(*order, *b), 2);
    ASSERT_TRUE(eventually([&] { return a->orderingCount() == 1 && b->orderingCount() == 1; }));
    std::vector<int> volumes;
    for (const auto& o : front.broker().orders()) volumes.push_back(o.VolumeTotalOriginal);
    std::sort(volumes.begin(), volumes.end());
    EXPECT_EQ(volumes, (std::vector<int>{1, 2}));
}

// Every member of three builds its chain from the group order's rules: a
// split of 2 lots cuts each member's share (3, 6 and 9 lots by multiples),
// not the group's volume.
TEST_F(GroupSimTest, EveryMembersChainCarriesTheRootsRules) {
    addInvestor("u5");
    auto a = ready(2, "u1");
    auto b = ready(3, "u2");
    auto c = ready(5, "u5");
    b->setMultiple(2);
    c->setMultiple(3);
    makeGroup({a, b, c}, true);
    auto order = startGroupWith(3, [](InsertOrderInfoEx& r) {
        r.rules.addRule(std::make_shared<OrderRuleSplit>(L"定量", OrderRuleSplit::kFixed, 2));
    });
    ASSERT_TRUE(order);
    EXPECT_EQ(order->getTotalVolume(), 18u);
    const std::map<int32_t, std::vector<int>> parts{{static_cast<int32_t>(a->getID()), {2, 1}},
                                                    {static_cast<int32_t>(b->getID()), {2, 2, 2}},
                                                    {static_cast<int32_t>(c->getID()), {2, 2, 2, 2, 1}}};
    {
        std::unique_lock lock(order->rootLock());
        ASSERT_EQ(order->membersUnsafe().size(), 3u);
        for (const auto& m : order->membersUnsafe()) {
            std::vector<int> volumes;
            for (const auto& f : finalsOf(*m)) volumes.push_back(f->getInsertOrderInfo().volume);
            EXPECT_EQ(volumes, parts.at(m->getAccountID())) << "member " << m->getAccountID();
        }
    }
    ASSERT_TRUE(eventually(
        [&] { return !brokerVolumes("u1").empty() && !brokerVolumes("u2").empty() && !brokerVolumes("u5").empty(); }));
    for (const char* user : {"u1", "u2", "u5"}) {
        EXPECT_EQ(brokerVolumes(user).front(), 2) << user;
        for (int v : brokerVolumes(user)) EXPECT_LE(v, 2) << user;
    }
}

TEST_F(GroupSimTest, AMembersFrontDroppingItsInsertEndsThatMemberAlone) { memberFault(MemberFault::kInsertLost); }
TEST_F(GroupSimTest, AMembersFrontDroppingTheAnswerFindsTheOrderAgain) { memberFault(MemberFault::kAnswerLost); }
TEST_F(GroupSimTest, AMemberRefusedEndsInErrorWhileTheOtherTrades) { memberFault(MemberFault::kRefused); }

// A member whose share is far above what one order of rb2410 may carry (a
// multiple of 5000 against a limit of 500 lots): that member ends in error
// with a record saying why, the other member trades, and the group finishes
// once both have ended.
TEST_F(GroupSimTest, AMemberRefusedBeforeSendingEndsInErrorAndTheGroupFinishes) {
    auto a = ready(2, "u1");
    auto b = ready(3, "u2");
    b->setMultiple(5000);
    makeGroup({a, b}, true);
    auto order = startGroup('0', '0', 2, 3500);
    ASSERT_TRUE(order);
    ASSERT_TRUE(eventually([&] { return brokerVolumes("u1") == std::vector<int>{2}; }));
    auto seller = ready(4, "u3");
    ASSERT_TRUE(start(seller, '1', 2, 3500));
    ASSERT_TRUE(eventually([&] { return order->getTradedVolume() == 2 && order->isEnd_s(); })) << flagsOf(*order);
    EXPECT_EQ(order->getRootAction(), RootSmartOrderBase::kCompleted);
    for (const auto& m : order->getMembers()) {
        const bool refused = m->getAccountID() == static_cast<int32_t>(b->getID());
        EXPECT_TRUE(m->isEnd_s());
        EXPECT_EQ((m->getFlags() & SmartOrderBase::kError) != 0, refused) << flagsOf(*order);
    }
    EXPECT_TRUE(brokerVolumes("u2").empty());
    // Why: the broker's refusal of the first part, and the parts never sent.
    const auto said = recordsOfType(*b, kLogTradeOrder);
    ASSERT_FALSE(said.empty());
    EXPECT_TRUE(said.front()->isError);
    EXPECT_NE(said.front()->text.find(L"[错误号"), std::wstring::npos) << to_utf8String(said.front()->text);
    const auto unsent = records(*b);
    EXPECT_TRUE(std::any_of(unsent.begin(), unsent.end(), [](const auto& r) {
        return r->isError && r->text.find(L"其后19笔共9500手不再发送") != std::wstring::npos;
    }));
}

// A request naming one of three members: only that member trades, with the
// volume as requested.
TEST_F(GroupSimTest, ARequestNamingOneMemberTradesOnlyThatMember) {
    addInvestor("u5");
    auto a = ready(2, "u1");
    auto b = ready(3, "u2");
    auto c = ready(5, "u5");
    makeGroup({a, b, c}, true);
    auto order = startGroupWith(4, [&](InsertOrderInfoEx& r) { r.memberAccount = b; });
    ASSERT_TRUE(order);
    ASSERT_TRUE(eventually([&] { return brokerVolumes("u2") == std::vector<int>{4}; }));
    EXPECT_TRUE(eventually([&] { return order->getAccOrderCount() == 1; }));
    // The other members' orders would have gone out with the named one's.
    EXPECT_TRUE(front.quiesce());
    EXPECT_TRUE(brokerVolumes("u1").empty());
    EXPECT_TRUE(brokerVolumes("u5").empty());
}

// Partial fills of a group order: the ordered lots count each member's order
// once, the traded lots follow the fills, and the columns show them.
TEST_F(GroupSimTest, TheGroupTotalsFollowPartialFills) {
    auto a = ready(2, "u1");
    auto b = ready(3, "u2");
    makeGroup({a, b}, true);
    auto order = startGroup('0', '0', 3, 3500);
    ASSERT_TRUE(order);
    ASSERT_TRUE(eventually([&] { return order->getOrderedVolume() == 6; }));
    auto seller = ready(4, "u3");
    ASSERT_TRUE(start(seller, '1', 4, 3500));
    ASSERT_TRUE(eventually([&] { return order->getTradedVolume() == 4; }));
    EXPECT_EQ(order->getValue(113).getInt(), 4);
    EXPECT_EQ(order->getValue(130).getInt(), 6);
    EXPECT_EQ(order->getValue(8104).getInt(), 6);
    EXPECT_TRUE(group->cancelAllOrders(104));
    ASSERT_TRUE(eventually([&] { return order->isEnd_s(); }));
    EXPECT_EQ(order->getOrderedVolume(), 6) << "a cancel adds nothing";
}

TEST_F(GroupSimTest, AMembersOwnOrderNeverJoinsTheGroupsTrades) {
    auto a = ready(2, "u1");
    auto b = ready(3, "u2");
    makeGroup({a, b}, true);
    ASSERT_TRUE(start(a, '0', 1, 3500));  // the member's own order
    auto seller = ready(4, "u3");
    ASSERT_TRUE(start(seller, '1', 1, 3500));
    ASSERT_TRUE(eventually([&] { return a->positionSuit().trades().size() == 1; }));
    EXPECT_EQ(group->getTradedCount(), 0u);
    EXPECT_TRUE(group->groupOrders().getOrders().empty());
}

// Two members answering 10 and 4 (their long positions, for a closing sell):
// the group answers 4, once.
TEST_F(GroupSimTest, TheMaximumVolumeIsTheSmallestMembersAnswer) {
    for (auto [user, lots] : {std::pair{"u1", 10}, std::pair{"u2", 4}})
        front.broker().update("9999", user, [lots = lots](simctp::SimAccount& acc) {
            simctp::SimPosition p;
            p.instrument = "rb2410";
            p.exchange = "SHFE";
            p.yesterday = lots;
            acc.positions.push_back(p);
        });
    auto a = ready(2, "u1");
    auto b = ready(3, "u2");
    makeGroup({a, b}, true);
    deliveries();
    ASSERT_TRUE(group->queryMaxOrderVolume("rb2410", '1', '1', '1'));
    auto answer = nextMaxVolume();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->rec.MaxVolume, 4);
    EXPECT_EQ(group->pendingMaxVolumeRequests(), 0u);

    // An error answer of one member makes it 0.
    ASSERT_TRUE(group->queryMaxOrderVolume("xx9999", '1', '1', '1'));
    answer = nextMaxVolume();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->rec.MaxVolume, 0);

    // So does an answer that carries no record.
    front.answer("ReqQryMaxOrderVolume", "OnRspQryMaxOrderVolume", {});
    ASSERT_TRUE(group->queryMaxOrderVolume("rb2410", '1', '1', '1'));
    answer = nextMaxVolume();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->rec.MaxVolume, 0);
    EXPECT_EQ(group->pendingMaxVolumeRequests(), 0u);
}

// Questions faster than the broker answers: the queue keeps at most five
// waiting per kind and drops the oldest without notice; the dropped member
// counts as failed, so every question completes without the expiry.
TEST_F(GroupSimTest, AQueryDroppedByTheQueueCompletesItsQuestion) {
    auto a = ready(2, "u1");
    auto b = ready(3, "u2");
    makeGroup({a, b}, true);
    front.delay("ReqQryMaxOrderVolume", 300);
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(group->queryMaxOrderVolume("rb2410", '0', '0', '1'));
    EXPECT_LE(a->waitingCount(ReqQueryMaxOrderVolumeRequest::kKind), TradeBase::kMaxWaitingPerKind);
    EXPECT_TRUE(eventually([&] { return group->pendingMaxVolumeRequests() == 0; }));
}

// A member's question the broker never answers: the question completes
// with that member failed after the expiry instead of staying registered.
TEST_F(GroupSimTest, AQuestionWithASilentMemberExpires) {
    TimingProfile::getInstance().groupMaxVolumeExpiry = ms(300);
    auto a = ready(2, "u1");
    auto b = ready(3, "u2");
    makeGroup({a, b}, true);
    front.delay("ReqQryMaxOrderVolume", 2000);
    ASSERT_TRUE(group->queryMaxOrderVolume("rb2410", '0', '0', '1'));
    EXPECT_EQ(group->pendingMaxVolumeRequests(), 1u);
    EXPECT_TRUE(eventually([&] { return group->pendingMaxVolumeRequests() == 0; }));
    TimingProfile::getInstance().groupMaxVolumeExpiry = ms(10000);
}

// While the group is the default, every logged-in member is asked for its
// money each period; the member's request queue never holds more than its
// per-kind bound of money queries however fast the group asks (queries of the
// login itself may still wait beside them on a loaded machine).
TEST_F(GroupSimTest, MoneyQueriesWhileTheGroupIsTheDefaultStayBounded) {
    auto a = ready(2, "u1");
    auto b = ready(3, "u2");
    makeGroup({a, b}, true);
    auto countQueries = [&](const char* user) {
        size_t n = 0;
        for (const auto& r : front.received())
            if (r.name == "ReqQryTradingAccount" &&
                std::string(r.as<CTP_677::CThostFtdcQryTradingAccountField>().InvestorID) == user)
                ++n;
        return n;
    };
    constexpr int kMoneyQuery = trade_requests::QryTradingAccount::kKind;
    const size_t before = countQueries("u1");
    const auto started = std::chrono::steady_clock::now();
    group->setDefSelected(true);
    size_t worst = 0;
    ASSERT_TRUE(eventually([&] {
        worst = std::max({worst, a->waitingCount(kMoneyQuery), b->waitingCount(kMoneyQuery)});
        return countQueries("u1") >= before + 5;
    }));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    group->setDefSelected(false);
    const double perSecond = static_cast<double>(countQueries("u1") - before) / seconds;
    std::cout << "[ money ] member queries per second while the group is the default: " << perSecond << "\n";
    RecordProperty("money_queries_per_second", std::to_string(perSecond));
    EXPECT_LE(worst, TradeBase::kMaxWaitingPerKind);
    EXPECT_TRUE(eventually([&] { return group->pendingMoneyCount() == 0; }));
    EXPECT_TRUE(isValidNumber(group->getMoneyInfo().get(MoneyInfo::kBalance)));
    EXPECT_GT(group->getMoneyInfo().get(MoneyInfo::kBalance), 1000000);
}

}  // namespace
}  // namespace vxtest
