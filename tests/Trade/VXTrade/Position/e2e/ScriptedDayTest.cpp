// A trading day scripted on the simulated broker (an order filled in two
// parts, a cancel after a partial fill, an exchange refusal, a front refusal,
// a FAK remainder, a combination order filled 1 + 1, a pending close), its
// reports captured as the library delivers them and replayed into one
// account's books as a table; the books then agree with the broker's query
// answers, and the broker's positions become position records.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Position/BooksFixture.h"
#include "e2e/SimOrderSupport.h"
#include "Trade/VXTrade/Position/AccPosInfo.h"
#include "Trade/VXTrade/Position/CombOrderInfo.h"
#include "tools/sim/ctp_trader/SimControl.h"

namespace {

using namespace CTP_677;
using simctp::SimCommissionRate;
using vxtest::OrderSpec;
using vxtest::Session;

class ScriptedDay : public vxtest::SimOrders, public books::BooksEnv {
protected:
    void SetUp() override {
        SimOrders::SetUp();
        userId = "u3";
        setUpBooks();
        simctp::SimPosition yesterday;
        yesterday.instrument = "rb2410";
        yesterday.exchange = "SHFE";
        yesterday.yesterday = 2;
        yesterday.openCost = 2 * 3400 * 10;
        yesterday.margin = 6800;
        yesterday.preSettlement = 3450;
        auto acc = vxtest::funded("u3");
        acc.positions.push_back(yesterday);
        front.broker().addAccount(acc);
    }
    void TearDown() override {
        tearDownBooks();
        SimOrders::TearDown();
    }
    std::string control(const std::string& line) { return controller.execute(line); }

    // One captured report: an order report or a fill, in delivery order.
    struct Report {
        bool isOrder;
        CThostFtdcOrderField order{};
        CThostFtdcTradeField trade{};
    };
    static std::vector<Report> capture(Session& s) {
        std::vector<Report> out;
        for (const auto& e : s.spi->events()) {
            if (e.name == "OnRtnOrder") out.push_back({true, e.as<CThostFtdcOrderField>(), {}});
            if (e.name == "OnRtnTrade") out.push_back({false, {}, e.as<CThostFtdcTradeField>()});
        }
        return out;
    }
    // Books one report as the suit does: the order, or the fill with its order
    // record and its totals.
    OrderInfos::Booked book(const Report& r) {
        LocalPositionSuit& s = suit();
        std::lock_guard lock(s.mutex());
        if (r.isOrder) return s.orders().onRtnOrder(r.order);
        auto t = s.trades().onTrade(r.trade, s.orders().getOrderInfo(r.trade.BrokerOrderSeq));
        if (t) {
            std::unique_lock totals(s.trades().lock());
            s.trades().onTotalTradedUnsafe(t);
        }
        return {};
    }

    // The day's script; its reports have all arrived when it returns.
    void runDay(Session& s) {
        ASSERT_EQ(control("clock 09:30:00"), "ok");
        // Filled in two parts: 3 at 3500 and 2 at 3501.
        insert(s, {.price = 3501, .volume = 5, .ref = "1"}, 10);
        // 3 of 4 fill at 3501, the rest is cancelled.
        insert(s, {.price = 3501, .volume = 4, .ref = "2"}, 11);
        CThostFtdcInputOrderActionField cancel{};
        vxtest::put(cancel.BrokerID, "9999");
        vxtest::put(cancel.InvestorID, "u3");
        vxtest::put(cancel.OrderRef, "2");
        auto resting = lastReports(s).rbegin()->second;
        cancel.FrontID = resting.FrontID;
        cancel.SessionID = resting.SessionID;
        cancel.ActionFlag = THOST_FTDC_AF_Delete;
        ASSERT_EQ(s.api->ReqOrderAction(&cancel, 12), 0);
        sync(s);
        // Above the upper limit: the exchange refuses it.
        insert(s, {.price = 3900, .ref = "3"}, 13);
        // More yesterday lots than held: the front refuses it, no report.
        insert(s, {.direction = THOST_FTDC_D_Sell, .offset = THOST_FTDC_OF_Close, .price = 3498, .volume = 3, .ref = "4"}, 14);
        // FAK: 4 of 6 trade at the bid, the rest is cancelled.
        insert(s, {.direction = THOST_FTDC_D_Sell, .offset = THOST_FTDC_OF_CloseToday, .price = 3498, .volume = 6,
                    .time = THOST_FTDC_TC_IOC, .ref = "5"},
               15);
        // The combination fills 1 at -20, then 1 at -19.
        ASSERT_EQ(control("price m2501 3030"), "ok");
        front.broker().setBook("SP m2409&m2501", {}, {{-20, 1}, {-19, 1}}, 1000, -1000);
        insert(s, {.instrument = "SP m2409&m2501", .price = -19, .volume = 2, .ref = "6"}, 16);
        // A close that waits in the book holds 1 lot of today's long.
        insert(s, {.direction = THOST_FTDC_D_Sell, .offset = THOST_FTDC_OF_CloseToday, .price = 3600, .ref = "7"}, 17);
    }
    // Books every report of the day in delivery order.
    void bookDay(Session& s) {
        for (const Report& r : capture(s)) book(r);
    }

    simctp::SimControl controller{front};
};

struct Expected {
    int orderKey;
    OrderStatus status;
    int traded;
    int frozenChange;
};

TEST_F(ScriptedDay, ReplayedReportsGiveTheBooksOfTheDay) {
    auto s = login("u3");
    runDay(*s);
    const std::vector<Report> day = capture(*s);
    // The broker sends a fill before its order's report: the fill has freed
    // what it traded, and the report frees nothing more.
    const Expected expected[] = {
        {1, OrderStatus::Submitted, 0, 5},  {1, OrderStatus::Queued, 0, 0},     {1, OrderStatus::PartTraded, 3, 0},
        {1, OrderStatus::AllTraded, 5, 0},  {2, OrderStatus::Submitted, 0, 4},  {2, OrderStatus::Queued, 0, 0},
        {2, OrderStatus::PartTraded, 3, 0}, {2, OrderStatus::PartTraded, 3, 0},  // the cancel is on its way
        {2, OrderStatus::Canceled, 3, -1}, {3, OrderStatus::Submitted, 0, 1},
        {3, OrderStatus::Rejected, 0, -1},  {4, OrderStatus::Submitted, 0, 6},  {4, OrderStatus::Queued, 0, 0},
        {4, OrderStatus::PartTraded, 4, 0}, {4, OrderStatus::Canceled, 4, -2}, {5, OrderStatus::Submitted, 0, 2},
        {5, OrderStatus::Queued, 0, 0},     {5, OrderStatus::PartTraded, 1, -1}, {5, OrderStatus::AllTraded, 2, -1},
        {6, OrderStatus::Submitted, 0, 1},  {6, OrderStatus::Queued, 0, 0},
    };
    // Frozen volume moved per order, by its reports and its fills: at the end
    // of the day it is what each order still holds back.
    std::map<int32_t, int32_t> frozen;
    size_t row = 0, fills = 0;
    for (const Report& r : day) {
        const auto order = suit().orders().getOrderInfo(r.isOrder ? r.order.BrokerOrderSeq : r.trade.BrokerOrderSeq);
        const int32_t liveBefore = order ? order->getLiveVolume() : 0;
        auto booked = book(r);
        if (!r.isOrder) {
            ++fills;
            if (order) frozen[order->orderKey] += order->getLiveVolume() - liveBefore;
            EXPECT_FALSE(suit().trades().onTrade(r.trade, nullptr)) << "a fill books once";
            continue;
        }
        frozen[booked.record->orderKey] += booked.frozenChange;
        // The same report twice changes nothing.
        auto again = book(r);
        EXPECT_EQ(again.frozenChange, 0) << "row " << row;
        EXPECT_EQ(again.record, booked.record);
        EXPECT_FALSE(again.isNew);
        ASSERT_LT(row, std::size(expected));
        const Expected& e = expected[row++];
        EXPECT_EQ(booked.record->orderKey, e.orderKey) << "row " << row;
        EXPECT_EQ(booked.record->status, e.status) << "row " << row;
        EXPECT_EQ(booked.record->tradedVolume, e.traded) << "row " << row;
        EXPECT_EQ(booked.frozenChange, e.frozenChange) << "row " << row;
    }
    EXPECT_EQ(row, std::size(expected));
    EXPECT_EQ(fills, 2u + 1 + 1 + 4) << "two plain parts, one, one, and two leg fills per combination fill";
    for (const auto& [key, moved] : frozen)
        EXPECT_EQ(moved, suit().orders().getOrderInfo(key)->getLiveVolume()) << "order " << key;

    // The records equal the broker's order query answer.
    OrderInfos& orders = suit().orders();
    auto answer = query<CThostFtdcOrderField>(*s, &TraderApi::ReqQryOrder, "OnRspQryOrder", 20);
    ASSERT_EQ(answer.size(), orders.size());
    for (const auto& o : answer) {
        auto rec = orders.getOrderInfo(o.BrokerOrderSeq);
        ASSERT_TRUE(rec) << o.BrokerOrderSeq;
        EXPECT_EQ(rec->status, fromCTP_OrderStatus(o.OrderSubmitStatus, o.OrderStatus)) << o.BrokerOrderSeq;
        EXPECT_EQ(rec->tradedVolume, o.VolumeTraded) << o.BrokerOrderSeq;
        EXPECT_EQ(rec->orderSysID, TradeID_t(vxtest::get(o.OrderSysID).c_str())) << o.BrokerOrderSeq;
    }
    EXPECT_EQ(orders.size(), 6u);
    int32_t counted = 0, cancelled = 0;
    {
        std::shared_lock lock(orders.statistic()->lock());
        for (const auto& e : orders.statistic()->entriesUnsafe()) counted += e->orders, cancelled += e->cancellations;
    }
    EXPECT_EQ(counted, 6);
    EXPECT_EQ(cancelled, 2);

    // The combination's leg fills form two complete pairs at the traded spreads.
    auto comb = std::dynamic_pointer_cast<CombOrderInfo>(orders.getOrderInfo(5));
    ASSERT_TRUE(comb);
    auto pairs = comb->getPairs();
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_DOUBLE_EQ(pairs[0]->getSpreadPrice(), -20);
    EXPECT_DOUBLE_EQ(pairs[1]->getSpreadPrice(), -19);
}

// Fills of the day: the same trade ids on SHFE and DCE are different fills;
// totals, close profit against the oldest opens, and the commission shown as
// "..." until the broker's rate answer arrives (event 1036), then the amount.
TEST_F(ScriptedDay, FillsTotalsCloseProfitAndCommission) {
    SimCommissionRate rate;
    rate.openByMoney = rate.closeByMoney = rate.closeTodayByMoney = 0;
    rate.openByVolume = 1;
    rate.closeByVolume = 2;
    rate.closeTodayByVolume = 3;
    front.broker().setCommissionRate("rb2410", rate);
    auto s = login("u3");
    runDay(*s);
    bookDay(*s);
    TradedInfos& trades = suit().trades();
    ASSERT_EQ(trades.size(), 8u) << "DCE's leg fills reuse SHFE's trade ids";

    auto totalOf = [&](char direction, char offset, const char* code = "rb2410") {
        CThostFtdcTradeField key{};
        vxtest::put(key.InstrumentID, code);
        key.HedgeFlag = '1';
        return trades.getTotal(TradeRecordTotalKey(key, static_cast<DirectionType>(direction), static_cast<OCType>(offset)));
    };
    auto opened = std::dynamic_pointer_cast<OpenInstrumentTradedInfo>(totalOf('0', '0'));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->openVolume, 3 + 2 + 3);
    EXPECT_EQ(opened->closedVolume, 4);
    EXPECT_EQ(opened->todayOpenLeft, 4) << "the close-today fill took 4 of today's 8";
    EXPECT_TRUE(totalOf('1', '3'));
    EXPECT_TRUE(std::dynamic_pointer_cast<OpenInstrumentTradedInfo>(totalOf('0', '0', "m2409")));
    EXPECT_TRUE(std::dynamic_pointer_cast<OpenInstrumentTradedInfo>(totalOf('1', '0', "m2501")));

    // The close of 4 matched against the oldest opens: 3 at 3500 and 1 at 3501.
    TradedInfoPtr closeFill;
    for (const auto& t : trades.getTradedInfos(TradedInfos::kAll))
        if (!t->isOpen()) closeFill = t;
    auto close = std::dynamic_pointer_cast<TradedInfoClose>(closeFill);
    ASSERT_TRUE(close);
    EXPECT_EQ(close->todayClosed, 4);
    close->addOpenInfo(books::kDay, TradeID_t("1"), 3500, 3500, 3);
    close->addOpenInfo(books::kDay, TradeID_t("2"), 3501, 3501, 1);
    EXPECT_DOUBLE_EQ(close->getCloseProfitByTrade(), (3498 - 3500.25) * 4 * 10);
    EXPECT_DOUBLE_EQ(trades.calcMoney().first, (3498 - 3500.25) * 4 * 10);

    ItemTextColor cell;
    EXPECT_STREQ(cell.set(close->getValue(182)), L"...");
    CompanyMsgCenter::getInstance().takePending();
    CThostFtdcQryInstrumentCommissionRateField ask{};
    vxtest::put(ask.InstrumentID, "rb2410");
    size_t before = s->spi->count("OnRspQryInstrumentCommissionRate");
    ASSERT_EQ(s->api->ReqQryInstrumentCommissionRate(&ask, 30), 0);
    vxtest::SpiEvent answer;
    ASSERT_TRUE(s->spi->waitFor("OnRspQryInstrumentCommissionRate", &answer, before + 1));
    ASSERT_TRUE(answer.hasRecord);
    auto rateRecord = answer.as<CThostFtdcInstrumentCommissionRateField>();
    account->OnRspQryInstrumentCommissionRate(&rateRecord, nullptr, 30, true);
    bool announced = false;
    for (const MsgDelivery& d : CompanyMsgCenter::getInstance().takePending()) announced |= d.id == kMsgCommissionRate;
    EXPECT_TRUE(announced);
    EXPECT_STREQ(cell.set(close->getValue(182)), L"12") << "4 lots at the close-today rate";
    EXPECT_STREQ(cell.set(trades.getTradedInfos(TradedInfos::kAll).back()->getValue(182)), L"3") << "3 lots opened";
}

// The broker's position answer: SHFE's today and history records become one
// position with the pending close frozen; DCE's legs one record each.
TEST_F(ScriptedDay, PositionAnswerBecomesPositionRecords) {
    auto s = login("u3");
    runDay(*s);
    auto answer = query<CThostFtdcInvestorPositionField>(*s, &TraderApi::ReqQryInvestorPosition,
                                                        "OnRspQryInvestorPosition", 40);
    positions::PositionLists<AccPosInfo> lists;
    double rbMargin = 0;
    for (const auto& rec : answer) {
        AccPosInfo::addPosInfo(lists, *account, rec);
        if (vxtest::get(rec.InstrumentID) == "rb2410") rbMargin += rec.UseMargin;
    }
    auto& all = lists.listUnsafe(0);
    ASSERT_EQ(all.size(), 3u);
    auto rbPos = all[positions::find(all, PosKey(rb, DirectionType::Buy, HedgeType::Speculation)) - all.begin()];
    EXPECT_TRUE(rbPos->split);
    EXPECT_EQ(rbPos->tdVolume, 4);
    EXPECT_EQ(rbPos->ydVolume, 2);
    EXPECT_EQ(rbPos->getTdFrozen(), 1);
    EXPECT_EQ(rbPos->getTdAvailable(), 3);
    EXPECT_EQ(rbPos->getYdAvailable(), 2);
    EXPECT_EQ(rbPos->getAvailable(), 5);
    EXPECT_DOUBLE_EQ(rbPos->getMargin(), rbMargin);
    auto m01Pos = all[positions::find(all, PosKey(m01, DirectionType::Sell, HedgeType::Speculation)) - all.begin()];
    EXPECT_FALSE(m01Pos->split);
    EXPECT_EQ(m01Pos->getVolume(), 2);
    EXPECT_EQ(m01Pos->getAvailable(), 2);
}

}  // namespace
