// A trade counts only for the account its order went out on: trade ids are
// unique within one account's book, so a trade of another account routed to
// a final order is refused with one record, whatever order key it names. The
// account is the final order's own: the root's below an account root, the
// member's below a group order, the head's below a chain that trades for
// another account than its root.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Account/GroupFixture.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/GroupSmartOrder.h"
#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "support/TestSupport.h"

namespace groups {
namespace {

class TradeAccountTest : public GroupTest {
protected:
    void SetUp() override {
        GroupTest::SetUp();
        for (const auto& a : {account, second}) a->positionSuit().setGenerated(true);
    }
    void TearDown() override {
        for (const auto& root : roots) {
            std::unique_lock lock(root->rootLock());
            if (!root->isReleased()) root->release();
        }
        roots.clear();
        group->groupOrders().clear();
        account->clearOrders();
        second->clearOrders();
        GroupTest::TearDown();
    }

    InsertOrderInfoEx request(const SelAccGroup& target) const {
        InsertOrderInfoEx r(rb, target);
        r.direction = '0';
        r.offsetFlag = '0';
        r.price = 3500;
        r.volume = 2;
        r.priceType = PriceType::Limit;
        return r;
    }

    // The tree of a case and the final order and account node the trade meets.
    struct Tree {
        std::shared_ptr<FinalOrderBase> final;
        const AccSmartOrderBase* accNode = nullptr;
    };
    // An account root of the books' account.
    Tree accountRoot() {
        auto r = std::make_shared<AccSmartOrder>(request(SelAccGroup(account)), 3306);
        roots.push_back(r);
        std::unique_lock lock(r->rootLock());
        r->genOrder_rw();
        return {std::static_pointer_cast<FinalOrderBase>(r->getChild()), r.get()};
    }
    // A group order; the second member's sub-order.
    Tree groupMember() {
        auto g = std::make_shared<GroupSmartOrder>(request(SelAccGroup(group)), 3306, group);
        {
            std::unique_lock lock(g->rootLock());
            EXPECT_TRUE(g->genAccOrders({account, second}));
        }
        {
            std::unique_lock lock(group->groupOrders().ordersLock());
            group->groupOrders().addOrderUnsafe(g);
        }
        const GroupAccSmartOrderRef member = g->membersUnsafe().at(1);
        return {std::static_pointer_cast<FinalOrderBase>(member->getChild()), member.get()};
    }
    // An account root of the books' account whose chain is headed by a node
    // trading for the second account.
    Tree headOfSecond() {
        auto r = std::make_shared<AccSmartOrder>(request(SelAccGroup(account)), 3306);
        roots.push_back(r);
        std::unique_lock lock(r->rootLock());
        auto head = RulePackage().newFullOrderEx_rw(*r, AccKey(second->getAccountID()), rb, r->getInsertOrderInfo(), r);
        r->setOrder(head);
        return {std::static_pointer_cast<FinalOrderBase>(head->getChild()), r.get()};
    }

    // Sends `f` through `owner` and links it with the owner's first report.
    static void link(Account& owner, const std::shared_ptr<FinalOrderBase>& f, int requestId, int seq) {
        f->setRequestID(requestId);
        f->setSession(1, 100);
        owner.addFinalRequesting(f);
        Order o;
        o.seq = seq;
        o.volume = 2;
        auto rec = orderReport(o);
        rec.RequestID = requestId;
        rec.FrontID = 1;
        rec.SessionID = 100;
        owner.onRtnOrder(rec);
    }

    std::vector<std::shared_ptr<AccSmartOrder>> roots;
};

TEST_F(TradeAccountTest, ATradeCountsOnlyForTheAccountItsOrderWentOutOn) {
    enum Kind { kAccountRoot, kGroupMember, kHeadOfSecond };
    struct Case {
        Kind kind;
        bool fromSecond;  // the trade's account: the second one, else the books' own
        bool counted;
    };
    const Case cases[] = {
        {kAccountRoot, false, true}, {kAccountRoot, true, false},  {kGroupMember, true, true},
        {kGroupMember, false, false}, {kHeadOfSecond, true, true}, {kHeadOfSecond, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.fromSecond);
        ++n;
        const Tree tree =
            c.kind == kAccountRoot ? accountRoot() : c.kind == kGroupMember ? groupMember() : headOfSecond();
        ASSERT_TRUE(tree.final);
        Account& sentBy = c.kind == kAccountRoot ? *account : *second;
        ASSERT_EQ(tree.final->getAccRef().get(), &sentBy);
        const int seq = 20 + n;
        link(sentBy, tree.final, 40 + n, seq);
        ASSERT_EQ(tree.final->getOrderKey(), seq);

        Trade fill;
        fill.seq = seq;
        const Account& tradedBy = c.fromSecond ? *second : *account;
        const TradedInfo trade(tradedBy.getAccountID(), sentBy.positionSuit().orders().getOrderInfo(seq),
                               tradeReport(fill));
        vxtest::AssertCounter asserts;
        EXPECT_EQ(tree.final->onRtnTradeRoute(trade), c.counted);
        EXPECT_EQ(asserts.delta(), c.counted ? 0u : 1u);
        EXPECT_EQ(tree.accNode->recorder().getTradedVolume(), c.counted ? 1 : 0);
        EXPECT_EQ(static_cast<bool>(tree.final->getFlags() & SmartOrderBase::kTraded), c.counted);
    }
}

}  // namespace
}  // namespace groups
