#pragma once
// The order tests' fixture: a simulated trade front with two funded accounts
// and a book on rb2410, sessions of the v6.7.7 library logged in to it, orders
// from a few fields, and helpers that wait for every report of a request.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e/SimSupport.h"
#include "tools/sim/ctp_trader/SimTradeFront.h"

namespace vxtest {

using namespace CTP_677;

inline simctp::SimAccount funded(const std::string& investor) {
    simctp::SimAccount a;
    a.brokerId = "9999";
    a.investorId = investor;
    a.password = "secret";
    a.money.preBalance = 1000000;
    return a;
}

struct OrderSpec {
    const char* instrument = "rb2410";
    char direction = THOST_FTDC_D_Buy;
    char offset = THOST_FTDC_OF_Open;
    double price = 3500;
    int volume = 1;
    char time = THOST_FTDC_TC_GFD;
    char volumeCondition = THOST_FTDC_VC_AV;
    const char* ref = "";
    char priceType = THOST_FTDC_OPT_LimitPrice;
    bool swap = false;  // the exchange's roll on a combination code
};

// The investor left empty: the session's own.
inline CThostFtdcInputOrderField inputOrder(const OrderSpec& o) {
    CThostFtdcInputOrderField in{};
    put(in.BrokerID, "9999");
    put(in.InstrumentID, o.instrument);
    put(in.OrderRef, o.ref);
    in.Direction = o.direction;
    in.CombOffsetFlag[0] = o.offset;
    in.CombHedgeFlag[0] = THOST_FTDC_HF_Speculation;
    in.OrderPriceType = o.priceType;
    in.LimitPrice = o.price;
    in.VolumeTotalOriginal = o.volume;
    in.TimeCondition = o.time;
    in.VolumeCondition = o.volumeCondition;
    in.MinVolume = 1;
    in.IsSwapOrder = o.swap ? 1 : 0;
    return in;
}

inline bool finalStatus(char s) { return s == THOST_FTDC_OST_AllTraded || s == THOST_FTDC_OST_Canceled; }

class SimOrders : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(front.start());
        front.setTradingDay("20240612");
        front.broker().addAccount(funded("u1"));
        front.broker().addAccount(funded("u2"));
        front.broker().setBook("rb2410", {{3498, 4}, {3497, 10}}, {{3500, 3}, {3501, 5}}, 3800, 3200);
    }
    std::unique_ptr<Session> login(const std::string& user) {
        auto s = std::make_unique<Session>(SIMCTPTRADER_677, front.address());
        EXPECT_TRUE(s->login(user, "secret"));
        SpiEvent e;
        EXPECT_TRUE(s->spi->waitFor("OnRspUserLogin", &e));
        EXPECT_EQ(e.errorId, 0);
        return s;
    }
    // Sends an order; every report of it has arrived when the answer of a later
    // query has (the front sends in request order).
    void insert(Session& s, const OrderSpec& o, int requestId) {
        auto in = inputOrder(o);
        ASSERT_EQ(s.api->ReqOrderInsert(&in, requestId), 0);
        sync(s);
    }
    static void sync(Session& s) {
        CThostFtdcQryInvestorField q{};
        size_t before = s.spi->count("OnRspQryInvestor");
        ASSERT_EQ(s.api->ReqQryInvestor(&q, 999), 0);
        ASSERT_TRUE(s.spi->waitFor("OnRspQryInvestor", nullptr, before + 1));
    }
    // The last report of every order, by BrokerOrderSeq.
    static std::map<int, CThostFtdcOrderField> lastReports(Session& s) {
        std::map<int, CThostFtdcOrderField> out;
        for (const auto& e : s.spi->events())
            if (e.name == "OnRtnOrder") out[e.as<CThostFtdcOrderField>().BrokerOrderSeq] = e.as<CThostFtdcOrderField>();
        return out;
    }
    template <class Rec, class Qry>
    static std::vector<Rec> query(Session& s, int (CTP_677::CThostFtdcTraderApi::*req)(Qry*, int), const std::string& callback,
                                  int requestId) {
        Qry q{};
        size_t before = s.spi->count(callback);
        EXPECT_EQ(((*s.api).*req)(&q, requestId), 0);
        std::vector<Rec> out;
        for (;;) {
            SpiEvent e;
            if (!s.spi->waitFor(callback, &e, ++before)) break;
            if (e.hasRecord) out.push_back(e.as<Rec>());
            if (e.isLast) break;
        }
        return out;
    }
    simctp::SimTradeFront front;
};

}  // namespace vxtest
