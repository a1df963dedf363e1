// The order log of a binding in session with the simulated broker: an order
// sent and cancelled (logged with the library's results as the account's
// senders do), the reports the broker pushes and the answers of the order and
// position queries, all read back by the decoder in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Log/OrderLogDecoder.h"
#include "e2e/ServiceAccount.h"
#include "e2e/SimOrderSupport.h"

using namespace vxtest;

TEST_F(ServiceFixture, SessionTrafficIsJournalledRecordByRecord) {
    front.broker().setBook("rb2410", {{3498, 4}}, {{3500, 3}}, 3800, 3200);
    ASSERT_TRUE(loginAndWait());
    LogAccOrders& log = account->orderLog();
    CTP_677::CThostFtdcInputOrderField in = inputOrder({.volume = 2, .ref = "7"});
    put(in.InvestorID, "u1");
    CTP_677::CThostFtdcInputOrderActionField cancel{};
    put(cancel.BrokerID, "9999");
    put(cancel.InvestorID, "u1");
    put(cancel.InstrumentID, "rb2410");
    put(cancel.ExchangeID, "SHFE");
    put(cancel.OrderSysID, "nosuch");
    cancel.ActionFlag = THOST_FTDC_AF_Delete;
    {
        std::lock_guard lock(account->apiLock());
        auto* api = account->getApiUnsafe();
        ASSERT_TRUE(api);
        log.logInsertOrder(in, api->ReqOrderInsert(&in, 7));
        log.logCancelOrder(cancel, api->ReqOrderAction(&cancel, 8));
    }
    // The fill first, so the position answers carry it.
    auto decoded = [&] { return OrderLogDecoder::records(log.pendingBytes()); };
    auto kinds = [&] {
        std::multiset<int> k;
        if (auto r = decoded())
            for (const auto& rec : *r) k.insert(rec.kind);
        return k;
    };
    ASSERT_TRUE(eventually([&] { return kinds().count(LogAccOrders::kRtnTrade) > 0; }));
    {
        std::lock_guard lock(account->apiLock());
        auto* api = account->getApiUnsafe();
        CTP_677::CThostFtdcQryOrderField qo{};
        CTP_677::CThostFtdcQryInvestorPositionField qp{};
        CTP_677::CThostFtdcQryInvestorPositionDetailField qd{};
        CTP_677::CThostFtdcQryInvestorPositionCombineDetailField qc{};
        ASSERT_EQ(api->ReqQryOrder(&qo, 21), 0);
        ASSERT_EQ(api->ReqQryInvestorPosition(&qp, 22), 0);
        ASSERT_EQ(api->ReqQryInvestorPositionDetail(&qd, 23), 0);
        ASSERT_EQ(api->ReqQryInvestorPositionCombineDetail(&qc, 24), 0);
    }
    ASSERT_TRUE(eventually([&] {
        const auto k = kinds();
        for (int kind : {5, 6, 7, 8})
            if (!k.count(kind)) return false;
        return true;
    }));
    const auto records = decoded();
    ASSERT_TRUE(records);
    // The requests are there with what the library said to them. A request's
    // record follows its send, so the broker's first report may come before it.
    ASSERT_GE(records->size(), 6u);
    const auto insertRec = std::find_if(records->begin(), records->end(), [](auto& r) { return r.kind == 0; });
    ASSERT_NE(insertRec, records->end());
    EXPECT_EQ(insertRec->fields[1], "rb2410");
    EXPECT_EQ(insertRec->fields[15], "0");
    const auto cancelRec = std::find_if(records->begin(), records->end(), [](auto& r) { return r.kind == 4; });
    ASSERT_NE(cancelRec, records->end());
    EXPECT_EQ(cancelRec->fields[5], "nosuch");
    std::set<int> seen;
    for (const auto& r : *records) {
        seen.insert(r.kind);
        if (r.kind == LogAccOrders::kRtnTrade) EXPECT_EQ(r.fields[1], "rb2410");
        if (r.kind == LogAccOrders::kRspQryPosition && r.fields[0] == "rb2410") EXPECT_EQ(r.fields[6], "2");
        if (r.kind == LogAccOrders::kRspQryOrder) EXPECT_EQ(r.fields.back(), "1");  // one order: the last answer
    }
    EXPECT_EQ(seen, (std::set<int>{0, 2, 3, 4, 5, 6, 7, 8}));
}
