// An account group over two member accounts without a broker: position
// totals and their rows, membership changes, the money cycle, the maximum
// volume question when no member can be asked, the merged order statistic,
// forwarding to a logged-in member, and rebuilds that outlive the group.

#include <gtest/gtest.h>

#include <cstring>
#include <atomic>
#include <thread>
#include <vector>

#include "Account/GroupFixture.h"
#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/Thread/ThreadPool.h"
#include "Include/VXTiming.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/OrderStatistic.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "Trade/VXTrade/TradeQueryRequests.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"

namespace groups {
namespace {

// True once the condition holds, false after 10 s.
template <class F>
bool eventually(F&& cond) {
    // The condition runs on the calling thread and is tested before the deadline, so it is
    // evaluated at least once and may itself do work, such as taking pending events. The steady
    // clock keeps the limit unaffected by changes of the system time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

using TotalsTest = GroupTest;

// The example of the totals: 2 at 100 and 3 at 110 make 5 at 106.
TEST_F(TotalsTest, MembersAreSummedWithVolumeWeightedAveragesInAccountOrder) {
    // The second member's position is opened first on purpose: the member rows checked below must
    // come in account order, not in the order the positions arose.
    open(*second, {.id = "     2", .code = "m2409", .volume = 3, .price = 110, .exchange = "DCE"});
    open(*account, {.id = "     1", .code = "m2409", .volume = 2, .price = 100, .exchange = "DCE"});
    group->updateTotalPositions();
    const auto total = group->getPosInfo(PosKey(m09, DirectionType::Buy, HedgeType('1')));
    ASSERT_TRUE(total);
    EXPECT_EQ(total->getVolume(), 5);
    // (2 * 100 + 3 * 110) / 5 = 530 / 5 = 106. A plain mean of the two prices would give 105, so
    // this tells a weighted average from an unweighted one.
    EXPECT_DOUBLE_EQ(total->getOpenPrice(), 106);
    // Started from 0 and folded from the members' computed prices, not a dash.
    EXPECT_DOUBLE_EQ(total->getPosPrice(), 106);
    ASSERT_EQ(total->getAccCount(), 2u);
    EXPECT_EQ(total->getAccPos(0)->getAccountID(), static_cast<int32_t>(account->getID()));
    EXPECT_EQ(total->getAccPos(1)->getAccountID(), static_cast<int32_t>(second->getID()));
    EXPECT_EQ(count(groupEvents(), kMsgPositionsQueried), 1u);
}

TEST_F(TotalsTest, AMembersAbandonFrozenVolumeDoesNotReduceTheTotalsAvailableVolume) {
    open(*account, {.id = "     1", .code = "m2409", .volume = 2, .price = 100, .exchange = "DCE"});
    open(*second, {.id = "     2", .code = "m2409", .volume = 3, .price = 110, .exchange = "DCE"});
    // The frozen volumes are written straight into the members' positions, and before the rebuild,
    // because the totals take their figures from the members while they are rebuilt.
    pos(*second, m09)->tdAbandonFrozen = 1;
    pos(*account, m09)->tdCloseFrozen = 1;
    group->updateTotalPositions();
    const auto total = group->getPosInfo(PosKey(m09, DirectionType::Buy, HedgeType('1')));
    ASSERT_TRUE(total);
    EXPECT_EQ(total->tdAbandonFrozen, 0);
    // 2 + 3 = 5 held, less the one close-frozen lot, leaves 4. If the abandon-frozen lot were
    // carried into the total as well, the answer would be 3.
    EXPECT_EQ(total->getAvailable(), 4) << "only the close-frozen lot is held back";
}

TEST_F(TotalsTest, LongAndShortAreTwoTotalsAndTheHedgeFlagFilters) {
    open(*account, {.id = "     1", .code = "m2409", .volume = 2, .price = 100, .exchange = "DCE"});
    // Direction '1' makes this a short position, so it cannot be netted against the first member's
    // long one: m2409 ends up with two totals, of 2 and of 1.
    open(*second, {.id = "     2", .code = "m2409", .direction = '1', .volume = 1, .price = 101, .exchange = "DCE"});
    open(*second, {.id = "     3", .code = "m2409-C-3000", .volume = 1, .price = 12, .exchange = "DCE"});
    group->updateTotalPositions();
    // A hedge flag of 0 matches any flag, while '1' and '3' match just themselves. The option
    // m2409-C-3000 is not counted under m2409, since the look-up goes by the whole code.
    EXPECT_EQ(group->getPosInfoBases(m09, 0).size(), 2u);
    EXPECT_EQ(group->getPosInfoBases(m09, '1').size(), 2u);
    EXPECT_TRUE(group->getPosInfoBases(m09, '3').empty());
    EXPECT_TRUE(group->getPosInfoBases(CodeKey(), 0).empty());
    const auto totals = group->getTotals();
    ASSERT_TRUE(totals);
    EXPECT_EQ(totals->getAll().size(), 3u);
    ASSERT_EQ(totals->getOptions().size(), 1u);
    EXPECT_EQ(totals->getOptions()[0]->code, option);
    CodeKeySet keys;
    group->getPositionCodeKeys(keys);
    // Three totals but two keys: the long and the short total of m2409 share one code, and the
    // option adds the second.
    EXPECT_EQ(keys.size(), 2u);
}

TEST_F(TotalsTest, BeforeTheFirstRebuildPositionLookUpsAnswerEmpty) {
    open(*account, {.id = "     1", .code = "m2409", .volume = 2, .price = 100, .exchange = "DCE"});
    // Opening a position on a member does not rebuild the group, so the set is still null here
    // rather than empty. Callers have to test the pointer before they use it.
    EXPECT_FALSE(group->getTotals());
    EXPECT_TRUE(group->getPosInfoBases(m09, 0).empty());
    EXPECT_FALSE(group->getPosInfo(PosKey(m09, DirectionType::Buy, HedgeType('1'))));
}

// Rows: the totals m2409 (both members), m2501 (the second alone) and rb2410
// (both members); below each expanded total one row per member in account
// order, whichever totals are expanded and however many at once.
TEST_F(TotalsTest, TheRowViewListsMembersBelowEachExpandedTotal) {
    open(*account, {.id = "     1", .code = "m2409", .volume = 2, .price = 100, .exchange = "DCE"});
    open(*second, {.id = "     2", .code = "m2409", .volume = 3, .price = 110, .exchange = "DCE"});
    open(*second, {.id = "     3", .code = "m2501", .volume = 1, .price = 120, .exchange = "DCE"});
    open(*second, {.id = "     4", .code = "rb2410", .volume = 1, .price = 3500});
    open(*account, {.id = "     5", .code = "rb2410", .volume = 2, .price = 3510});
    group->updateTotalPositions();
    const auto totals = group->getTotals();
    ASSERT_EQ(totals->getAll().size(), 3u);
    // The totals come sorted by instrument, not by the order of the fills above. The three
    // assertions that follow pin this down, because the expected rows of the cases are written in
    // that order.
    const auto m09Total = totals->getAll()[0], m01Total = totals->getAll()[1], rbTotal = totals->getAll()[2];
    ASSERT_EQ(m09Total->code, m09);
    ASSERT_EQ(m01Total->code, m01);
    ASSERT_EQ(rbTotal->code, rb);
    GroupTotalPosInfos::PosInfos rows(totals->getAll());

    struct Row {
        GroupTotalPosInfoPtr total;
        LocalPosInfoPtr member;  // empty on a total's own row
    };
    // A row as the grid would name it: the total's instrument, and the member's account.
    const auto text = [](const GroupTotalPosInfoPtr& total, const LocalPosInfoPtr& member) {
        if (!total) return std::string("no row");
        return std::string(total->getTradeCode()) +
               (member ? " of account " + std::to_string(member->getAccountID()) : std::string());
    };
    // The member rows hold the position objects of the accounts themselves, so the comparison by
    // address below shows that the view hands out the members' own positions and no copies.
    const Row m09Row{m09Total, nullptr}, m09A{m09Total, pos(*account, m09)}, m09B{m09Total, pos(*second, m09)};
    const Row m01Row{m01Total, nullptr}, m01B{m01Total, pos(*second, m01)};
    const Row rbRow{rbTotal, nullptr}, rbA{rbTotal, pos(*account, rb)}, rbB{rbTotal, pos(*second, rb)};
    const struct Case {
        const char* name;
        std::vector<GroupTotalPosInfoPtr> expanded;
        std::vector<Row> rows;
    } cases[] = {
        {"none", {}, {m09Row, m01Row, rbRow}},
        {"the first", {m09Total}, {m09Row, m09A, m09B, m01Row, rbRow}},
        {"the last", {rbTotal}, {m09Row, m01Row, rbRow, rbA, rbB}},
        {"first and last", {m09Total, rbTotal}, {m09Row, m09A, m09B, m01Row, rbRow, rbA, rbB}},
        {"every total", {m09Total, m01Total, rbTotal}, {m09Row, m09A, m09B, m01Row, m01B, rbRow, rbA, rbB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Expansion is recorded by position key and not by row number, so expanding one total does
        // not shift the meaning of the entries for the totals below it.
        GroupTotalPosInfos::PosInfos::ExpandedKeys expanded;
        for (const auto& total : c.expanded) expanded.insert(PosKey(*total));
        vxtest::AssertCounter asserts;
        // The count is the number of totals plus the members of the expanded ones. With the first
        // and the last expanded it is 3 + 2 + 2 = 7, and the m2501 total stands at index 3, after
        // the two members of m2409.
        ASSERT_EQ(rows.getCount(expanded), c.rows.size());
        for (size_t i = 0; i < c.rows.size(); ++i) {
            SCOPED_TRACE(i);
            const auto r = rows.getPosByIndex(i, expanded);
            EXPECT_EQ(r.index, i);
            // The readable text is compared before the addresses, so that a failure names the
            // instrument and account of the wrong row and not just two pointers.
            EXPECT_EQ(text(r.total, r.member), text(c.rows[i].total, c.rows[i].member));
            EXPECT_EQ(r.total.get(), c.rows[i].total.get()) << "the total itself";
            EXPECT_EQ(r.member.get(), c.rows[i].member.get()) << "the member's own position";
        }
        // One past the last row answers with an empty total and an empty member and leaves no
        // assertion record, unlike a member index past the end of a total.
        const auto past = rows.getPosByIndex(c.rows.size(), expanded);
        EXPECT_EQ(text(past.total, past.member), "no row") << "beyond the last row";
        EXPECT_EQ(asserts.delta(), 0u);
    }
}

TEST_F(TotalsTest, AMemberIndexPastTheEndIsEmptyWithARecord) {
    open(*account, {.id = "     1", .code = "m2409", .volume = 2, .price = 100, .exchange = "DCE"});
    group->updateTotalPositions();
    const auto total = group->getTotals()->getAll().at(0);
    vxtest::AssertCounter asserts;
    // One member holds the instrument, so 0 is the last valid index although the group has two
    // accounts.
    EXPECT_FALSE(total->getAccPos(1));
    EXPECT_EQ(asserts.delta(), 1u);
}

// Readers keep the set they hold; a rebuild publishes a new one.
TEST_F(TotalsTest, ARebuildPublishesANewSetAndLeavesTheOldOneToItsReaders) {
    open(*account, {.id = "     1", .code = "m2409", .volume = 2, .price = 100, .exchange = "DCE"});
    group->updateTotalPositions();
    const auto old = group->getTotals();
    open(*account, {.id = "     2", .code = "m2409", .volume = 1, .price = 100, .exchange = "DCE"});
    // The new set is read straight after this call without a wait, so the test relies on the
    // rebuild having finished when the call returns. The burst test below, where several rebuilds
    // compete, has to poll instead.
    group->onAccPositionsReceived(*account);
    const auto now = group->getTotals();
    // Without two distinct sets the volume checks would mean nothing: the old one must still say 2
    // while the new one says 2 + 1 = 3.
    ASSERT_NE(old, now);
    EXPECT_EQ(old->getAll().at(0)->getVolume(), 2);
    EXPECT_EQ(now->getAll().at(0)->getVolume(), 3);
}

// Many members answering at once: each answer is served by a rebuild that
// started after it, and the burst ends with no rebuild running.
TEST_F(TotalsTest, ABurstOfMemberAnswersEndsWithTotalsOfTheLastPositions) {
    open(*account, {.id = "     1", .code = "m2409", .volume = 1, .price = 100, .exchange = "DCE"});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Four threads with 50 answers each make 200 requests for a rebuild, which overlap.
            // The positions stay unchanged during this part, so what is under test is the handling
            // of the requests.
            for (int i = 0; i < 50; ++i) group->onAccPositionsReceived(*account);
        });
    for (auto& t : threads) t.join();
    // The position changes after the threads have been joined, and just one more answer follows
    // it. A total of 1 + 4 = 5 can therefore come only from a rebuild that read the positions
    // after this line; a lost last request would leave 1.
    open(*account, {.id = "     2", .code = "m2409", .volume = 4, .price = 100, .exchange = "DCE"});
    group->onAccPositionsReceived(*account);
    // Polled because a rebuild from the burst may still be running when the last answer arrives,
    // in which case its totals come later. The pointer is tested first, as it is null until a set
    // is published.
    ASSERT_TRUE(eventually([&] {
        const auto totals = group->getTotals();
        return totals && totals->getAll().size() == 1 && totals->getAll()[0]->getVolume() == 5;
    }));
}

// Rebuilds queued on the pool hold the group weakly: a group dropped while
// its members' answers pour in goes away, and its late tasks do nothing.
TEST_F(TotalsTest, RebuildTasksThatOutliveTheGroupDoNothing) {
    open(*account, {.id = "     1", .code = "m2409", .volume = 1, .price = 100, .exchange = "DCE"});
    // The weak pointer watches the group without keeping it alive, so it expires exactly when the
    // last owner has let go.
    std::weak_ptr<AccGroup> weak = group;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([g = group, this] {
            for (int i = 0; i < 50; ++i) g->onAccPositionsReceived(*account);
        });
    for (auto& t : threads) t.join();
    // The members' links to the group are cleared before the test's own reference is dropped, so
    // that the accounts, which live on in the fixture, no longer refer to it.
    for (const auto& a : {account, second}) a->setGroup(nullptr);
    group.reset();
    // Undelivered events hold the group too.
    EXPECT_TRUE(eventually([&] {
        // Events are taken on each poll and not once beforehand, because a task still finishing
        // may post another event that holds the group.
        CompanyMsgCenter::getInstance().takePending();
        return weak.expired();
    }));
}

// A member's positions emptied while rebuilds read them: each rebuild works
// on the positions it copied and the last one sees the emptied member.
TEST_F(TotalsTest, AMemberWhosePositionsVanishMidRebuild) {
    std::atomic<bool> stop{false};
    std::thread rebuilder([&] {
        while (!stop.load()) group->updateTotalPositions();
    });
    for (int i = 0; i < 20; ++i) {
        // Opening and clearing alternate while the other thread rebuilds without pause, so a
        // rebuild can meet the member with a position, without one, or in between. The totals of
        // that phase are not checked, as either result is legitimate.
        open(*second, {.id = "     7", .code = "m2409", .volume = 2, .price = 100, .exchange = "DCE"});
        second->positionSuit().clear();
    }
    stop.store(true);
    rebuilder.join();
    // The rebuilder is joined first, so this rebuild runs alone after the last clear and its
    // result is certain. The set then exists but has no entries, which differs from the null set
    // before a first rebuild.
    group->updateTotalPositions();
    EXPECT_TRUE(group->getTotals()->getAll().empty());
}

using MembersTest = GroupTest;

TEST_F(MembersTest, AddingAMemberTwiceKeepsOneEntryAfterARecord) {
    vxtest::AssertCounter asserts;
    // Adding a member that is already there still answers true, since the account is in the group
    // afterwards; the assertion record is the sign of the duplicate. A null account is refused
    // with false.
    EXPECT_TRUE(group->_addAcc(account));
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(group->getAccCount(), 2u);
    EXPECT_FALSE(group->_addAcc(nullptr));
}

TEST_F(MembersTest, RemovingAMemberDropsItsTradesAndRebuildsTheTotals) {
    open(*account, {.id = "     1", .code = "m2409", .volume = 2, .price = 100, .exchange = "DCE"});
    open(*second, {.id = "     2", .code = "m2409", .volume = 3, .price = 110, .exchange = "DCE"});
    group->updateTotalPositions();
    // A trade of a group order of each member.
    group->groupOrders();
    auto tradeA = account->positionSuit().trades().getTradedInfo("     1", "DCE");
    auto tradeB = second->positionSuit().trades().getTradedInfo("     2", "DCE");
    ASSERT_TRUE(tradeA && tradeB);
    // Group trades are filed under the account's ID, which is what lets a removal drop one
    // member's trades and leave the others.
    group->groupTrades().add(static_cast<int32_t>(account->getID()), *tradeA);
    group->groupTrades().add(static_cast<int32_t>(second->getID()), *tradeB);
    // The setup has posted events of its own. They are taken here so that the counts below belong
    // to the removal alone.
    groupEvents();

    EXPECT_EQ(group->_removeAcc(second->getID()), second);
    EXPECT_EQ(group->getAccCount(), 1u);
    EXPECT_EQ(group->getTradedCount(), 1u);
    EXPECT_EQ(group->getTradedInfoByIndex(0), tradeA);
    // No explicit update precedes this look-up: the removal has rebuilt the totals itself, from 2
    // + 3 = 5 down to 2.
    const auto total = group->getPosInfo(PosKey(m09, DirectionType::Buy, HedgeType('1')));
    ASSERT_TRUE(total);
    EXPECT_EQ(total->getVolume(), 2);
    const auto ids = groupEvents();
    EXPECT_EQ(count(ids, kMsgOrdersChanged), 1u);
    EXPECT_EQ(count(ids, kMsgTradesChanged), 1u);
    EXPECT_EQ(count(ids, kMsgPositionsQueried), 1u);

    vxtest::AssertCounter asserts;
    // Removing an account that has already left answers null and leaves one record, and the
    // remaining member is untouched.
    EXPECT_FALSE(group->_removeAcc(second->getID()));
    EXPECT_EQ(asserts.delta(), 1u);
    // The only member leaves: empty totals.
    EXPECT_EQ(group->_removeAcc(account->getID()), account);
    EXPECT_TRUE(group->getTotals()->getAll().empty());
    EXPECT_EQ(group->getTradedCount(), 0u);
}

TEST_F(MembersTest, AGroupTradeEntryIsKeyedByExchangeAndTradeId) {
    open(*account, {.id = "     1", .code = "m2409", .volume = 2, .price = 100, .exchange = "DCE"});
    open(*account, {.id = "     1", .code = "rb2410", .volume = 1, .price = 3500, .exchange = "SHFE"});
    auto dce = account->positionSuit().trades().getTradedInfo("     1", "DCE");
    auto shfe = account->positionSuit().trades().getTradedInfo("     1", "SHFE");
    ASSERT_TRUE(dce && shfe);
    // Both trades carry the same ID text, so the test is worthless unless the account itself keeps
    // them as two objects.
    ASSERT_NE(dce, shfe);
    const auto id = static_cast<int32_t>(account->getID());
    EXPECT_TRUE(group->groupTrades().add(id, *dce));
    EXPECT_TRUE(group->groupTrades().add(id, *shfe)) << "the same trade id at another exchange is another trade";
    EXPECT_FALSE(group->groupTrades().add(id, *dce)) << "a trade delivered again is listed once";
    ASSERT_EQ(group->getTradedCount(), 2u);
    EXPECT_NE(group->getTradedInfoByIndex(0), group->getTradedInfoByIndex(1));
    vxtest::AssertCounter asserts;
    EXPECT_FALSE(group->getTradedInfoByIndex(2));
    EXPECT_EQ(asserts.delta(), 1u);
}

TEST_F(MembersTest, OnlineMembersLogoutKeysAndForwardingFollowTheLogin) {
    EXPECT_FALSE(group->isLogined());
    EXPECT_TRUE(group->getOnlineAccRefs().empty());
    // With no member logged in there is nobody to forward the question to, and the answer is
    // empty.
    EXPECT_FALSE(group->getMarginRate(m09, '1'));
    EXPECT_EQ(group->getLogoutAccKeys(), (std::vector<uint32_t>{account->getID(), second->getID()}));
    second->setLogined(true);
    EXPECT_TRUE(group->isLogined());
    EXPECT_EQ(group->getOnlineAccRefs(), (AccRefSet{second}));
    EXPECT_EQ(group->getLogoutAccKeys(), (std::vector<uint32_t>{account->getID()}));
    account->setLogined(true);
    EXPECT_TRUE(group->getLogoutAccKeys().empty());
    EXPECT_EQ(group->getAccRefByIndex(1), second);
    EXPECT_FALSE(group->getAccRefByIndex(2));
}

TEST_F(MembersTest, TheSearchKeyIsSetAtCreationAndLoad) {
    EXPECT_FALSE(group->getSearchKey().empty());
    AccGroup loaded(77, L"交易组", false);
    // The key is ready as soon as the constructor returns. It is made of the initials of the
    // name's pinyin: jiao, yi, zu give JYZ.
    EXPECT_EQ(loaded.getSearchKey(), L"JYZ");
}

// Both members count orders on m2409 and rb2410 (the first member three
// orders of rb2410, one of them cancelled): the merged statistic holds the
// members' own four entries once each, by instrument text and then in one
// fixed order of the accounts, the same for both instruments.
TEST_F(MembersTest, TheMergedStatisticHoldsEveryMembersEntriesOnceInOrder) {
    const struct Booked {
        std::shared_ptr<Account> member;
        Order order;
    } booked[] = {
        {account, {.seq = 1, .code = "rb2410"}},
        {account, {.seq = 2, .code = "rb2410", .status = '5'}},
        {account, {.seq = 3, .code = "rb2410"}},
        {account, {.seq = 4, .code = "m2409", .exchange = "DCE"}},
        {second, {.seq = 5, .code = "rb2410"}},
        {second, {.seq = 6, .code = "m2409", .exchange = "DCE"}},
    };
    for (const Booked& b : booked)
        b.member->positionSuit().orders().statistic()->addOrderInfo(b.member, OrderInfo(orderReport(b.order)));
    const auto merged = group->getOrderStatistic();
    ASSERT_NE(merged, account->positionSuit().orders().statistic());
    // The entries are handed out by reference without locking, so this shared lock has to be held
    // for as long as the rows are read.
    std::shared_lock lock(merged->lock());
    const auto& rows = merged->entriesUnsafe();
    ASSERT_EQ(rows.size(), 4u);
    const char* const codes[] = {"m2409", "m2409", "rb2410", "rb2410"};
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(tradeCodeOf(rows[i]->codeKey), codes[i]) << "row " << i;
    EXPECT_NE(rows[0]->accountIdentity, rows[1]->accountIdentity) << "each member's entry of m2409";
    // Which account comes first is left open, since the identity is an address and differs from
    // run to run. What must hold is that rows 0 and 2 belong to one account and rows 1 and 3 to
    // the other.
    EXPECT_EQ(rows[0]->accountIdentity, rows[2]->accountIdentity) << "one order of the accounts for both instruments";
    EXPECT_EQ(rows[1]->accountIdentity, rows[3]->accountIdentity);
    for (const auto& member : {account, second}) {
        const auto& own = member->positionSuit().orders().statistic();
        std::shared_lock ownLock(own->lock());
        ASSERT_EQ(own->entriesUnsafe().size(), 2u);
        for (const auto& entry : own->entriesUnsafe())
            EXPECT_EQ(std::count(rows.begin(), rows.end(), entry), 1) << "the member's own entry object, once";
    }
    // The first member's rb2410 entry is found by identity, because it may be row 2 or row 3. Its
    // order count of 3 includes the cancelled one.
    const auto firstRb = rows[2]->accountIdentity == account.get() ? rows[2] : rows[3];
    EXPECT_EQ(firstRb->orders, 3);
    EXPECT_EQ(firstRb->cancellations, 1);
}

TEST_F(MembersTest, SaveWritesTheFlagTheIdAndEveryMember) {
    JDocMut doc;
    doc.create();
    group->save(doc);
    // The saved document is turned into text and parsed again, so the checks cover what a later
    // load would read and not the writer's own tree.
    std::string text = JsonText(doc).text();
    JDoc back(text.data(), text.size());
    EXPECT_TRUE(back.root().get("ismultiple").toBool());
    EXPECT_EQ(back.root().get("ID").toUInt(), group->getID());
    EXPECT_EQ(JArr(back.root().get("accs")).size(), 2u);
}

// Fills a member's money block directly, as no broker is there to answer. Filling it does not
// touch the group's sum: the tests report the answer to the group separately through
// calcMoneyUnsafe.
class MoneyTest : public GroupTest {
protected:
    // A member's trading-account answer taken into its block.
    static void answer(AccountBase& a, double balance, double frozenCommission = 0) {
        CTP_677::CThostFtdcTradingAccountField rec{};
        std::strcpy(rec.CurrencyID, "CNY");
        rec.Balance = balance;
        rec.FrozenCommission = frozenCommission;
        a.moneyInfo().update(rec, a.calcMoneySums());
    }
};

// A member's answer of the cycle arrives; the sum waits for the other one.
TEST_F(MoneyTest, TheSumAppearsOnlyWhenEveryAskedMemberAnswered) {
    account->setLogined(true);
    second->setLogined(true);
    answer(*account, 100);
    answer(*second, 50);
    // Starts a cycle that waits for the members logged in at this moment, hence the two logins
    // above. The blocks already hold 100 and 50, so the calls below merely mark whose answer has
    // come.
    group->queryMoney();
    EXPECT_EQ(group->pendingMoneyCount(), 2u);
    group->calcMoneyUnsafe(account->getID());
    EXPECT_DOUBLE_EQ(group->getMoneyInfo().get(MoneyInfo::kBalance), 0) << "the other member is still awaited";
    EXPECT_EQ(count(groupEvents(), kMsgMoneyChanged), 0u);
    group->calcMoneyUnsafe(second->getID());
    EXPECT_DOUBLE_EQ(group->getMoneyInfo().get(MoneyInfo::kBalance), 150);
    EXPECT_EQ(count(groupEvents(), kMsgMoneyChanged), 1u);

    // A silent member keeps the previous sum until the next cycle.
    answer(*account, 200);
    group->queryMoney();
    group->calcMoneyUnsafe(account->getID());
    // Still 100 + 50, although the first member's block already says 200: a sum of one fresh and
    // one missing answer is not published.
    EXPECT_DOUBLE_EQ(group->getMoneyInfo().get(MoneyInfo::kBalance), 150);
    // A new cycle waits for both members again, whatever the previous one left open. Once both
    // have answered the sum is 200 + 50 = 250.
    group->queryMoney();
    group->calcMoneyUnsafe(account->getID());
    group->calcMoneyUnsafe(second->getID());
    EXPECT_DOUBLE_EQ(group->getMoneyInfo().get(MoneyInfo::kBalance), 250);
}

TEST_F(MoneyTest, SummingAgainNeverGrowsAField) {
    account->setLogined(true);
    second->setLogined(true);
    for (const auto& a : {account, second}) answer(*a, 10, 3);
    for (int i = 0; i < 5; ++i) {
        group->calcMoneyUnsafe(account->getID());
        group->calcMoneyUnsafe(second->getID());
    }
    // Ten calls later the field is still 3 + 3 = 6, which shows that each sum starts from zero and
    // is not added to the one before.
    EXPECT_DOUBLE_EQ(group->getMoneyInfo().get(MoneyInfo::kFrozenCommission), 6);
    EXPECT_DOUBLE_EQ(group->getMoneyInfo().get(MoneyInfo::kCalcBalance),
                     account->getMoneyInfo().get(MoneyInfo::kCalcBalance) +
                         second->getMoneyInfo().get(MoneyInfo::kCalcBalance));
}

TEST_F(MoneyTest, NoLoggedInMemberResetsTheBlockAndTellsAtOnce) {
    CTP_677::CThostFtdcTradingAccountField rec{};
    rec.Balance = 10;
    // Puts 10 into the group's own block first, since a reset of a block that is already zero
    // could not be seen.
    group->moneyInfo().update(rec, MoneyInfo::Sums{});
    ASSERT_DOUBLE_EQ(group->getMoneyInfo().get(MoneyInfo::kBalance), 10);
    group->queryMoney();
    EXPECT_DOUBLE_EQ(group->getMoneyInfo().get(MoneyInfo::kBalance), 0);
    EXPECT_EQ(count(groupEvents(), kMsgMoneyChanged), 1u);
    EXPECT_TRUE(group->recalcMoney());
}

TEST_F(MoneyTest, TheTimerAsksWhileTheGroupIsTheDefaultOnly) {
    // The short period is set before the group becomes the default one, so that the timer runs
    // with it. Neither member is logged in, so each tick takes the path that reports the money
    // change at once.
    TimingProfile::getInstance().groupMoneyPeriod = std::chrono::milliseconds(20);
    group->setDefSelected(true);
    // Events coalesce while pending: each one taken lets the next through.
    size_t told = 0;
    // The count is summed over the polls, because pending events of a kind merge into one and a
    // single look could not show three ticks.
    ASSERT_TRUE(eventually([&] { return (told += count(groupEvents(), kMsgMoneyChanged)) >= 3; }));
    group->setDefSelected(false);
    // Takes what was posted before the group lost its default place. The 100 ms that follow span
    // five periods of 20 ms, in which a timer still running would show itself.
    groupEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(count(groupEvents(), kMsgMoneyChanged), 0u);
    TimingProfile::getInstance().groupMoneyPeriod = std::chrono::milliseconds(500);
}

using MaxVolumeTest = GroupTest;

// No library instance: no member's query can be queued. Each counts as
// failed at once, so the question completes with 0 instead of waiting forever.
TEST_F(MaxVolumeTest, MembersWhoseQueryCannotBeQueuedCountAsFailed) {
    account->setLogined(true);
    second->setLogined(true);
    EXPECT_TRUE(group->queryMaxOrderVolume("m2409", '0', '0', '1'));
    EXPECT_EQ(group->pendingMaxVolumeRequests(), 0u);
    std::shared_ptr<const MaxOrderVolumeInfo> answer;
    // The message ID and the group kind are both checked before the payload is cast, as the cast
    // itself does no check and other events may be pending too.
    for (const auto& d : CompanyMsgCenter::getInstance().takePending())
        if (d.id == kMsgMaxOrderVolume && d.acc.kind == SelAccGroupKeyView::kGroup)
            answer = std::static_pointer_cast<const MaxOrderVolumeInfo>(d.payload);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->rec.MaxVolume, 0);
    EXPECT_STREQ(answer->rec.InstrumentID, "m2409");
    EXPECT_EQ(answer->key, m09);
    // "发送失败" for each member.
    size_t failures = 0;
    auto& file = Logs::getInstance().ordinary();
    for (size_t i = 0; i < file.size(); ++i)
        if (auto r = file.at(i); r && r->type == kLogQryMaxOrderVolume && r->text == L"发送失败") ++failures;
    // At least two and not exactly two: the log is shared by the whole process and may hold such
    // lines from elsewhere.
    EXPECT_GE(failures, 2u);
}

TEST_F(MaxVolumeTest, NoLoggedInMemberRegistersNothingAndPostsNothing) {
    // Also answers true, but unlike the case above no member was asked, so there is no failure to
    // count and no answer of 0 is posted.
    EXPECT_TRUE(group->queryMaxOrderVolume("m2409", '0', '0', '1'));
    EXPECT_EQ(group->pendingMaxVolumeRequests(), 0u);
    EXPECT_EQ(count(groupEvents(), kMsgMaxOrderVolume), 0u);
}

TEST_F(MaxVolumeTest, AnAnswerForAnUnknownQuestionIsOneRecord) {
    vxtest::AssertCounter asserts;
    CTP_677::CThostFtdcQryMaxOrderVolumeField rec{};
    rec.MaxVolume = 5;
    // The request number was never registered, so the volume of 5 has no question to belong to: it
    // is recorded once and dropped, and no view is told.
    group->onAccMaxOrderVolume(123456789, account->getID(), &rec, false);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(count(groupEvents(), kMsgMaxOrderVolume), 0u);
}

}  // namespace
}  // namespace groups
