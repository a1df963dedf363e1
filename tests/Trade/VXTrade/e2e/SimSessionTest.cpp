// Sessions of the simulated trader libraries against the simulated trade front:
// connect, authenticate, login, settlement confirmation, scripted refusals and
// teardown while callbacks flow.

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "Include/VXFunctions.h"
#include "e2e/SimSupport.h"
#include "Trade/VXTrade/TradeApi/Simulate/SimRecordLayout.h"
#include "support/TestSupport.h"
#include "tools/sim/ctp_trader/SimTradeFront.h"

using vxtest::get;
using vxtest::put;
using vxtest::RecordingSpi;
using vxtest::Session;
using vxtest::SpiEvent;
using vxtest::dllValue;

namespace {

class SimSession : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(front.start());
        front.setTradingDay("20240612");
        front.setMaxOrderRef("120");
        front.addUser("9999", "u1", "secret");
    }
    simctp::SimTradeFront front;
};

}  // namespace

TEST_P(SimSession, ConnectAuthenticateLoginConfirmOnTheLibraryThread) {
    Session s(GetParam(), front.address());
    ASSERT_NE(s.api, nullptr);
    ASSERT_TRUE(s.login("u1", "secret"));
    SpiEvent login;
    ASSERT_TRUE(s.spi->waitFor("OnRspUserLogin", &login));
    ASSERT_TRUE(login.hasRecord);
    EXPECT_EQ(login.errorId, 0);
    EXPECT_EQ(login.requestId, 2);
    EXPECT_TRUE(login.isLast);
    const auto& rsp = login.as<CTP_677::CThostFtdcRspUserLoginField>();
    EXPECT_EQ(get(rsp.TradingDay), "20240612");
    EXPECT_EQ(rsp.FrontID, 1);
    EXPECT_GT(rsp.SessionID, 0);
    EXPECT_EQ(get(rsp.MaxOrderRef), "120");
    EXPECT_EQ(get(rsp.SHFETime).size(), 8u);
    EXPECT_EQ(get(rsp.INETime).size(), 8u);
    EXPECT_STREQ(s.api->GetTradingDay(), "20240612");
    // The older library has no GFEX time; the adapter leaves it empty.
    EXPECT_EQ(get(rsp.GFEXTime).empty(), s.variant == TradeLoader::kV6315);

    CTP_677::CThostFtdcSettlementInfoConfirmField confirm{};
    put(confirm.BrokerID, "9999");
    put(confirm.InvestorID, "u1");
    ASSERT_EQ(s.api->ReqSettlementInfoConfirm(&confirm, 3), 0);
    SpiEvent confirmed;
    ASSERT_TRUE(s.spi->waitFor("OnRspSettlementInfoConfirm", &confirmed));
    EXPECT_EQ(get(confirmed.as<CTP_677::CThostFtdcSettlementInfoConfirmField>().ConfirmDate), "20240612");
    EXPECT_EQ(confirmed.requestId, 3);

    // Every callback came on one thread of the library's own, never the caller's.
    auto events = s.spi->events();
    ASSERT_FALSE(events.empty());
    for (const auto& e : events) {
        EXPECT_NE(e.thread, std::this_thread::get_id()) << e.name;
        EXPECT_EQ(e.thread, events.front().thread) << e.name;
    }
    auto requests = front.requests();
    EXPECT_EQ(requests.back(), "ReqSettlementInfoConfirm");
}

TEST_P(SimSession, WrongPasswordIsRefusedWithTheFrontsText) {
    Session s(GetParam(), front.address());
    ASSERT_NE(s.api, nullptr);
    ASSERT_TRUE(s.login("u1", "wrong"));
    SpiEvent login;
    ASSERT_TRUE(s.spi->waitFor("OnRspUserLogin", &login));
    EXPECT_FALSE(login.hasRecord);
    EXPECT_EQ(login.errorId, 3);
    EXPECT_EQ(from_gbk(login.errorMsg), L"CTP:不合法的登录");
}

INSTANTIATE_TEST_SUITE_P(Versions, SimSession,
                         ::testing::Values(SIMCTPTRADER_6315, SIMCTPTRADER_677, SIMCTPTRADER_677SM),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == SIMCTPTRADER_6315  ? std::string("v6315")
                                    : std::string(info.param) == SIMCTPTRADER_677 ? std::string("v677")
                                                                                   : std::string("v677SM");
                         });

// Each scripted refusal comes back the way the request queue expects it.
TEST(SimFront, ScriptedRefusalsComeBackAsSpecified) {
    simctp::SimTradeFront front;
    ASSERT_TRUE(front.start());
    Session s(SIMCTPTRADER_677, front.address());
    ASSERT_NE(s.api, nullptr);
    ASSERT_TRUE(s.spi->waitFor("OnFrontConnected"));

    CTP_677::CThostFtdcQryTradingAccountField account{};
    // Flow control: the library itself refuses, then sends again.
    for (int code : {-2, -3, -1}) {
        ASSERT_TRUE(front.refuse("ReqQryTradingAccount", code, 1));
        EXPECT_EQ(s.api->ReqQryTradingAccount(&account, 10), code);
    }
    EXPECT_EQ(s.api->ReqQryTradingAccount(&account, 11), 0);
    SpiEvent e;
    ASSERT_TRUE(s.spi->waitFor("OnRspQryTradingAccount", &e));
    EXPECT_EQ(e.requestId, 11);
    EXPECT_TRUE(e.isLast);
    EXPECT_FALSE(e.hasRecord);

    // Error 90 on OnRspError carries the request id.
    front.failWith("ReqQryInvestor", 90, "CTP:查询未就绪，请稍后重试");
    CTP_677::CThostFtdcQryInvestorField investor{};
    ASSERT_EQ(s.api->ReqQryInvestor(&investor, 12), 0);
    ASSERT_TRUE(s.spi->waitFor("OnRspError", &e));
    EXPECT_EQ(e.errorId, 90);
    EXPECT_EQ(e.requestId, 12);
    EXPECT_EQ(from_gbk(e.errorMsg), L"CTP:查询未就绪，请稍后重试");
    EXPECT_EQ(s.spi->count("OnRspQryInvestor"), 0u);

    // Silence: a later request's answer arrives, the silenced one never does.
    front.ignore("ReqQryExchange");
    CTP_677::CThostFtdcQryExchangeField exchange{};
    CTP_677::CThostFtdcQryNoticeField notice{};
    ASSERT_EQ(s.api->ReqQryExchange(&exchange, 13), 0);
    ASSERT_EQ(s.api->ReqQryNotice(&notice, 14), 0);
    ASSERT_TRUE(s.spi->waitFor("OnRspQryNotice"));
    EXPECT_EQ(s.spi->count("OnRspQryExchange"), 0u);

    // A scripted answer with records, the last one flagged.
    CTP_677::CThostFtdcTradingAccountField money{};
    put(money.AccountID, "u1");
    money.Available = 1234.5;
    std::string bytes(reinterpret_cast<const char*>(&money), sizeof(money));
    front.answer("ReqQryTradingAccount", "OnRspQryTradingAccount", {bytes, bytes});
    ASSERT_EQ(s.api->ReqQryTradingAccount(&account, 15), 0);
    ASSERT_TRUE(s.spi->waitFor("OnRspQryTradingAccount", &e, 3));
    EXPECT_TRUE(e.isLast);
    EXPECT_EQ(e.as<CTP_677::CThostFtdcTradingAccountField>().Available, 1234.5);
    ASSERT_TRUE(s.spi->waitFor("OnRspQryTradingAccount", &e, 2));
    EXPECT_FALSE(e.isLast);

    // Disconnect: the library reports the lost link on its own thread.
    front.disconnectOn("ReqQrySettlementInfo");
    CTP_677::CThostFtdcQrySettlementInfoField settlement{};
    ASSERT_EQ(s.api->ReqQrySettlementInfo(&settlement, 16), 0);
    ASSERT_TRUE(s.spi->waitFor("OnFrontDisconnected", &e));
    EXPECT_NE(e.thread, std::this_thread::get_id());
    EXPECT_EQ(s.spi->count("OnRspQrySettlementInfo"), 0u);
}

// The older library's order reports reach the account in the v6.7.7 layout.
TEST(SimFront, OlderLibraryRecordsArriveWidened) {
    simctp::SimTradeFront front;
    ASSERT_TRUE(front.start());
    Session s(SIMCTPTRADER_6315, front.address());
    ASSERT_NE(s.api, nullptr);
    ASSERT_TRUE(s.spi->waitFor("OnFrontConnected"));
    CTP_Sim::CThostFtdcOrderField old{};
    put(old.InstrumentID, "SR409C6000");
    put(old.IPAddress, "127.0.0.1");
    std::string bytes(reinterpret_cast<const char*>(&old), sizeof(old));
    front.answer("ReqQryOrder", "OnRspQryOrder", {bytes});
    CTP_677::CThostFtdcQryOrderField q{};
    put(q.InstrumentID, "SR409C6000");
    ASSERT_EQ(s.api->ReqQryOrder(&q, 5), 0);
    SpiEvent e;
    ASSERT_TRUE(s.spi->waitFor("OnRspQryOrder", &e));
    ASSERT_EQ(e.record.size(), sizeof(CTP_677::CThostFtdcOrderField));
    EXPECT_EQ(get(e.as<CTP_677::CThostFtdcOrderField>().InstrumentID), "SR409C6000");
    EXPECT_EQ(get(e.as<CTP_677::CThostFtdcOrderField>().IPAddress), "127.0.0.1");
}

// The binding swaps in the inert sink and releases while answers stream in; the
// account object is gone right after the release (AddressSanitizer watches).
TEST(SimFront, TeardownWhileCallbacksFlowNeverReachesAFreedAccount) {
    simctp::SimTradeFront front;
    ASSERT_TRUE(front.start());
    CTP_677::CThostFtdcOrderField order{};
    std::string bytes(reinterpret_cast<const char*>(&order), sizeof(order));
    front.answer("ReqQryOrder", "OnRspQryOrder", std::vector<std::string>(1000, bytes), 0, {}, -1);
    for (int round = 0; round < 5; ++round) {
        auto account = std::make_shared<RecordingSpi>();
        std::weak_ptr<RecordingSpi> watch = account;
        auto made = TradeLoader::getInstance().CreateTraderApi(dllValue(SIMCTPTRADER_677), account, "");
        ASSERT_NE(made.first, nullptr);
        std::string address = front.address();
        made.first->RegisterFront(address.data());
        made.first->Init();
        ASSERT_TRUE(account->waitFor("OnFrontConnected"));
        CTP_677::CThostFtdcQryOrderField q{};
        ASSERT_EQ(made.first->ReqQryOrder(&q, 1), 0);
        ASSERT_TRUE(account->waitFor("OnRspQryOrder"));
        account.reset();
        auto previous = made.first->replaceSpi(TraderSpi::inert());
        std::thread([a = std::move(made.first), keep = std::move(previous)]() mutable {
            a->Release();
            a.reset();
            keep.reset();
        }).join();
        EXPECT_TRUE(watch.expired());
    }
}
