// Orders through the simulated trader library against the simulated broker's
// engine: reports and trades, cancels, refusals of the front and the exchange,
// FAK and FOK remainders, night-session dates, order sequence across accounts,
// returns to every session of an investor, a burst of returns, and the books
// that the queries answer afterwards.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "Include/VXFunctions.h"
#include "e2e/SimOrderSupport.h"

using vxtest::finalStatus;
using vxtest::get;
using vxtest::inputOrder;
using vxtest::OrderSpec;
using vxtest::put;
using vxtest::Session;
using vxtest::SimOrders;
using vxtest::SpiEvent;
using namespace CTP_677;

// An order filled in two parts, a cancel, a refused close, a FAK remainder
// cancelled and a FOK refused whole; the queries afterwards agree with the reports.
TEST_F(SimOrders, ScriptedConversationAndBooksAgree) {
    auto s = login("u1");
    auto other = login("u1");  // a second terminal of the same investor

    insert(*s, {.price = 3501, .volume = 5, .ref = "1"}, 10);
    std::vector<std::pair<char, int>> sequence;  // the order's reports: status, traded volume
    std::vector<CThostFtdcTradeField> trades;
    for (const auto& e : s->spi->events()) {
        if (e.name == "OnRtnOrder")
            sequence.emplace_back(e.as<CThostFtdcOrderField>().OrderStatus, e.as<CThostFtdcOrderField>().VolumeTraded);
        if (e.name == "OnRtnTrade") trades.push_back(e.as<CThostFtdcTradeField>());
    }
    const std::vector<std::pair<char, int>> expected = {{THOST_FTDC_OST_Unknown, 0},
                                                        {THOST_FTDC_OST_NoTradeQueueing, 0},
                                                        {THOST_FTDC_OST_PartTradedQueueing, 3},
                                                        {THOST_FTDC_OST_AllTraded, 5}};
    EXPECT_EQ(sequence, expected);
    ASSERT_EQ(trades.size(), 2u);
    EXPECT_EQ(trades[0].Price, 3500);
    EXPECT_EQ(trades[0].Volume, 3);
    EXPECT_EQ(trades[1].Price, 3501);
    EXPECT_EQ(trades[1].Volume, 2);
    EXPECT_EQ(std::string(trades[0].TradeID).size(), 20u) << "trade ids come blank-padded";
    EXPECT_EQ(std::string(trades[0].TradeID).find_first_not_of(' '), 19u);

    // A resting order cancelled by front, session and reference.
    insert(*s, {.price = 3490, .volume = 2, .ref = "2"}, 11);
    auto resting = lastReports(*s).rbegin()->second;
    EXPECT_EQ(resting.OrderStatus, THOST_FTDC_OST_NoTradeQueueing);
    CThostFtdcInputOrderActionField cancel{};
    put(cancel.BrokerID, "9999");
    put(cancel.InvestorID, "u1");
    put(cancel.OrderRef, "2");
    cancel.FrontID = resting.FrontID;
    cancel.SessionID = resting.SessionID;
    cancel.ActionFlag = THOST_FTDC_AF_Delete;
    ASSERT_EQ(s->api->ReqOrderAction(&cancel, 12), 0);
    sync(*s);
    auto cancelled = lastReports(*s)[resting.BrokerOrderSeq];
    EXPECT_EQ(cancelled.OrderStatus, THOST_FTDC_OST_Canceled);
    EXPECT_EQ(to_utf8String(from_gbk(cancelled.StatusMsg)), "已撤单");

    // A close of yesterday's lots on SHFE with none: the front refuses it.
    insert(*s, {.direction = THOST_FTDC_D_Sell, .offset = THOST_FTDC_OF_Close, .price = 3498, .ref = "3"}, 13);
    SpiEvent refusal;
    ASSERT_TRUE(s->spi->waitFor("OnRspOrderInsert", &refusal));
    EXPECT_EQ(refusal.errorId, simctp::SimBroker::kCloseYesterdayShort);
    EXPECT_EQ(refusal.requestId, 13);

    // FAK: 4 of 5 lots trade at the bid, the rest is cancelled.
    insert(*s, {.direction = THOST_FTDC_D_Sell, .offset = THOST_FTDC_OF_CloseToday, .price = 3498, .volume = 5,
                .time = THOST_FTDC_TC_IOC, .ref = "4"},
           14);
    auto fak = lastReports(*s).rbegin()->second;
    EXPECT_EQ(fak.OrderStatus, THOST_FTDC_OST_Canceled);
    EXPECT_EQ(fak.VolumeTraded, 4);

    // FOK for more than the book holds: refused whole, nothing trades.
    insert(*s, {.price = 3501, .volume = 10, .time = THOST_FTDC_TC_IOC, .volumeCondition = THOST_FTDC_VC_CV, .ref = "5"},
           15);
    auto fok = lastReports(*s).rbegin()->second;
    EXPECT_EQ(fok.OrderStatus, THOST_FTDC_OST_Canceled);
    EXPECT_EQ(fok.VolumeTraded, 0);

    // The queries agree with every report.
    auto orders = query<CThostFtdcOrderField>(*s, &TraderApi::ReqQryOrder, "OnRspQryOrder", 20);
    auto reports = lastReports(*s);
    ASSERT_EQ(orders.size(), reports.size());
    for (const auto& o : orders) {
        EXPECT_EQ(o.OrderStatus, reports[o.BrokerOrderSeq].OrderStatus) << o.BrokerOrderSeq;
        EXPECT_EQ(o.VolumeTraded, reports[o.BrokerOrderSeq].VolumeTraded) << o.BrokerOrderSeq;
    }
    auto queriedTrades = query<CThostFtdcTradeField>(*s, &TraderApi::ReqQryTrade, "OnRspQryTrade", 21);
    std::set<std::string> reportedIds, queriedIds;
    for (const auto& e : s->spi->events())
        if (e.name == "OnRtnTrade") reportedIds.insert(e.as<CThostFtdcTradeField>().TradeID);
    for (const auto& t : queriedTrades) queriedIds.insert(t.TradeID);
    EXPECT_EQ(reportedIds, queriedIds);
    EXPECT_EQ(reportedIds.size(), 3u);
    auto positions =
        query<CThostFtdcInvestorPositionField>(*s, &TraderApi::ReqQryInvestorPosition, "OnRspQryInvestorPosition", 22);
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0].PosiDirection, THOST_FTDC_PD_Long);
    EXPECT_EQ(positions[0].Position, 1);
    auto details = query<CThostFtdcInvestorPositionDetailField>(*s, &TraderApi::ReqQryInvestorPositionDetail,
                                                                "OnRspQryInvestorPositionDetail", 23);
    int open = 0, closed = 0;
    for (const auto& d : details) open += d.Volume, closed += d.CloseVolume;
    EXPECT_EQ(open, 1);
    EXPECT_EQ(closed, 4);
    auto money = query<CThostFtdcTradingAccountField>(*s, &TraderApi::ReqQryTradingAccount,
                                                      "OnRspQryTradingAccount", 24);
    ASSERT_EQ(money.size(), 1u);
    EXPECT_NEAR(money[0].FrozenMargin, 0, 1e-6) << "nothing pending holds money";
    EXPECT_NEAR(money[0].FrozenCommission, 0, 1e-6);
    EXPECT_NEAR(money[0].CurrMargin, positions[0].UseMargin, 1e-6);
    // Closed 3 bought at 3500 and 1 at 3501, sold at 3498, 10 a point.
    EXPECT_NEAR(money[0].CloseProfit, (3 * -2 + 1 * -3) * 10, 1e-6);

    // Returns reached the other terminal too; answers only the asking one.
    sync(*other);
    EXPECT_EQ(other->spi->count("OnRtnTrade"), s->spi->count("OnRtnTrade"));
    EXPECT_EQ(other->spi->count("OnRtnOrder"), s->spi->count("OnRtnOrder"));
    EXPECT_EQ(other->spi->count("OnErrRtnOrderInsert"), 1u);
    EXPECT_EQ(other->spi->count("OnRspOrderInsert"), 0u);
}

// A 21:05 trade of the night session carries the next trading day as trade date
// and trading day; the broker's order sequence increases across two accounts,
// and a trade between them books both.
TEST_F(SimOrders, NightTradeDatesAndSequenceAcrossAccounts) {
    front.broker().setClock("21:05:00");
    front.broker().setBook("rb2410", {}, {}, 3800, 3200);  // only the two accounts trade
    auto a = login("u1");
    auto b = login("u2");
    insert(*a, {.price = 3490, .volume = 2, .ref = "1"}, 1);
    auto restingSeq = lastReports(*a).begin()->first;
    insert(*b, {.direction = THOST_FTDC_D_Sell, .price = 3490, .volume = 2, .ref = "1"}, 1);
    auto sellSeq = lastReports(*b).begin()->first;
    EXPECT_GT(sellSeq, restingSeq);
    sync(*a);
    for (Session* s : {a.get(), b.get()}) {
        SpiEvent e;
        ASSERT_TRUE(s->spi->waitFor("OnRtnTrade", &e));
        const auto& t = e.as<CThostFtdcTradeField>();
        EXPECT_EQ(get(t.TradeDate), "20240612");
        EXPECT_EQ(get(t.TradingDay), "20240612");
        EXPECT_EQ(get(t.TradeTime), "21:05:00");
        EXPECT_EQ(t.Price, 3490);
        EXPECT_EQ(t.Volume, 2);
    }
    auto order = lastReports(*b).begin()->second;
    EXPECT_EQ(get(order.InsertDate), "20240612");
    EXPECT_EQ(order.OrderStatus, THOST_FTDC_OST_AllTraded);
}

// Bad input: the refusal CTP gives, never a crash or a broken book.
TEST_F(SimOrders, BadOrdersAndCancelsAreRefused) {
    auto s = login("u1");
    insert(*s, {.price = 3490, .ref = "7"}, 1);  // rests
    struct Case {
        const char* what;
        OrderSpec order;
        int errorId;  // 0: the exchange refuses (a cancelled report)
    };
    const Case cases[] = {
        {"zero volume", {.volume = 0}, simctp::SimBroker::kBadField},
        {"negative volume", {.volume = -3}, simctp::SimBroker::kBadField},
        {"price off the tick", {.price = 3500.5}, simctp::SimBroker::kBadField},
        {"unknown instrument", {.instrument = "zz9999"}, simctp::SimBroker::kNoInstrument},
        {"duplicate reference", {.ref = "7"}, simctp::SimBroker::kDuplicateOrder},
        {"close-today without position", {.direction = THOST_FTDC_D_Sell, .offset = THOST_FTDC_OF_CloseToday},
         simctp::SimBroker::kCloseTodayShort},
        {"close on DCE without position",
         {.instrument = "m2409", .direction = THOST_FTDC_D_Sell, .offset = THOST_FTDC_OF_Close},
         simctp::SimBroker::kCloseOverPosition},
        {"more money than the account has", {.price = 3500, .volume = 100000}, simctp::SimBroker::kOrderMoneyShort},
        {"price above the limit", {.price = 3900}, 0},
        {"market order on SHFE", {.priceType = THOST_FTDC_OPT_AnyPrice}, 0},
    };
    int id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t refusals = s->spi->count("OnRspOrderInsert");
        insert(*s, c.order, ++id);
        if (c.errorId) {
            SpiEvent e;
            ASSERT_TRUE(s->spi->waitFor("OnRspOrderInsert", &e, refusals + 1));
            EXPECT_EQ(e.errorId, c.errorId);
            EXPECT_EQ(e.requestId, id);
        } else {
            auto last = lastReports(*s).rbegin()->second;
            EXPECT_EQ(last.OrderStatus, THOST_FTDC_OST_Canceled);
            EXPECT_EQ(last.OrderSubmitStatus, THOST_FTDC_OSS_InsertRejected);
            EXPECT_NE(std::string(last.StatusMsg), "");
        }
    }
    // Cancels of an unknown and of a finished order (a FAK with nothing to take).
    insert(*s, {.price = 3300, .time = THOST_FTDC_TC_IOC, .ref = "8"}, ++id);
    auto finished = lastReports(*s).rbegin()->second;
    ASSERT_EQ(finished.OrderStatus, THOST_FTDC_OST_Canceled);
    struct CancelCase {
        const char* what;
        std::string sysId;
        int errorId;
    };
    const CancelCase cancels[] = {{"unknown", "      999999", simctp::SimBroker::kCancelNotFound},
                                  {"finished", get(finished.OrderSysID), simctp::SimBroker::kCancelFinished}};
    for (const CancelCase& c : cancels) {
        SCOPED_TRACE(c.what);
        CThostFtdcInputOrderActionField cancel{};
        put(cancel.BrokerID, "9999");
        put(cancel.InvestorID, "u1");
        put(cancel.ExchangeID, "SHFE");
        put(cancel.OrderSysID, c.sysId);
        cancel.ActionFlag = THOST_FTDC_AF_Delete;
        size_t before = s->spi->count("OnRspOrderAction");
        ASSERT_EQ(s->api->ReqOrderAction(&cancel, ++id), 0);
        SpiEvent e;
        ASSERT_TRUE(s->spi->waitFor("OnRspOrderAction", &e, before + 1));
        EXPECT_EQ(e.errorId, c.errorId);
    }
    // The exchange refuses a cancel: the order rests on.
    front.broker().refuseCancels(1, "不允许撤单");
    auto resting = lastReports(*s).begin()->second;
    CThostFtdcInputOrderActionField cancel{};
    put(cancel.BrokerID, "9999");
    put(cancel.InvestorID, "u1");
    put(cancel.ExchangeID, "SHFE");
    put(cancel.OrderSysID, get(resting.OrderSysID));
    cancel.ActionFlag = THOST_FTDC_AF_Delete;
    ASSERT_EQ(s->api->ReqOrderAction(&cancel, ++id), 0);
    ASSERT_TRUE(s->spi->waitFor("OnErrRtnOrderAction"));
    // The book is whole: one resting order, money frozen for it alone.
    auto orders = front.broker().orders();
    int live = 0;
    for (const auto& o : orders) live += !finalStatus(o.OrderStatus);
    EXPECT_EQ(live, 1);
    auto account = front.broker().account("9999", "u1");
    ASSERT_TRUE(account);
    EXPECT_NEAR(account->money.frozenMargin, 3490 * 10 * 0.1, 1e-6);
}

// A burst of 5,000 orders from another terminal of the investor: all 10,000
// returns arrive, in order, at every session.
TEST_F(SimOrders, BurstOfReturnsArrivesCompleteAndInOrder) {
    front.broker().update("9999", "u1", [](simctp::SimAccount& a) { a.money.preBalance = 1e10; });
    auto s = login("u1");
    constexpr int kOrders = 5000;
    std::thread burst([&] {
        for (int i = 0; i < kOrders; ++i) {
            auto in = inputOrder({.price = 3300, .volume = 1});
            in.RequestID = 1;  // the foreign session's request ids collide with ours
            front.insertForeignOrder("9999", "u1", 77, in);
        }
    });
    burst.join();
    ASSERT_TRUE(s->spi->waitFor("OnRtnOrder", nullptr, 2 * kOrders, std::chrono::seconds(60)));
    int lastSeq = 0, accepted = 0;
    bool submittedFirst = true;
    for (const auto& e : s->spi->events()) {
        if (e.name != "OnRtnOrder") continue;
        const auto& o = e.as<CThostFtdcOrderField>();
        if (o.OrderStatus == THOST_FTDC_OST_Unknown) {
            EXPECT_EQ(o.BrokerOrderSeq, lastSeq + 1);
            lastSeq = o.BrokerOrderSeq;
        } else {
            submittedFirst = submittedFirst && o.BrokerOrderSeq == lastSeq;
            ++accepted;
        }
        EXPECT_EQ(o.SessionID, 77);
    }
    EXPECT_TRUE(submittedFirst);
    EXPECT_EQ(lastSeq, kOrders);
    EXPECT_EQ(accepted, kOrders);
    EXPECT_EQ(s->spi->count("OnRspOrderInsert"), 0u);
}

// Report injections: what a test switches on is what the library delivers.
TEST_F(SimOrders, InjectedReportFaultsReachTheLibrary) {
    struct Case {
        const char* what;
        simctp::SimReportScript script;
        std::string expected;  // o: order report (its status), t: trade
    };
    const Case cases[] = {
        {"as CTP reports", {}, "oa o3 t o1 t o0"},
        {"first report missing", {.skipFirstReport = true}, "o3 t o1 t o0"},
        {"order reports before their trades", {.orderBeforeTrades = true}, "oa o3 o1 t o0 t"},
        {"one fill split into trades", {.tradesPerFill = 2}, "oa o3 t o1 t o1 t o1 t o0"},
        {"every trade twice", {.tradeTwice = true}, "oa o3 t t o1 t t o0"},
    };
    int ref = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        front.broker().setBook("rb2410", {}, {{3500, 3}, {3501, 5}});
        front.broker().setReportScript(c.script);
        auto s = login("u1");
        ++ref;
        insert(*s, {.price = 3501, .volume = 5, .ref = std::to_string(ref).c_str()}, ref);
        std::string seen;
        int traded = 0;
        for (const auto& e : s->spi->events()) {
            if (e.name == "OnRtnOrder") seen += std::string(seen.empty() ? "" : " ") + 'o' + e.as<CThostFtdcOrderField>().OrderStatus;
            if (e.name == "OnRtnTrade") seen += std::string(seen.empty() ? "" : " ") + 't', traded += e.as<CThostFtdcTradeField>().Volume;
        }
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(traded, c.script.tradeTwice ? 10 : 5);
    }
}

// A restart hearing the fills first: with the script, an order query's answer
// comes after the account's trades, handed to the asking session as returns.
TEST_F(SimOrders, TradesCanComeBeforeTheOrderAnswer) {
    front.broker().setBook("rb2410", {}, {{3500, 3}});
    auto s = login("u1");
    insert(*s, {.price = 3500, .volume = 3, .ref = "1"}, 1);
    front.broker().setReportScript({.tradesBeforeOrderAnswer = true});
    const size_t before = s->spi->events().size();
    const auto orders = query<CThostFtdcOrderField>(*s, &TraderApi::ReqQryOrder, "OnRspQryOrder", 20);
    ASSERT_EQ(orders.size(), 1u);
    std::string seen;
    const auto events = s->spi->events();
    for (size_t i = before; i < events.size(); ++i) {
        if (events[i].name == "OnRtnTrade") seen += "t ";
        if (events[i].name == "OnRspQryOrder") seen += "q";
    }
    EXPECT_EQ(seen, "t q");
}

// Exchanges number their trades apart: the first trades on SHFE and on DCE carry
// equal ids, told apart only by the exchange.
TEST_F(SimOrders, EqualTradeIdsOnTwoExchanges) {
    front.broker().setBook("m2409", {}, {{3000, 5}});
    auto s = login("u1");
    insert(*s, {.price = 3500, .ref = "1"}, 1);
    insert(*s, {.instrument = "m2409", .price = 3000, .ref = "2"}, 2);
    std::vector<CThostFtdcTradeField> trades;
    for (const auto& e : s->spi->events())
        if (e.name == "OnRtnTrade") trades.push_back(e.as<CThostFtdcTradeField>());
    ASSERT_EQ(trades.size(), 2u);
    EXPECT_EQ(get(trades[0].TradeID), get(trades[1].TradeID));
    EXPECT_NE(get(trades[0].ExchangeID), get(trades[1].ExchangeID));
}

// Exercise of a held call: refused beyond the position, pending once the
// exchange takes it, final when it settles; the query shows the final state.
TEST_F(SimOrders, ExerciseReportsPendingThenFinal) {
    front.broker().setBook("m2409-C-3000", {}, {{120, 10}});
    auto s = login("u1");
    insert(*s, {.instrument = "m2409-C-3000", .price = 120, .volume = 2, .ref = "1"}, 1);
    auto exercise = [&](int volume, int id) {
        CThostFtdcInputExecOrderField in{};
        put(in.BrokerID, "9999");
        put(in.InstrumentID, "m2409-C-3000");
        put(in.ExecOrderRef, std::to_string(id));
        in.Volume = volume;
        in.OffsetFlag = THOST_FTDC_OF_Close;
        in.HedgeFlag = THOST_FTDC_HF_Speculation;
        in.PosiDirection = THOST_FTDC_PD_Long;
        ASSERT_EQ(s->api->ReqExecOrderInsert(&in, id), 0);
        sync(*s);
    };
    exercise(3, 10);
    SpiEvent refused;
    ASSERT_TRUE(s->spi->waitFor("OnRspExecOrderInsert", &refused));
    EXPECT_EQ(refused.errorId, simctp::SimBroker::kCloseOverPosition);
    exercise(2, 11);
    ASSERT_TRUE(s->spi->waitFor("OnRtnExecOrder", nullptr, 2));
    front.finishExercises();
    SpiEvent last;
    ASSERT_TRUE(s->spi->waitFor("OnRtnExecOrder", &last, 3));
    EXPECT_EQ(last.as<CThostFtdcExecOrderField>().ExecResult, THOST_FTDC_OER_OK);
    std::string results;
    for (const auto& e : s->spi->events())
        if (e.name == "OnRtnExecOrder") results += e.as<CThostFtdcExecOrderField>().ExecResult;
    EXPECT_EQ(results, "nn0");
    auto queried = query<CThostFtdcExecOrderField>(*s, &TraderApi::ReqQryExecOrder, "OnRspQryExecOrder", 20);
    ASSERT_EQ(queried.size(), 1u);
    EXPECT_EQ(queried[0].ExecResult, THOST_FTDC_OER_OK);
}

// The market model's book is what orders take: a buy at the best ask fills there.
TEST_F(SimOrders, OrdersFillAgainstTheMarketModelsBook) {
    vxsim::SimMarket market(7);
    market.addInstrument(1, "rb2410", 3500, 1);
    market.step();
    auto quote = market.quote(1, "rb2410");
    ASSERT_TRUE(quote);
    front.broker().setBook("rb2410", *quote);
    auto s = login("u1");
    insert(*s, {.price = quote->book[0].askPrice, .ref = "1"}, 1);
    SpiEvent e;
    ASSERT_TRUE(s->spi->waitFor("OnRtnTrade", &e));
    EXPECT_EQ(e.as<CThostFtdcTradeField>().Price, quote->book[0].askPrice);
}

// A pending close holds its lots: a second close beyond what is left is refused
// until the first one is cancelled, which gives the lots back.
TEST_F(SimOrders, PendingClosesHoldTheirLots) {
    front.broker().setBook("m2409", {}, {{3000, 5}});
    auto s = login("u1");
    insert(*s, {.instrument = "m2409", .price = 3000, .volume = 3, .ref = "1"}, 1);
    const OrderSpec close{.instrument = "m2409", .direction = THOST_FTDC_D_Sell, .offset = THOST_FTDC_OF_Close,
                          .price = 3100, .volume = 2};
    auto closeWith = [&](const char* ref, int id) {
        OrderSpec o = close;
        o.ref = ref;
        size_t refusals = s->spi->count("OnRspOrderInsert");
        insert(*s, o, id);
        return s->spi->count("OnRspOrderInsert") > refusals;
    };
    EXPECT_FALSE(closeWith("2", 2)) << "2 of 3 lots";
    EXPECT_TRUE(closeWith("3", 3)) << "only 1 lot left free";
    auto pending = lastReports(*s).rbegin()->second;
    CThostFtdcInputOrderActionField cancel{};
    put(cancel.BrokerID, "9999");
    put(cancel.ExchangeID, "DCE");
    put(cancel.OrderSysID, get(pending.OrderSysID));
    cancel.ActionFlag = THOST_FTDC_AF_Delete;
    ASSERT_EQ(s->api->ReqOrderAction(&cancel, 4), 0);
    sync(*s);
    EXPECT_EQ(lastReports(*s).rbegin()->second.OrderStatus, THOST_FTDC_OST_Canceled);
    EXPECT_FALSE(closeWith("5", 5)) << "the cancel gave the lots back";
}

// What pending closes hold follows their trades and ends, apart by today's and
// older lots where the exchange keeps the two records: a close partly traded
// holds only its rest, and the position answer shows what is held.
TEST_F(SimOrders, HeldLotsFollowPartTradesAndTheTwoRecords) {
    front.broker().setBook("rb2410", {}, {{3500, 4}});
    front.broker().setBook("m2409", {}, {{3000, 4}});
    auto s = login("u1");
    insert(*s, {.price = 3500, .volume = 4, .ref = "1"}, 1);
    insert(*s, {.instrument = "m2409", .price = 3000, .volume = 4, .ref = "2"}, 2);
    front.broker().setBook("rb2410", {{3490, 1}}, {});
    front.broker().setBook("m2409", {{2990, 1}}, {});
    int id = 10;
    auto refused = [&](const char* instrument, char offset, double price, int volume) {
        size_t before = s->spi->count("OnRspOrderInsert");
        insert(*s,
               {.instrument = instrument, .direction = THOST_FTDC_D_Sell, .offset = offset, .price = price,
                .volume = volume, .ref = std::to_string(id).c_str()},
               id);
        ++id;
        return s->spi->count("OnRspOrderInsert") > before;
    };
    auto heldOf = [&](const char* instrument) {
        auto positions = query<CThostFtdcInvestorPositionField>(*s, &TraderApi::ReqQryInvestorPosition,
                                                                "OnRspQryInvestorPosition", ++id);
        int held = -1;
        for (const auto& p : positions)
            if (std::string(p.InstrumentID) == instrument) held = p.ShortFrozen;
        return held;
    };
    struct Case {
        const char* instrument;
        char offset;
        double price;  // at the bid: 1 of the 3 lots trades, 2 rest
        const char* why;
    };
    const Case cases[] = {
        {"m2409", THOST_FTDC_OF_Close, 2990, "one record"},
        {"rb2410", THOST_FTDC_OF_CloseToday, 3490, "today's lots, a record of their own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_FALSE(refused(c.instrument, c.offset, c.price, 3));
        EXPECT_EQ(lastReports(*s).rbegin()->second.VolumeTraded, 1);
        EXPECT_EQ(heldOf(c.instrument), 2);
        EXPECT_FALSE(refused(c.instrument, c.offset, c.price + 100, 1)) << "3 left, 2 held: 1 is free";
        EXPECT_TRUE(refused(c.instrument, c.offset, c.price + 100, 1)) << "every lot is held now";
        EXPECT_EQ(heldOf(c.instrument), 3);
    }
}

// A resting swap order (the exchange's roll) closes only its first leg: it
// holds the lots of that leg's position, and a close of the second leg's own
// position may still take all of it.
TEST_F(SimOrders, ARestingSwapHoldsOnlyItsFirstLeg) {
    const char* combo = "SP m2409&m2501";
    front.broker().setBook("m2409", {}, {{3000, 2}});
    front.broker().setBook("m2501", {{3100, 2}}, {});
    auto s = login("u1");
    insert(*s, {.instrument = "m2409", .price = 3000, .volume = 2, .ref = "1"}, 1);
    insert(*s, {.instrument = "m2501", .direction = THOST_FTDC_D_Sell, .price = 3100, .volume = 2, .ref = "2"}, 2);
    front.broker().setBook(combo, {}, {});
    // Sells the long m2409 and buys m2501; nobody takes it, so it rests.
    insert(*s,
           {.instrument = combo, .direction = THOST_FTDC_D_Sell, .offset = THOST_FTDC_OF_Close, .price = -100,
            .volume = 2, .ref = "3", .swap = true},
           3);
    ASSERT_EQ(lastReports(*s).rbegin()->second.OrderStatus, THOST_FTDC_OST_NoTradeQueueing);
    auto positions = query<CThostFtdcInvestorPositionField>(*s, &TraderApi::ReqQryInvestorPosition,
                                                            "OnRspQryInvestorPosition", 4);
    int firstHeld = -1, secondHeld = -1;
    for (const auto& p : positions) {
        if (std::string(p.InstrumentID) == "m2409") firstHeld = p.ShortFrozen;
        if (std::string(p.InstrumentID) == "m2501") secondHeld = p.LongFrozen;
    }
    EXPECT_EQ(firstHeld, 2);
    EXPECT_EQ(secondHeld, 0);
    const size_t answers = s->spi->count("OnRspOrderInsert");
    insert(*s,
           {.instrument = "m2501", .direction = THOST_FTDC_D_Buy, .offset = THOST_FTDC_OF_Close, .price = 3000,
            .volume = 2, .ref = "5"},
           5);
    EXPECT_EQ(s->spi->count("OnRspOrderInsert"), answers) << "the short m2501 is not held by the swap";
}

// A combination order fills as two leg trades (the first leg its way, the
// second the other, the spread between their prices); the legs' positions,
// details and the broker's combination details follow, and a close of the
// combination takes from both legs.
TEST_F(SimOrders, CombinationFillsAsTwoLegTrades) {
    const char* combo = "SP m2409&m2501";
    front.broker().setPrice("m2501", 3100);
    front.broker().setBook(combo, {{-110, 5}}, {{-100, 2}});
    auto s = login("u1");
    insert(*s, {.instrument = combo, .price = -100, .volume = 2, .ref = "1"}, 1);
    std::vector<CThostFtdcTradeField> trades;
    for (const auto& e : s->spi->events())
        if (e.name == "OnRtnTrade") trades.push_back(e.as<CThostFtdcTradeField>());
    ASSERT_EQ(trades.size(), 2u);
    auto order = lastReports(*s).begin()->second;
    EXPECT_EQ(order.OrderStatus, THOST_FTDC_OST_AllTraded);
    struct Leg {
        const char* instrument;
        char direction;
        double price;
    };
    const Leg legs[] = {{"m2409", THOST_FTDC_D_Buy, 3000}, {"m2501", THOST_FTDC_D_Sell, 3100}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(legs[i].instrument);
        EXPECT_EQ(get(trades[i].InstrumentID), legs[i].instrument);
        EXPECT_EQ(trades[i].Direction, legs[i].direction);
        EXPECT_EQ(trades[i].Price, legs[i].price);
        EXPECT_EQ(trades[i].Volume, 2);
        EXPECT_EQ(trades[i].TradeType, '4') << "a trade derived from a combination";
        EXPECT_EQ(trades[i].BrokerOrderSeq, order.BrokerOrderSeq);
        EXPECT_EQ(get(trades[i].OrderSysID), get(order.OrderSysID));
    }
    EXPECT_NE(get(trades[0].TradeID), get(trades[1].TradeID));

    auto positions =
        query<CThostFtdcInvestorPositionField>(*s, &TraderApi::ReqQryInvestorPosition, "OnRspQryInvestorPosition", 2);
    std::map<std::string, std::pair<char, int>> held;
    for (const auto& p : positions) held[get(p.InstrumentID)] = {p.PosiDirection, p.Position};
    EXPECT_EQ(held, (std::map<std::string, std::pair<char, int>>{{"m2409", {THOST_FTDC_PD_Long, 2}},
                                                                 {"m2501", {THOST_FTDC_PD_Short, 2}}}));
    auto details = query<CThostFtdcInvestorPositionDetailField>(*s, &TraderApi::ReqQryInvestorPositionDetail,
                                                                "OnRspQryInvestorPositionDetail", 3);
    ASSERT_EQ(details.size(), 2u);
    for (const auto& d : details) EXPECT_EQ(d.TradeType, '4');
    auto combined = query<CThostFtdcInvestorPositionCombineDetailField>(
        *s, &TraderApi::ReqQryInvestorPositionCombineDetail, "OnRspQryInvestorPositionCombineDetail", 4);
    ASSERT_EQ(combined.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(combined[i].LegID, i);
        EXPECT_EQ(get(combined[i].ComTradeID), get(trades[0].TradeID));
        EXPECT_EQ(get(combined[i].TradeID), get(trades[i].TradeID));
        EXPECT_EQ(get(combined[i].CombInstrumentID), combo);
        EXPECT_EQ(combined[i].TotalAmt, 2);
    }

    // Closing more combinations than the legs hold is refused; one closes both legs.
    const OrderSpec close{.instrument = combo, .direction = THOST_FTDC_D_Sell, .offset = THOST_FTDC_OF_Close,
                          .price = -110, .volume = 3, .ref = "2"};
    insert(*s, close, 5);
    SpiEvent refused;
    ASSERT_TRUE(s->spi->waitFor("OnRspOrderInsert", &refused));
    EXPECT_EQ(refused.errorId, simctp::SimBroker::kCloseOverPosition);
    OrderSpec one = close;
    one.volume = 1;
    one.ref = "3";
    insert(*s, one, 6);
    EXPECT_EQ(lastReports(*s).rbegin()->second.OrderStatus, THOST_FTDC_OST_AllTraded);
    positions =
        query<CThostFtdcInvestorPositionField>(*s, &TraderApi::ReqQryInvestorPosition, "OnRspQryInvestorPosition", 7);
    held.clear();
    for (const auto& p : positions) held[get(p.InstrumentID)] = {p.PosiDirection, p.Position};
    EXPECT_EQ(held, (std::map<std::string, std::pair<char, int>>{{"m2409", {THOST_FTDC_PD_Long, 1}},
                                                                 {"m2501", {THOST_FTDC_PD_Short, 1}}}));
    combined = query<CThostFtdcInvestorPositionCombineDetailField>(
        *s, &TraderApi::ReqQryInvestorPositionCombineDetail, "OnRspQryInvestorPositionCombineDetail", 8);
    ASSERT_EQ(combined.size(), 2u);
    for (const auto& c : combined) EXPECT_EQ(c.TotalAmt, 1);
    auto account = front.broker().account("9999", "u1");
    ASSERT_TRUE(account);
    EXPECT_NEAR(account->money.frozenMargin, 0, 1e-6);
    // Sold the spread at -110 after buying it at -100: 10 a point, 10 points lost on one lot.
    EXPECT_NEAR(account->money.closeProfit, -100, 1e-6);
}

// Trading phases come from the instrument-status pushes: outside continuous
// trading orders rest and a FAK cannot trade; the push back to continuous
// trading reaches the terminal first, then the trades of the resting orders.
// A product's status replaces what its instruments were told before.
TEST_F(SimOrders, InstrumentStatusPushGatesMatching) {
    auto s = login("u1");
    // The call auction takes orders; they match only in continuous trading.
    front.pushInstrumentStatus("SHFE", "rb", THOST_FTDC_IS_AuctionOrdering);
    insert(*s, {.price = 3501, .volume = 2, .ref = "1"}, 1);
    insert(*s, {.price = 3501, .time = THOST_FTDC_TC_IOC, .ref = "2"}, 2);
    auto reports = lastReports(*s);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports.begin()->second.OrderStatus, THOST_FTDC_OST_NoTradeQueueing);
    EXPECT_EQ(reports.rbegin()->second.OrderStatus, THOST_FTDC_OST_Canceled);
    EXPECT_EQ(s->spi->count("OnRtnTrade"), 0u);

    front.pushInstrumentStatus("SHFE", "rb2410", THOST_FTDC_IS_Continous);
    sync(*s);
    std::vector<std::string> after;
    bool pushed = false;
    for (const auto& e : s->spi->events()) {
        if (e.name == "OnRtnInstrumentStatus" && e.as<CThostFtdcInstrumentStatusField>().InstrumentStatus == '2')
            pushed = true;
        if (pushed && (e.name == "OnRtnInstrumentStatus" || e.name == "OnRtnTrade")) after.push_back(e.name);
    }
    EXPECT_EQ(after, (std::vector<std::string>{"OnRtnInstrumentStatus", "OnRtnTrade"}));
    EXPECT_EQ(lastReports(*s).begin()->second.OrderStatus, THOST_FTDC_OST_AllTraded);

    // Closed, before trading or between sessions the exchange refuses an
    // insert as outside trading hours.
    for (char closed : {THOST_FTDC_IS_Closed, THOST_FTDC_IS_BeforeTrading, THOST_FTDC_IS_NoTrading}) {
        front.pushInstrumentStatus("SHFE", "rb", closed);
        const std::string ref = std::string("3") + closed;
        insert(*s, {.price = 3501, .ref = ref.c_str()}, 3);
        const auto refused = lastReports(*s).rbegin()->second;
        EXPECT_EQ(refused.OrderStatus, THOST_FTDC_OST_Canceled) << closed;
        EXPECT_EQ(refused.OrderSubmitStatus, THOST_FTDC_OSS_InsertRejected) << closed;
        EXPECT_EQ(from_gbk(refused.StatusMsg), L"已撤单报单被拒绝SHFE:当前状态禁止此项操作") << closed;
    }
    EXPECT_EQ(s->spi->count("OnRtnTrade"), 1u) << "the book's 3501 stays untouched while the product is closed";
}

// Price limits are known without a book: ten percent either side of the
// settlement price, on the tick. The exchange refuses one tick beyond them and
// takes the limit itself; the depth answer shows the same limits.
TEST_F(SimOrders, LimitsWithoutABookComeFromTheSettlementPrice) {
    front.broker().setPrice("m2409", 3010, 3000);
    auto s = login("u1");
    struct Case {
        double price;
        bool accepted;
    };
    const Case cases[] = {{3300, true}, {3301, false}, {2700, true}, {2699, false}};
    int ref = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        ++ref;
        insert(*s, {.instrument = "m2409", .price = c.price, .ref = std::to_string(ref).c_str()}, ref);
        auto last = lastReports(*s).rbegin()->second;
        EXPECT_EQ(last.OrderSubmitStatus, c.accepted ? THOST_FTDC_OSS_Accepted : THOST_FTDC_OSS_InsertRejected);
        EXPECT_EQ(last.OrderStatus, c.accepted ? THOST_FTDC_OST_NoTradeQueueing : THOST_FTDC_OST_Canceled);
    }
    auto depth = query<CThostFtdcDepthMarketDataField>(*s, &TraderApi::ReqQryDepthMarketData, "OnRspQryDepthMarketData",
                                                       20);
    ASSERT_EQ(depth.size(), 1u);
    EXPECT_EQ(depth[0].UpperLimitPrice, 3300);
    EXPECT_EQ(depth[0].LowerLimitPrice, 2700);
}

// The risk desk's forced close: an order of front 0 marked as a forced close,
// traded whole at its price, reaches every session of the investor; the
// position shrinks. A forced close beyond the position sends nothing.
TEST_F(SimOrders, ForcedCloseTradeReachesEverySession) {
    auto s = login("u1");
    auto other = login("u1");
    insert(*s, {.price = 3500, .volume = 3, .ref = "1"}, 1);
    EXPECT_FALSE(front.forceClose("9999", "u1", "rb2410", THOST_FTDC_PD_Long, 4, 3450));
    ASSERT_TRUE(front.forceClose("9999", "u1", "rb2410", THOST_FTDC_PD_Long, 2, 3450));
    for (Session* session : {s.get(), other.get()}) {
        sync(*session);
        SpiEvent trade;
        ASSERT_TRUE(session->spi->waitFor("OnRtnTrade", &trade, 2));
        const auto& t = trade.as<CThostFtdcTradeField>();
        EXPECT_EQ(t.Direction, THOST_FTDC_D_Sell);
        EXPECT_EQ(t.OffsetFlag, THOST_FTDC_OF_CloseToday) << "today's lots on SHFE close by close-today";
        EXPECT_EQ(t.Price, 3450);
        EXPECT_EQ(t.Volume, 2);
        auto forced = lastReports(*session).rbegin()->second;
        EXPECT_EQ(forced.FrontID, 0);
        EXPECT_FALSE(get(forced.OrderRef).empty()) << "the empty reference is filled in";
        EXPECT_EQ(get(forced.OrderLocalID).size(), 12u);
        EXPECT_EQ(forced.ForceCloseReason, '1');
        EXPECT_EQ(forced.OrderSource, '1');
        EXPECT_EQ(forced.OrderStatus, THOST_FTDC_OST_AllTraded);
    }
    auto positions =
        query<CThostFtdcInvestorPositionField>(*s, &TraderApi::ReqQryInvestorPosition, "OnRspQryInvestorPosition", 2);
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0].Position, 1);
    EXPECT_EQ(s->spi->count("OnRspOrderInsert") + s->spi->count("OnErrRtnOrderInsert"), 0u);
}

// A cancel whose answer goes missing: ignored by the front, the order rests on;
// done by the broker with its reports lost, the terminal hears nothing while the
// order query shows it cancelled.
TEST_F(SimOrders, CancelAnswersGoMissingWhenScripted) {
    struct Case {
        const char* what;
        bool ignoredByFront;
        char queried;  // the order's status in the query afterwards
    };
    const Case cases[] = {{"ignored by the front", true, THOST_FTDC_OST_NoTradeQueueing},
                          {"reports lost", false, THOST_FTDC_OST_Canceled}};
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = login("u1");
        ++id;
        insert(*s, {.price = 3490, .ref = std::to_string(id).c_str()}, id);
        auto resting = lastReports(*s).rbegin()->second;
        ASSERT_EQ(resting.OrderStatus, THOST_FTDC_OST_NoTradeQueueing);
        if (c.ignoredByFront) front.ignore("ReqOrderAction");
        front.broker().setReportScript({.skipCancelReports = !c.ignoredByFront});
        CThostFtdcInputOrderActionField cancel{};
        put(cancel.BrokerID, "9999");
        put(cancel.ExchangeID, "SHFE");
        put(cancel.OrderSysID, get(resting.OrderSysID));
        cancel.ActionFlag = THOST_FTDC_AF_Delete;
        size_t reports = s->spi->count("OnRtnOrder");
        ASSERT_EQ(s->api->ReqOrderAction(&cancel, 100 + id), 0);
        sync(*s);
        EXPECT_EQ(s->spi->count("OnRtnOrder"), reports);
        EXPECT_EQ(s->spi->count("OnRspOrderAction"), 0u);
        auto orders = query<CThostFtdcOrderField>(*s, &TraderApi::ReqQryOrder, "OnRspQryOrder", 200 + id);
        ASSERT_FALSE(orders.empty());
        EXPECT_EQ(orders.back().OrderStatus, c.queried);
        front.broker().setReportScript({});
    }
}
