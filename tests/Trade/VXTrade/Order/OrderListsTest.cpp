// The account's root lists and the six order lists of the order grids: keys
// enter at the first report, move in time, leave the revocable lists when the
// order ends; month-roll roots are listed by their own row, also when they
// come back from "local.db".

#include <map>
#include <set>

#include <fmt/format.h>

#include "Halvane/MsgCenter/MsgIds.h"
#include "Order/OrderFixture.h"
#include "Trade/VXTrade/Strategy/TransMonthRule.h"
#include "VXUtility/Json/Json.h"

namespace orders {
namespace {

using ListsTest = OrderTest;

TEST_F(ListsTest, AnOrderIsListedByKindAndLeavesTheRevocableListsWhenItEnds) {
    struct Case {
        const char* code;
        int kindList;       // 1 futures, 2 options
        int revocableList;  // 7 futures, 8 options
    };
    int seq = 0;
    for (const Case& c : {Case{"rb2410", 1, 7}, Case{"m2409-C-3000", 2, 8}}) {
        SCOPED_TRACE(c.code);
        account->clearOrders();
        events();
        Order o;
        o.seq = ++seq;
        o.code = c.code;
        account->onRtnOrder(books::orderReport(o));
        EXPECT_TRUE(has(events(), kMsgOrdersChanged));
        for (int list : {0, c.kindList, 6, c.revocableList}) EXPECT_EQ(listIds(list), std::vector<int32_t>({seq})) << list;
        for (int list : {3 - c.kindList, 15 - c.revocableList}) EXPECT_TRUE(listIds(list).empty()) << list;

        o.status = '0';
        o.traded = o.volume;
        account->onRtnOrder(books::orderReport(o));
        EXPECT_TRUE(has(events(), kMsgOrdersChanged));
        EXPECT_EQ(listIds(0), std::vector<int32_t>({seq}));
        EXPECT_EQ(listIds(c.kindList), std::vector<int32_t>({seq}));
        EXPECT_TRUE(listIds(6).empty());
        EXPECT_TRUE(listIds(c.revocableList).empty());
    }
}

TEST_F(ListsTest, ANewInsertTimeMovesTheKeyWithoutAnEvent) {
    Order a, b;
    a.seq = 1;
    a.time = "09:30:00";
    b.seq = 2;
    b.time = "09:31:00";
    account->onRtnOrder(books::orderReport(a));
    account->onRtnOrder(books::orderReport(b));
    EXPECT_EQ(listIds(0), std::vector<int32_t>({2, 1}));
    events();
    a.time = "09:32:00";
    account->onRtnOrder(books::orderReport(a));
    EXPECT_EQ(listIds(0), std::vector<int32_t>({1, 2}));
    EXPECT_EQ(listIds(6), std::vector<int32_t>({1, 2}));
    // Not ready: no event from routing either.
    EXPECT_FALSE(has(events(), kMsgOrdersChanged));
}

TEST_F(ListsTest, OrdersOfOneSecondAreListedLargerKeyFirst) {
    for (int seq : {4, 9, 7}) {
        Order o;
        o.seq = seq;
        account->onRtnOrder(books::orderReport(o));
    }
    EXPECT_EQ(listIds(0), std::vector<int32_t>({9, 7, 4}));
}

// A day's orders as they come: each newer than the last, a few reported
// again with a later time, every third ended. The lists stay newest first
// with each order once, the ended ones only out of the revocable list.
TEST_F(ListsTest, ADayOfOrdersStaysNewestFirstWithMovedAndEndedOrders) {
    constexpr int kOrders = 3000;
    std::vector<std::string> times(kOrders + 1);
    auto timeOf = [](int second) {
        return fmt::format("{:02}:{:02}:{:02}", 9 + second / 3600, second / 60 % 60, second % 60);
    };
    std::map<int, int> secondOf;  // seq -> its list time
    std::set<int> revocable;
    auto report = [&](int seq, int second, bool ended) {
        times[seq] = timeOf(second);
        Order o;
        o.seq = seq;
        o.time = times[seq].c_str();
        if (ended) {
            o.status = '0';
            o.traded = o.volume;
        }
        account->onRtnOrder(books::orderReport(o));
        secondOf[seq] = second;
        if (ended) revocable.erase(seq);
        else revocable.insert(seq);
    };
    for (int seq = 1; seq <= kOrders; ++seq) {
        report(seq, seq / 4, false);  // four orders a second
        if (seq % 3 == 0) report(seq, seq / 4, true);
        if (seq % 500 == 0) {
            // A live order of earlier reported again with a later time.
            const int older = (seq - 250) % 3 == 0 ? seq - 251 : seq - 250;
            report(older, seq / 4 + 1, false);
        }
    }
    // Newest first: time, then the larger key.
    auto expected = [&](bool revocableOnly) {
        std::vector<std::pair<int, int>> rows;
        for (const auto& [seq, second] : secondOf)
            if (!revocableOnly || revocable.count(seq)) rows.emplace_back(second, seq);
        std::sort(rows.rbegin(), rows.rend());
        std::vector<int32_t> ids;
        for (const auto& row : rows) ids.push_back(row.second);
        return ids;
    };
    EXPECT_EQ(listIds(0), expected(false));
    EXPECT_EQ(listIds(1), expected(false));
    EXPECT_EQ(listIds(6), expected(true));
    EXPECT_EQ(listIds(7), expected(true));
}

TEST_F(ListsTest, OtherListTypesHaveNoView) {
    Order o;
    account->onRtnOrder(books::orderReport(o));
    for (int type : {-1, 3, 4, 5, 9}) {
        const auto view = account->getOrderKeys(type);
        EXPECT_FALSE(view.lock) << type;
        EXPECT_FALSE(view.list) << type;
    }
}

TEST_F(ListsTest, ClearOrdersEmptiesEveryListAndReleasesThePlainRoots) {
    auto r = root();
    account->addOrder(part(r));
    auto f = finalOf(*r);
    f->setRequestID(77);
    account->addFinalRequesting(f);
    auto g = finalOf(*root());
    g->setOrderID(5);
    account->addFinalOrdering(g);
    Order o;
    account->onRtnOrder(books::orderReport(o));
    ASSERT_EQ(account->plainOrderCount(), 1u);

    account->clearOrders();
    EXPECT_TRUE(r->isReleased());
    EXPECT_EQ(account->plainOrderCount(), 0u);
    EXPECT_EQ(account->requestingCount(), 0u);
    EXPECT_EQ(account->orderingCount(), 0u);
    for (int list : {0, 1, 2, 6, 7, 8}) EXPECT_TRUE(listIds(list).empty()) << list;
}

// Month-roll roots: a spread roll on the rb2410/rb2501 position, armed.
class MonthRollTest : public OrderTest {
protected:
    std::shared_ptr<TransMonthAccSmartOrder> armedRoll(int volume) {
        InsertOrderInfoEx r = request(volume, '1', '1');  // sells the long position
        r.code = infos().getTradeCodeKey(std::string_view("SP rb2410&rb2501"));
        // A spread roll with no quotes of the months yet: it waits, armed.
        auto rule = std::make_shared<TransMonthRule>();
        rule->moveMode = TransMonthRule::kSpread;
        r.rules.addRule(rule);
        auto roll = root<TransMonthAccSmartOrder>(r);
        std::unique_lock lock(roll->rootLock());
        roll->setRootAction_rw(RootSmartOrderBase::kRunning);
        roll->start_rw({});
        return roll;
    }
    PosKey longRb() const { return PosKey(rb, DirectionType::Buy, HedgeType::Speculation); }
    static std::string saved(const TransMonthAccSmartOrder& roll) {
        JDocMut doc;
        doc.create();
        roll.save(doc);
        return JsonText(doc).text();
    }
};

TEST_F(MonthRollTest, AnAddedRollIsListedFindableAndReservesItsVolume) {
    auto roll = armedRoll(3);
    account->addOrder({roll, static_cast<RootSmartOrderBase*>(roll.get())});
    EXPECT_TRUE(has(events(), kMsgOrdersChanged));
    for (int list : {0, 1, 6, 7}) EXPECT_EQ(listIds(list), std::vector<int32_t>({roll->getID()})) << list;
    auto row = account->getOrderInfoByKey({AccountBase::OrderListKey::kMonthRoll, roll->getID(), 0});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->getType(), TransMonthAccSmartOrder::kRowType);
    EXPECT_EQ(account->getTransMonthReservedVolume(longRb()), 3);
    EXPECT_EQ(account->plainOrderCount(), 0u);
}

// A logout releases an armed roll with the other roots: it stops watching
// the months' quotes instead of sending for an account that is gone.
TEST_F(MonthRollTest, ClearOrdersReleasesAnArmedRoll) {
    auto roll = armedRoll(3);
    account->addOrder({roll, static_cast<RootSmartOrderBase*>(roll.get())});
    ASSERT_TRUE(roll->getFlags() & SmartOrderBase::kWaitTrigger);
    account->clearOrders();
    EXPECT_TRUE(roll->isReleased());
    EXPECT_FALSE(roll->getFlags() & SmartOrderBase::kWaitTrigger) << "still watching the quotes";
    EXPECT_TRUE(account->getTransMonthOrders().empty());
    EXPECT_EQ(account->getTransMonthReservedVolume(longRb()), 0);
}

// A restart must not disarm the bookkeeping of an armed roll: it is filed as
// when it was added (month-roll list, index, order lists), so its row still
// stops it and its position keeps the volume reserved; nothing is saved or
// posted by the restore itself.
TEST_F(MonthRollTest, ARestoredRollIsFiledAsARollNotAsAPlainRoot) {
    auto roll = armedRoll(2);
    const std::string json = saved(*roll);
    {
        std::unique_lock lock(roll->rootLock());
        roll->release();
    }
    roots.clear();

    events();
    JDoc doc(json.data(), json.size());
    account->loadOrder(doc.root());
    EXPECT_TRUE(events().empty()) << "the restore posts nothing";
    EXPECT_EQ(account->plainOrderCount(), 0u);
    const auto rolls = account->getTransMonthOrders();
    ASSERT_EQ(rolls.size(), 1u);
    EXPECT_EQ(rolls[0]->getID(), roll->getID());
    EXPECT_EQ(rolls[0]->getRootAction(), RootSmartOrderBase::kPaused) << "saved running, back paused";
    for (int list : {0, 1, 6, 7}) EXPECT_EQ(listIds(list), std::vector<int32_t>({roll->getID()})) << list;
    EXPECT_EQ(account->getTransMonthReservedVolume(longRb()), 2);

    // Its row stops it: the reservation ends and it leaves the revocable lists.
    auto row = std::static_pointer_cast<TransMonthAccSmartOrder::Row>(
        account->getOrderInfoByKey({AccountBase::OrderListKey::kMonthRoll, roll->getID(), 0}));
    ASSERT_TRUE(row);
    auto restored = std::static_pointer_cast<TransMonthAccSmartOrder>(
        const_cast<TransMonthAccSmartOrder&>(row->order()).shared_from_this());
    restored->stop();
    EXPECT_EQ(account->getTransMonthReservedVolume(longRb()), 0);
    EXPECT_TRUE(listIds(6).empty());
    EXPECT_EQ(listIds(0), std::vector<int32_t>({roll->getID()}));
    account->clearOrders();
    std::unique_lock lock(restored->rootLock());
    restored->release();
}

}  // namespace
}  // namespace orders

namespace orders {
namespace {

// A root that carries a strategy rule (grid strategy, type 101).
class StrategyRoot : public AccSmartOrder {
public:
    using AccSmartOrder::AccSmartOrder;
    int32_t getStrategyType() const override { return 101; }
};

TEST_F(ListsTest, StrategyRootsAreListedNewestFirstAndDeletedByTheirId) {
    std::vector<std::shared_ptr<StrategyRoot>> made;
    for (int id : {5, 9, 7}) {
        const std::string json = R"({"e":[48,48,3500.0,0,1,3,51,49,49,1,"",false],"o1":)" + std::to_string(id) +
                                 R"(,"o2":1718150400,"o0":1,"o5":[64],"r":)" + std::to_string(account->getID()) +
                                 R"(,"a":"rb2410","rob0":[0,3306,2]})";
        JDoc doc(json.data(), json.size());
        auto root = std::make_shared<StrategyRoot>(doc.root());
        made.push_back(root);
        account->addOrder({root, static_cast<RootSmartOrderBase*>(root.get())});
    }
    EXPECT_TRUE(has(events(), kMsgSmartOrderAdded));
    EXPECT_EQ(account->getStrategyOrders(101), std::vector<int32_t>({9, 7, 5}));
    EXPECT_TRUE(account->getStrategyOrders(102).empty());
    EXPECT_EQ(account->getUnfinishedStrategyOrders().size(), 3u);
    EXPECT_EQ(account->plainOrderCount(), 0u);

    EXPECT_STREQ(account->delStrategyOrderByID(101, 8), AccountBase::kNoStrategyText);
    for (const auto& r : made) EXPECT_FALSE(r->isReleased());
    EXPECT_EQ(account->delStrategyOrderByID(101, 7), nullptr);
    EXPECT_TRUE(made[2]->isReleased());
    EXPECT_EQ(account->getStrategyOrders(101), std::vector<int32_t>({9, 5})) << "still listed, skipped";
    account->clearOrders();
    for (const auto& r : made) EXPECT_TRUE(r->isReleased());
}

// A root of the spread-repair kind (type 344).
class RepairRoot : public AccSmartOrder {
public:
    using AccSmartOrder::AccSmartOrder;
    uint16_t getType() const override { return 344; }
};

std::shared_ptr<StrategyRoot> strategyRoot(AccountBase& account, int id) {
    const std::string json = R"({"e":[48,48,3500.0,0,1,3,51,49,49,1,"",false],"o1":)" + std::to_string(id) +
                             R"(,"o2":1718150400,"o0":1,"o5":[64],"r":)" + std::to_string(account.getID()) +
                             R"(,"a":"rb2410","rob0":[0,3306,2]})";
    JDoc doc(json.data(), json.size());
    return std::make_shared<StrategyRoot>(doc.root());
}

// What survives a restart of the program: the spread-repair roots ("acc0")
// and the strategy roots ("acc1") still alive, each as its own save; plain
// roots come back through their final orders only.
TEST_F(ListsTest, SavedOrdersAreTheLiveRepairRootsAndTheLiveStrategyRoots) {
    account->addOrder(part(root()));
    auto kept = root<RepairRoot>(request());
    auto dropped = root<RepairRoot>(request());
    for (const auto& r : {kept, dropped}) account->addOrder(part(r));
    {
        std::unique_lock lock(dropped->rootLock());
        dropped->release();
    }
    std::vector<std::shared_ptr<StrategyRoot>> strategies;
    for (int id : {5, 9}) {
        strategies.push_back(strategyRoot(*account, id));
        account->addOrder({strategies.back(), static_cast<RootSmartOrderBase*>(strategies.back().get())});
    }
    ASSERT_EQ(account->delStrategyOrderByID(101, 5), nullptr);

    JDocMut saved;
    saved.create();
    account->saveOrders(saved);
    const std::string text = JsonText(saved).text();
    JDoc doc(text.data(), text.size());
    const JArr acc0(doc.root()["acc0"]);
    ASSERT_EQ(acc0.size(), 1u) << text;
    EXPECT_EQ(acc0[0]["o1"].toInt(), kept->getID());
    const JArr acc1(doc.root()["acc1"]);
    ASSERT_EQ(acc1.size(), 1u) << text;
    EXPECT_EQ(acc1[0]["o1"].toInt(), 9);
    // Each element is the root's own save: it loads back as that root.
    JDocMut own;
    own.create();
    {
        std::shared_lock lock(kept->rootLock());
        part(kept)->save(own);
    }
    EXPECT_NE(text.find(JsonText(own).text()), std::string::npos);
    account->clearOrders();
}

}  // namespace
}  // namespace orders
