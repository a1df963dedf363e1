// The direct commands (exercise, self-close, their cancellations, request for
// quote) against the simulated broker, and the order and trade returns that
// reach the order log before the account.

#include <gtest/gtest.h>

#include "e2e/ServiceAccount.h"
#include "e2e/SimOrderSupport.h"

using namespace vxtest;
using CTP_677::CThostFtdcInputExecOrderField;

namespace {

// The action characters given to execOrder. The tests below expect them unchanged in the
// ActionType of the request that reaches the broker.
constexpr char kExercise = '1';
constexpr char kAbandon = '2';

}  // namespace

// DCE and GFEX take an abandon without a volume; other exchanges, and an
// exercise anywhere, get the volume asked for.
TEST_F(ServiceFixture, AbandonOnDceSendsVolumeZeroOtherwiseTheVolume) {
    ASSERT_TRUE(loginAndLoad());
    struct Case {
        const char* code;
        char action;
        int sent;
    };
    // Each case asks for 5 lots. The first two differ in the exchange's code and the first and
    // third only in the action, so a failure shows which half of the rule broke: dropping the
    // volume needs both DCE and an abandon.
    const Case cases[] = {{"m2409-C-3000", kAbandon, 0}, {"SR409C6000", kAbandon, 5}, {"m2409-C-3000", kExercise, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.action);
        // The front keeps the requests of earlier cases, so each case waits for exactly one more
        // than it found. After that wait, back() is this case's own request.
        const size_t before = countOf("ReqExecOrderInsert");
        EXPECT_EQ(account->execOrder(c.code, THOST_FTDC_HF_Speculation, 5, c.action, THOST_FTDC_OF_Close, false),
                  nullptr);
        ASSERT_TRUE(eventually([&] { return countOf("ReqExecOrderInsert") == before + 1; }));
        auto rec = receivedOf("ReqExecOrderInsert").back().as<CThostFtdcInputExecOrderField>();
        EXPECT_EQ(rec.Volume, c.sent);
        EXPECT_EQ(rec.ActionType, c.action);
        EXPECT_EQ(textOf(rec.InstrumentID), c.code);
        // The id stands twice, inside the record and beside it in the library call, and the two
        // must agree.
        EXPECT_EQ(rec.RequestID, receivedOf("ReqExecOrderInsert").back().requestId);
        EXPECT_EQ(rec.PosiDirection, THOST_FTDC_PD_Long);
        EXPECT_EQ(rec.ReservePositionFlag, '0');
        // The flag runs against the bool: execOrder's last argument false gives '1' here, and true
        // gives '0' in the next test.
        EXPECT_EQ(rec.CloseFlag, '1');
        EXPECT_EQ(textOf(rec.InvestorID), "u1");
        EXPECT_EQ(textOf(rec.BrokerID), "9999");
    }
}

TEST_F(ServiceFixture, ExerciseWithAutoCloseSendsCloseFlagZero) {
    ASSERT_TRUE(loginAndLoad());
    EXPECT_EQ(account->execOrder("m2409-C-3000", THOST_FTDC_HF_Speculation, 1, kExercise, THOST_FTDC_OF_Close, true),
              nullptr);
    ASSERT_TRUE(eventually([&] { return countOf("ReqExecOrderInsert") == 1; }));
    EXPECT_EQ(receivedOf("ReqExecOrderInsert")[0].as<CThostFtdcInputExecOrderField>().CloseFlag, '0');
}

TEST_F(ServiceFixture, SelfCloseNeedsTheInstrumentsExchangeFromTheTradeFront) {
    ASSERT_TRUE(loginAndLoad());
    // The unknown code must be turned away before a request id is drawn, so the counter is
    // compared around the refused call.
    const int32_t before = TradeRequestBase::requestIdCounter();
    EXPECT_EQ(std::wstring(account->selfCloseOrder("zz2409-C-1", THOST_FTDC_HF_Speculation, 1, '1')),
              L"交易所信息不存在");
    EXPECT_EQ(TradeRequestBase::requestIdCounter(), before);

    // The caller passes no exchange, so the DCE checked below can only have been found from the
    // code.
    EXPECT_EQ(account->selfCloseOrder("m2409-C-3000", THOST_FTDC_HF_Speculation, 2, '1'), nullptr);
    ASSERT_TRUE(eventually([&] { return countOf("ReqOptionSelfCloseInsert") == 1; }));
    auto rec = receivedOf("ReqOptionSelfCloseInsert")[0].as<CTP_677::CThostFtdcInputOptionSelfCloseField>();
    EXPECT_EQ(textOf(rec.ExchangeID), "DCE");
    EXPECT_EQ(rec.Volume, 2);
    EXPECT_EQ(rec.OptSelfCloseFlag, '1');
    EXPECT_EQ(textOf(rec.InstrumentID), "m2409-C-3000");
}

// The ids keep their leading blanks all the way to the broker. They are text, so a trimmed "123"
// would not equal the "  123" that names the order.
TEST_F(ServiceFixture, CancellationsAndQuoteRequestNameWhatTheyCancel) {
    ASSERT_TRUE(loginAndWait());
    EXPECT_EQ(account->execOrderAction("  123", "DCE"), nullptr);
    CTP_677::CThostFtdcExecOrderField order{};
    put(order.ExecOrderSysID, "  456");
    // This overload takes the exchange first and the id from the order record, while the one above
    // takes the id first and the exchange second. Two plain strings in the wrong order would still
    // compile.
    EXPECT_EQ(account->execOrderAction("CZCE", order), nullptr);
    EXPECT_EQ(account->selfCloseOrderAction("  789", "DCE"), nullptr);
    EXPECT_EQ(account->forQuoteInsert("m2409-C-3000"), nullptr);
    ASSERT_TRUE(eventually([&] {
        return countOf("ReqExecOrderAction") == 2 && countOf("ReqOptionSelfCloseAction") == 1 &&
               countOf("ReqForQuoteInsert") == 1;
    }));
    auto exec = receivedOf("ReqExecOrderAction");
    // Both cancellations go out under one request name, so they are told apart by their place,
    // which is the order of the calls above.
    auto first = exec[0].as<CTP_677::CThostFtdcInputExecOrderActionField>();
    auto second = exec[1].as<CTP_677::CThostFtdcInputExecOrderActionField>();
    EXPECT_EQ(textOf(first.ExecOrderSysID), "  123");
    EXPECT_EQ(textOf(first.ExchangeID), "DCE");
    EXPECT_EQ(first.ActionFlag, THOST_FTDC_AF_Delete);
    EXPECT_EQ(first.RequestID, exec[0].requestId);
    EXPECT_EQ(textOf(second.ExecOrderSysID), "  456");
    EXPECT_EQ(textOf(second.ExchangeID), "CZCE");
    auto self = receivedOf("ReqOptionSelfCloseAction")[0].as<CTP_677::CThostFtdcInputOptionSelfCloseActionField>();
    EXPECT_EQ(textOf(self.OptionSelfCloseSysID), "  789");
    EXPECT_EQ(self.ActionFlag, THOST_FTDC_AF_Delete);
    auto quote = receivedOf("ReqForQuoteInsert")[0].as<CTP_677::CThostFtdcInputForQuoteField>();
    EXPECT_EQ(textOf(quote.InstrumentID), "m2409-C-3000");
    EXPECT_NE(receivedOf("ReqForQuoteInsert")[0].requestId, 0);
}

// Without a library instance every command says so and still uses an id; an
// empty code is refused before that.
TEST_F(ServiceFixture, CommandsOfADisconnectedAccountAnswerNotLoggedIn) {
    CTP_677::CThostFtdcExecOrderField order{};
    const std::vector<std::function<const wchar_t*()>> commands = {
        [&] { return account->execOrder("m2409-C-3000", '1', 1, kExercise, '1', false); },
        [&] { return account->execOrderAction("1", "DCE"); },
        [&] { return account->execOrderAction("DCE", order); },
        [&] { return account->selfCloseOrderAction("1", "DCE"); },
        [&] { return account->forQuoteInsert("m2409-C-3000"); },
    };
    for (size_t i = 0; i < commands.size(); ++i) {
        SCOPED_TRACE(i);
        const int32_t before = TradeRequestBase::requestIdCounter();
        const wchar_t* error = commands[i]();
        // A null answer means success, and building a wstring from null is undefined, so this must
        // stop the test before the text is compared.
        ASSERT_TRUE(error);
        EXPECT_EQ(std::wstring(error), L"账号未登录");
        EXPECT_NE(TradeRequestBase::requestIdCounter(), before);
    }
    // Null needs the cast: a bare nullptr has another type than "", and the loop could not deduce
    // one element type for the list.
    for (const char* code : {"", static_cast<const char*>(nullptr)}) {
        const int32_t before = TradeRequestBase::requestIdCounter();
        EXPECT_EQ(std::wstring(account->execOrder(code, '1', 1, kExercise, '1', false)), L"代码不能为空");
        EXPECT_EQ(std::wstring(account->selfCloseOrder(code, '1', 1, '1')), L"代码不能为空");
        EXPECT_EQ(TradeRequestBase::requestIdCounter(), before);
    }
}

// The session is up and the send itself fails, so the error comes back from the call at once, with
// another text than that of an account not logged in.
TEST_F(ServiceFixture, RefusedSendAnswersSendFailed) {
    ASSERT_TRUE(loginAndWait());
    ASSERT_TRUE(front.refuse("ReqForQuoteInsert", -1));
    const wchar_t* error = account->forQuoteInsert("m2409-C-3000");
    ASSERT_TRUE(error);
    EXPECT_EQ(std::wstring(error), L"发送失败");
}

TEST_F(ServiceFixture, FillIsInTheOrderLogBeforeTheAccountHearsOfIt) {
    // Each side of the book holds more than the order's 2 lots (4 at 3498, 3 at 3500), so the
    // order can be filled in full.
    front.broker().setBook("rb2410", {{3498, 4}}, {{3500, 3}}, 3800, 3200);
    ASSERT_TRUE(loginAndWait());
    CTP_677::CThostFtdcInputOrderField in = inputOrder({.volume = 2});
    put(in.InvestorID, "u1");
    {
        // The lock is held from fetching the library instance until the call on it returns. The
        // order goes straight to the library, past any logging by a sender, so the log below holds
        // only what came back.
        std::lock_guard lock(account->apiLock());
        ASSERT_EQ(account->getApiUnsafe()->ReqOrderInsert(&in, 7), 0);
    }
    ASSERT_TRUE(eventually([&] {
        // The returns arrive on another thread, so the list is read only under the service's lock.
        std::lock_guard g(service->m_lock);
        return !service->tradeReturns.empty();
    }));
    std::lock_guard g(service->m_lock);
    for (const auto& t : service->tradeReturns) {
        EXPECT_FALSE(t.tradeId.empty());
        EXPECT_TRUE(t.loggedFirst) << t.tradeId;
    }
    const std::string logged = account->orderLog().pendingBytes();
    // A record begins with its kind, so the first byte of the log tells what was written first. On
    // an empty log at() throws instead of reading past the end.
    EXPECT_EQ(logged.at(0), LogAccOrders::kRtnOrder);  // the first report is the order's
    // The length 7 keeps the terminator in the searched text, which a string built from the
    // literal alone would lose. With it the whole code must match, not the beginning of a longer
    // one.
    EXPECT_NE(logged.find(std::string("rb2410\0", 7)), std::string::npos);
}
