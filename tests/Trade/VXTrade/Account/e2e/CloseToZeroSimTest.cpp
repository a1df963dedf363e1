// Closing a position to nothing against the simulated broker, with the fills
// before the order's report (how the broker reports) and after it: the
// emptied position leaves the lists with nothing available, a reopening
// shows only its own lots, and a partial close whose rest is cancelled
// leaves nothing frozen. A group close then sizes its members from these
// figures: a member that closed everything is sent nothing.

#include <algorithm>
#include <map>

#include "Account/e2e/BrokerBooksFixture.h"
#include "Account/e2e/LimitOrder.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Order/GroupSmartOrder.h"

namespace vxtest {
namespace {

// One position kind: the instrument, whether its 2 lots were opened today
// (else yesterday's, from the broker's start-up answers) and the offset that
// closes them.
struct Kind {
    const char* name;
    const char* instrument;
    const char* exchange;
    bool today;
    char closeOffset;
    double bid, ask;
};

const Kind kKinds[] = {
    {"SHFE yesterday", "rb2410", "SHFE", false, THOST_FTDC_OF_Close, 3498, 3500},
    {"SHFE today", "rb2410", "SHFE", true, THOST_FTDC_OF_CloseToday, 3498, 3500},
    {"DCE", "m2409", "DCE", false, THOST_FTDC_OF_Close, 3000, 3002},
};

class CloseToZeroSim : public BrokerBooksSim, public ::testing::WithParamInterface<std::tuple<Kind, bool>> {
protected:
    void SetUp() override {
        BrokerBooksSim::SetUp();
        front.broker().setReportScript({.orderBeforeTrades = std::get<1>(GetParam())});
        front.broker().setBook(kind().instrument, {{kind().bid, 20}}, {{kind().ask, 20}}, kind().ask + 300,
                               kind().bid - 300);
        if (!kind().today) {
            auto u1 = *front.broker().account("9999", "u1");
            hold(u1, {kind().instrument, kind().exchange, THOST_FTDC_D_Buy, 2, kind().ask, "      11"});
            front.broker().addAccount(u1);
        }
    }
    const Kind& kind() const { return std::get<0>(GetParam()); }

    std::shared_ptr<Account> generatedAccount(uint32_t id, const char* user) {
        auto a = logIn(id, user);
        EXPECT_TRUE(waitEvent(*a, kMsgAccLoggedIn));
        EXPECT_TRUE(waitEvent(*a, kMsgPositionsQueried));
        EXPECT_TRUE(eventually([&] { return a->waitingCount() == 0 && !a->getCurrentRequest(0); }));
        return a;
    }
    // One order sent, settled as the broker has it, its fills booked.
    void trade(AccountBase& a, char direction, char offset, int volume, OrderStatus settled) {
        const size_t sent = front.broker().orders().size();
        send(a, {.instrument = kind().instrument, .direction = direction, .offset = offset,
                 .price = direction == THOST_FTDC_D_Buy ? kind().ask : kind().bid, .volume = volume});
        ASSERT_TRUE(eventually([&] { return front.broker().orders().size() == sent + 1; }));
        ASSERT_TRUE(ordersSettled(a, lastSeq(), settled));
        ASSERT_TRUE(tradesArrived(a));
    }
    LocalPosInfoPtr longPos(const AccountBase& a) const {
        return a.getPosInfo(PosKey(CodeInfos::getInstance().getTradeCodeKey(std::string_view(kind().instrument)),
                                   DirectionType::Buy, HedgeType::Speculation));
    }
    char offsetOfTodaysLots() const {
        return std::string_view(kind().exchange) == "SHFE" ? THOST_FTDC_OF_CloseToday : THOST_FTDC_OF_Close;
    }
};

TEST_P(CloseToZeroSim, ClosedPositionLeavesNoPhantomLots) {
    auto a = generatedAccount(2, "u1");
    if (kind().today) trade(*a, THOST_FTDC_D_Buy, THOST_FTDC_OF_Open, 2, OrderStatus::AllTraded);
    ASSERT_TRUE(eventually([&] { return longPos(*a) && longPos(*a)->getAvailable() == 2; }));

    trade(*a, THOST_FTDC_D_Sell, kind().closeOffset, 2, OrderStatus::AllTraded);
    // A booked fill reaches the positions right after the trade list.
    EXPECT_TRUE(eventually([&] { return !longPos(*a); })) << "an emptied position is not listed";
    EXPECT_EQ(a->getPosInfoCount(0), 0u);
    expectEqualToBroker(*a, "closed to zero");

    trade(*a, THOST_FTDC_D_Buy, THOST_FTDC_OF_Open, 1, OrderStatus::AllTraded);
    ASSERT_TRUE(eventually([&] { return longPos(*a) && longPos(*a)->getVolume() == 1; }));
    EXPECT_EQ(longPos(*a)->getAvailable(), 1) << "only the reopened lot";
    expectEqualToBroker(*a, "reopened 1");

    // 2 held today; only 1 lot bid: the close of 2 fills 1 and the rest is cancelled.
    trade(*a, THOST_FTDC_D_Buy, THOST_FTDC_OF_Open, 1, OrderStatus::AllTraded);
    ASSERT_TRUE(eventually([&] { return longPos(*a) && longPos(*a)->getVolume() == 2; }));
    front.broker().setBook(kind().instrument, {{kind().bid, 1}}, {{kind().ask, 20}}, kind().ask + 300,
                           kind().bid - 300);
    trade(*a, THOST_FTDC_D_Sell, offsetOfTodaysLots(), 2, OrderStatus::PartTraded);
    const int32_t seq = lastSeq();
    EXPECT_TRUE(a->cancelOrderByOrderKey(seq, 104).empty());
    ASSERT_TRUE(ordersSettled(*a, seq, OrderStatus::Canceled));
    // The record's status comes before the suit releases the freeze.
    EXPECT_TRUE(eventually([&] {
        auto p = longPos(*a);
        return p && p->getVolume() == 1 && p->getAvailable() == 1 && p->tdCloseFrozen + p->ydCloseFrozen == 0;
    }));
    expectEqualToBroker(*a, "partial close cancelled");
}

INSTANTIATE_TEST_SUITE_P(BothReportOrders, CloseToZeroSim,
                         ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::Bool()),
                         [](const auto& info) {
                             std::string name = std::string(std::get<0>(info.param).name) +
                                                (std::get<1>(info.param) ? "_OrderFirst" : "_TradesFirst");
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// Three members holding 3, 2 and 2 yesterday lots; the third closes its 2
// (fills first, as the broker reports). A group close of 5 then sends 3 and 2
// and nothing to the member that holds nothing.
class GroupCloseSim : public BrokerBooksSim {
protected:
    void SetUp() override {
        BrokerBooksSim::SetUp();
        addInvestor("u3");
        const std::pair<const char*, int> held[] = {{"u1", 3}, {"u2", 2}, {"u3", 2}};
        for (const auto& [user, lots] : held) {
            auto acc = *front.broker().account("9999", user);
            hold(acc, {"rb2410", "SHFE", THOST_FTDC_D_Buy, lots, 3500, "      11"});
            front.broker().addAccount(acc);
        }
        front.broker().setBook("rb2410", {{3498, 2}}, {}, 3800, 3200);
    }
    void TearDown() override {
        if (group) group->groupOrders().clear();
        for (auto& a : accounts)
            if (a) a->setGroup(nullptr);
        group.reset();
        for (auto& r : roots) {
            std::unique_lock lock(r->rootLock());
            if (!r->isReleased()) r->release();
        }
        roots.clear();
        BrokerBooksSim::TearDown();
    }
    std::shared_ptr<AccGroup> group;
    std::vector<std::shared_ptr<GroupSmartOrder>> roots;
};

TEST_F(GroupCloseSim, AMemberThatClosedEverythingIsSentNothing) {
    std::vector<std::shared_ptr<Account>> members;
    for (auto [id, user] : {std::pair{2u, "u1"}, std::pair{3u, "u2"}, std::pair{4u, "u3"}}) {
        auto a = logIn(id, user);
        ASSERT_TRUE(waitEvent(*a, kMsgAccLoggedIn));
        ASSERT_TRUE(waitEvent(*a, kMsgPositionsQueried));
        ASSERT_TRUE(eventually([&] { return a->waitingCount() == 0 && !a->getCurrentRequest(0); }));
        members.push_back(a);
    }
    AccountBase& third = *members[2];
    const size_t before = front.broker().orders().size();
    send(third, {.direction = THOST_FTDC_D_Sell, .offset = THOST_FTDC_OF_Close, .price = 3498, .volume = 2});
    ASSERT_TRUE(eventually([&] { return front.broker().orders().size() == before + 1; }));
    ASSERT_TRUE(ordersSettled(third, lastSeq(), OrderStatus::AllTraded));
    ASSERT_TRUE(tradesArrived(third));
    const PosKey key(CodeInfos::getInstance().getTradeCodeKey(std::string_view("rb2410")), DirectionType::Buy,
                     HedgeType::Speculation);
    ASSERT_TRUE(eventually([&] { return !third.getPosInfo(key); }));

    group = std::make_shared<AccGroup>(AccountMgr::newAccID(), L"组", true);
    for (const auto& m : members) {
        m->setGroup(group);
        group->_addAcc(m);
    }
    auto order = startLimitOrder<GroupSmartOrder>(SelAccGroup(group), "rb2410", THOST_FTDC_D_Sell,
                                                  THOST_FTDC_OF_Close, 5, 3498);
    ASSERT_TRUE(order);
    roots.push_back(order);
    std::map<int32_t, int> sent;
    for (const auto& m : order->membersUnsafe()) sent[m->getAccountID()] = m->getInsertOrderInfo().volume;
    EXPECT_EQ(sent, (std::map<int32_t, int>{{2, 3}, {3, 2}}));
}

}  // namespace
}  // namespace vxtest
