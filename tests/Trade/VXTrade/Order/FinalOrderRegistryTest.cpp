// The account's registry of final orders: request ids, the requesting table
// (sorted by request id) and the ordering table (by order key), the send that
// the library cannot take, and the first report's move between the tables.

#include <chrono>
#include <thread>

#include "Include/VXTiming.h"
#include "Order/OrderFixture.h"
#include "Trade/VXTrade/TradeRequest.h"

namespace orders {
namespace {

using RegistryTest = OrderTest;

TEST_F(RegistryTest, RequestIdsSkipZero) {
    TradeRequestBase::setRequestIdCounter(-1);
    EXPECT_EQ(AccountBase::nextRequestID(), 1);
    TradeRequestBase::setRequestIdCounter(-2);
    EXPECT_EQ(AccountBase::nextRequestID(), -1);
    EXPECT_EQ(AccountBase::nextRequestID(), 1);
}

TEST_F(RegistryTest, ConcurrentFilingKeepsTheTableSortedWithDistinctIds) {
    constexpr int kPerThread = 200;
    std::vector<std::shared_ptr<FinalOrderBase>> finals;
    for (int i = 0; i < 2 * kPerThread; ++i) finals.push_back(finalOf(*root()));
    auto file = [&](int from) {
        for (int i = from; i < from + kPerThread; ++i) {
            finals[i]->setRequestID(AccountBase::nextRequestID());
            account->addFinalRequesting(finals[i]);
        }
    };
    TradeRequestBase::setRequestIdCounter(-kPerThread);  // across the skipped 0
    std::thread a(file, 0), b(file, kPerThread);
    a.join();
    b.join();
    ASSERT_EQ(account->requestingCount(), finals.size());
    std::set<int32_t> ids;
    for (const auto& f : finals) {
        EXPECT_NE(f->getRequestID(), 0);
        ids.insert(f->getRequestID());
        EXPECT_EQ(account->findFinalOrder(f->getRequestID(), 0), f);
    }
    EXPECT_EQ(ids.size(), finals.size());
    // Released final orders leave the table.
    for (auto& r : roots) {
        std::unique_lock lock(r->rootLock());
        r->release();
    }
    EXPECT_EQ(account->requestingCount(), 0u);
}

TEST_F(RegistryTest, AFinalOrderWithAKeyGoesStraightToTheOrderingTable) {
    auto r = root();
    auto f = finalOf(*r);
    f->setOrderID(57);
    account->addFinalOrder(f);
    EXPECT_EQ(account->requestingCount(), 0u);
    EXPECT_EQ(account->getFinalOrder(57), f);
    EXPECT_EQ(account->getRootOrderID(57), r->getID());
    EXPECT_EQ(account->getRootOrderID(58), 0);
    // Without a key it gets a fresh request id and waits by it.
    auto g = finalOf(*root());
    account->addFinalOrder(g);
    EXPECT_NE(g->getRequestID(), 0);
    EXPECT_EQ(account->findFinalOrder(g->getRequestID(), 0), g);
}

TEST_F(RegistryTest, ASendWithoutALibraryLeavesNoEntryAndOneErrorRecord) {
    auto r = root();
    auto f = finalOf(*r);
    const size_t before = errorRecordsWith(L"账号未登录");
    bool sent;
    {
        std::unique_lock lock(r->rootLock());
        sent = r->doOrder_rw(3306);
    }
    EXPECT_FALSE(sent);
    EXPECT_EQ(f->getRequestID(), 0);
    EXPECT_EQ(account->requestingCount(), 0u);
    EXPECT_TRUE(f->getFlags() & SmartOrderBase::kError);
    EXPECT_FALSE(f->isEnd_s());
    EXPECT_EQ(f->getFinalAction(), FinalOrderBase::kOrdering);
    EXPECT_EQ(errorRecordsWith(L"账号未登录"), before + 1);
}

// A report of our session: the final order moves to the ordering table under
// the order key and later reports find it there. A report of another session
// that reuses the request id is booked and listed, never routed into our tree.
TEST_F(RegistryTest, TheFirstReportMovesTheFinalOrderOnlyFromItsOwnSession) {
    account->positionSuit().setGenerated(true);
    auto r = root();
    auto f = finalOf(*r);
    f->setRequestID(41);
    f->setSession(1, 100);
    account->addFinalRequesting(f);

    Order foreign;
    foreign.seq = 9;
    auto rec = books::orderReport(foreign);
    rec.RequestID = 41;
    rec.FrontID = 9;
    rec.SessionID = 555;
    account->onRtnOrder(rec);
    EXPECT_EQ(account->requestingCount(), 1u) << "another session's order is not ours";
    EXPECT_EQ(account->getFinalOrder(9), nullptr);
    EXPECT_EQ(listIds(0), std::vector<int32_t>({9})) << "it is listed all the same";

    Order own;
    own.seq = 12;
    own.volume = 2;
    own.time = "09:31:00";
    rec = books::orderReport(own);
    rec.RequestID = 41;
    rec.FrontID = 1;
    rec.SessionID = 100;
    account->onRtnOrder(rec);
    EXPECT_EQ(account->requestingCount(), 0u);
    EXPECT_EQ(account->getFinalOrder(12), f);
    EXPECT_EQ(f->getOrderKey(), 12);
    EXPECT_TRUE(f->getFlags() & SmartOrderBase::kPlaced);
    EXPECT_EQ(r->recorder().getOrderIds(), std::deque<int32_t>({12}));
    EXPECT_EQ(r->recorder().getRevocableOrderIds(), std::deque<int32_t>({12}));

    // A later report of the same order is found by its key, whatever its request id.
    own.status = '0';
    own.traded = 2;
    rec = books::orderReport(own);
    rec.RequestID = 0;
    account->onRtnOrder(rec);
    EXPECT_TRUE(r->recorder().getRevocableOrderIds().empty());
    EXPECT_EQ(r->recorder().getOrderIds(), std::deque<int32_t>({12}));
}

// A final order that does not know its session (filed before it went out)
// takes a first report only from one of the sessions this account sent on
// today; a new day forgets those sessions.
TEST_F(RegistryTest, AFinalOrderWithoutItsSessionTakesReportsOnlyFromTheDaysOwnSessions) {
    account->positionSuit().setGenerated(true);
    auto sent = finalOf(*root());
    sent->setRequestID(40);
    sent->setSession(1, 100);
    account->readdFinalOrder(sent);  // notes (1, 100) as one of ours

    auto report = [&](int32_t requestId, int32_t front, int32_t session, int32_t seq) {
        Order o;
        o.seq = seq;
        auto rec = books::orderReport(o);
        rec.RequestID = requestId;
        rec.FrontID = front;
        rec.SessionID = session;
        account->onRtnOrder(rec);
    };
    auto unsent = finalOf(*root());
    unsent->setRequestID(42);
    account->addFinalRequesting(unsent);
    report(42, 9, 555, 21);
    EXPECT_EQ(account->getFinalOrder(21), nullptr) << "another terminal's session";
    report(42, 1, 100, 22);
    EXPECT_EQ(account->getFinalOrder(22), unsent);

    account->clearOrders();
    auto nextDay = finalOf(*root());
    nextDay->setRequestID(43);
    account->addFinalRequesting(nextDay);
    report(43, 1, 100, 23);
    EXPECT_EQ(account->getFinalOrder(23), nullptr) << "yesterday's session is not one of today's";
}

// A broker started again numbers its order keys from 1: a final order filed
// under a key by an earlier session does not take a new order of the same key
// (its first report links the final order that sent it, by request id and
// session), later reports and trades of the key go to the order's own final
// order, and a key the terminal never saw is listed and routed nowhere.
TEST_F(RegistryTest, AnOrderKeyIsTheBrokersOnlyWithTheSessionThatSentIt) {
    account->positionSuit().setGenerated(true);
    vxtest::AssertCounter asserts;
    auto oldRoot = root();
    auto old = finalOf(*oldRoot);
    old->setSession(1, 100);
    old->setOrderID(12);
    account->readdFinalOrder(old);  // restored from the earlier run
    auto freshRoot = root();
    auto fresh = finalOf(*freshRoot);
    fresh->setRequestID(41);
    fresh->setSession(1, 200);
    account->addFinalRequesting(fresh);

    auto report = [&](int32_t seq, int32_t requestId, int32_t session, char status, int traded) {
        Order o;
        o.seq = seq;
        o.volume = 2;
        o.status = status;
        o.traded = traded;
        auto rec = books::orderReport(o);
        rec.RequestID = requestId;
        rec.FrontID = 1;
        rec.SessionID = session;
        account->onRtnOrder(rec);
    };
    report(12, 41, 200, '3', 0);
    EXPECT_EQ(fresh->getOrderKey(), 12);
    EXPECT_EQ(account->getFinalOrder(12), fresh) << "the booked order of key 12 is the new one";
    EXPECT_EQ(account->getFinalOrder(12, {1, 100}), old);
    EXPECT_EQ(account->orderingCount(), 2u);
    EXPECT_EQ(freshRoot->recorder().getOrderIds(), std::deque<int32_t>({12}));
    EXPECT_TRUE(oldRoot->recorder().getOrderIds().empty()) << "the restored order took nothing";

    CTP_677::CThostFtdcTradeField trade{};
    books::put(trade.InvestorID, "u1");
    books::put(trade.InstrumentID, "rb2410");
    books::put(trade.ExchangeID, "SHFE");
    books::put(trade.TradeID, "  31");
    books::put(trade.TradeDate, "20240612");
    books::put(trade.TradingDay, "20240612");
    books::put(trade.TradeTime, "09:31:00");
    trade.Direction = '0';
    trade.OffsetFlag = '0';
    trade.HedgeFlag = '1';
    trade.Price = 3500;
    trade.Volume = 2;
    trade.BrokerOrderSeq = 12;
    account->onTraded(trade);
    EXPECT_EQ(freshRoot->recorder().getTradedVolume(), 2);
    EXPECT_EQ(oldRoot->recorder().getTradedVolume(), 0);

    // A key no final order has, of the restored order's session.
    report(99, 0, 100, '3', 0);
    EXPECT_TRUE(oldRoot->recorder().getOrderIds().empty());
    EXPECT_EQ(account->getFinalOrder(99), nullptr);
    EXPECT_EQ(listIds(0).size(), 2u) << "both keys are listed";
    EXPECT_EQ(asserts.delta(), 0u);
}

// A request of an earlier session that no booked order names ends failed only
// on an order answer asked once the broker could have acted on it (the order
// time-out after its send); a stored request without its send time was sent
// long ago, and one without its session is left to its reports.
TEST_F(RegistryTest, ARequestOfAnEarlierSessionEndsOnlyOnAnAnswerAskedLateEnough) {
    using namespace std::chrono;
    const int64_t now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const int64_t grace = TimingProfile::getInstance().finalOrderTimeout.count();
    const struct {
        const char* what;
        bool session;
        int64_t sentAt;
        int64_t askedAt;
        bool ends;
    } cases[] = {
        {"asked before the broker could have acted", true, now, now + grace - 1, false},
        {"asked once it could have acted", true, now, now + grace, true},
        {"stored without its send time", true, 0, now, true},
        {"stored without its session", false, 0, now + grace, false},
        {"no answer of this session yet", true, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = finalOf(*root());
        f->setRequestID(AccountBase::nextRequestID());
        if (c.session) f->setSession(1, 100);
        f->setSentAt(c.sentAt);
        account->readdFinalOrder(f);
        account->settleLostInserts(c.askedAt);
        EXPECT_EQ(f->isEnd_s(), c.ends);
        EXPECT_EQ((f->getFlags() & SmartOrderBase::kError) != 0, c.ends);
        EXPECT_EQ(account->requestingCount(), c.ends ? 0u : 1u);
        account->clearOrders();
    }
}

TEST_F(RegistryTest, AReportWithoutOrderKeyIsNeitherBookedNorListed) {
    account->positionSuit().setGenerated(true);
    vxtest::AssertCounter asserts;
    Order zero;
    zero.seq = 0;
    auto rec = books::orderReport(zero);
    account->OnRtnOrder(&rec);
    EXPECT_GE(asserts.delta(), 1u);
    EXPECT_EQ(account->positionSuit().orders().size(), 0u);
    EXPECT_TRUE(listIds(0).empty());
}

}  // namespace
}  // namespace orders

namespace orders {
namespace {

// A refusal whose request id names no final order of ours goes to the user's
// log with its request id; nothing else changes.
TEST_F(RegistryTest, ARejectionOfAnUnknownRequestIdBecomesAnErrorRecord) {
    auto f = finalOf(*root());
    f->setRequestID(41);
    account->addFinalRequesting(f);
    CTP_677::CThostFtdcInputOrderField input{};
    input.RequestID = 999;
    CThostFtdcRspInfoField info{};
    info.ErrorID = 31;
    const size_t before = errorRecordsWith(L"[请求号999]");
    account->OnRspOrderInsert(&input, &info, 999, true);
    EXPECT_EQ(errorRecordsWith(L"[请求号999]"), before + 1);
    EXPECT_EQ(account->requestingCount(), 1u);
    EXPECT_FALSE(f->isEnd_s());
    // Its own refusal finishes it with the error.
    input.RequestID = 41;
    account->OnRspOrderInsert(&input, &info, 41, true);
    EXPECT_EQ(account->requestingCount(), 0u);
    EXPECT_TRUE(f->isEnd_s());
    EXPECT_TRUE(f->getFlags() & SmartOrderBase::kError);
}

// A burst of reports of many orders: each is listed once, newest first, and
// the ended ones leave the revocable list.
TEST_F(RegistryTest, ABurstOfFiveThousandReportsListsEveryOrderOnce) {
    constexpr int kOrders = 2500;
    for (int round = 0; round < 2; ++round) {
        for (int seq = 1; seq <= kOrders; ++seq) {
            Order o;
            o.seq = seq;
            o.status = round == 0 ? '3' : (seq % 2 ? '0' : '3');
            o.traded = round == 1 && seq % 2 ? o.volume : 0;
            account->onRtnOrder(books::orderReport(o));
        }
    }
    const auto all = listIds(0);
    ASSERT_EQ(all.size(), static_cast<size_t>(kOrders));
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), std::greater<>()));
    EXPECT_EQ(listIds(6).size(), static_cast<size_t>(kOrders / 2));
    EXPECT_EQ(account->positionSuit().orders().size(), static_cast<size_t>(kOrders));
}

}  // namespace
}  // namespace orders
