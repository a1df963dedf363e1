// The request classes and the queue over an in-process library: request ids,
// the common record rule, failures of a send, re-queued settlement queries, the
// callbacks the system has no use for, and callbacks after the release.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <sstream>

#include <spdlog/sinks/ostream_sink.h>

#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/Logs/Logs.h"
#include "Include/Thread/ThreadPool.h"
#include "Include/VXTiming.h"
#include "Trade/VXTrade/TradeApi/CTP/CTPXXXTrader.h"
#include "Trade/VXTrade/TradeApi/TraderReleaser.h"
#include "Trade/VXTrade/TradeBase.h"
#include "TradeApi/FakeLibraries.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"

using namespace vxtest;
using namespace trade_requests;

namespace {

using ms = std::chrono::milliseconds;

// A field that is filled to its last byte may have no terminator, so the length is bounded by the
// array size N.
template <size_t N>
std::string text(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// A library instance that keeps a copy of the records it is given and can
// hold its release until the test lets it go.
struct CopyingLib : fake677::Lib {
    // Held by keep(), count(), last() and Release(), because sends and the release can run on
    // other threads than the test.
    std::mutex lock;
    std::condition_variable cv;
    std::vector<std::pair<std::string, std::string>> records;  // request name, bytes
    bool holdRelease = false;
    bool released = false;

    // The bytes are copied because the caller's record need not outlive the call. The return value
    // comes from the log, which is how a result set in lib.log reaches the sender.
    template <class Rec>
    int keep(const char* name, Rec* p, int id) {
        std::lock_guard g(lock);
        records.emplace_back(name, std::string(reinterpret_cast<const char*>(p), sizeof *p));
        return log.record(name, nullptr, id);
    }
    int ReqQryTradingAccount(CTP_677::CThostFtdcQryTradingAccountField* p, int id) override {
        return keep("ReqQryTradingAccount", p, id);
    }
    int ReqQryExchange(CTP_677::CThostFtdcQryExchangeField* p, int id) override {
        return keep("ReqQryExchange", p, id);
    }
    int ReqQryNotice(CTP_677::CThostFtdcQryNoticeField* p, int id) override { return keep("ReqQryNotice", p, id); }
    int ReqQrySettlementInfoConfirm(CTP_677::CThostFtdcQrySettlementInfoConfirmField* p, int id) override {
        return keep("ReqQrySettlementInfoConfirm", p, id);
    }
    int ReqQryInstrumentCommissionRate(CTP_677::CThostFtdcQryInstrumentCommissionRateField* p, int id) override {
        return keep("ReqQryInstrumentCommissionRate", p, id);
    }
    void Release() override {
        std::unique_lock g(lock);
        // Waiting gives up the lock, so the test can take it to clear holdRelease. With
        // holdRelease false from the start, Release returns at once.
        cv.wait(g, [this] { return !holdRelease; });
        released = true;
        cv.notify_all();
    }
    size_t count(const std::string& name) {
        std::lock_guard g(lock);
        return std::count_if(records.begin(), records.end(), [&](auto& r) { return r.first == name; });
    }
    // Searches from the newest record back. Rec must be the type that was stored under this name.
    // If there is none, a zeroed record comes back, so a request that was never sent shows up as
    // empty fields.
    template <class Rec>
    Rec last(const std::string& name) {
        std::lock_guard g(lock);
        for (auto it = records.rbegin(); it != records.rend(); ++it)
            if (it->first == name) return *reinterpret_cast<const Rec*>(it->second.data());
        return Rec{};
    }
};

// The least an account needs to drive the queue. It must be owned by a shared_ptr, since getSelf()
// relies on shared_from_this().
class StubAccount : public TradeBase, public std::enable_shared_from_this<StubAccount> {
public:
    using TradeBase::TradeBase;
    std::shared_ptr<TradeBase> getSelf() override { return shared_from_this(); }
    AccountBase* getOwner() override { return nullptr; }
    void setErrorText(const std::wstring&) override {}
    void onRequestTimeout(const TradeRequestPtr&) override { ++timeouts; }
    void OnRspQryTradingAccount(CTP_677::CThostFtdcTradingAccountField* p, CThostFtdcRspInfoField* info, int id,
                                bool last) override {
        // Counted before the base class handles it, so a test can tell whether an answer reached
        // this account at all.
        ++moneyAnswers;
        TradeBase::OnRspQryTradingAccount(p, info, id, last);
    }
    // Binds an in-process library through the v6.7.7 adapter.
    CTP_677::CTPTrader* attach(CopyingLib& lib) {
        auto adapter = std::make_unique<CTP_677::CTPTrader>(getSelf(), nullptr);
        adapter->attach(&lib);
        // The pointer is taken before the move, as the account owns the adapter afterwards. It is
        // valid only while the adapter lives.
        auto* raw = adapter.get();
        // adoptApiUnsafe does not take the lock itself; the caller has to hold apiLock().
        std::lock_guard g(apiLock());
        adoptApiUnsafe(std::move(adapter), 2);
        return raw;
    }
    std::atomic<int> timeouts{0};
    std::atomic<int> moneyAnswers{0};
};

// Replaces the whole server list with one server named "S", the name make() gives to the account.
// The broker text goes into the JSON as it is, so it must not need escaping.
TradeServerInfoPtr serverWithBroker(const std::string& broker) {
    std::string json = R"({"Name":"S","BrokerID":")" + broker + R"(","isAsset":false,"IPs":["tcp://127.0.0.1:1"]})";
    JDoc doc(json.data(), json.size());
    auto server = std::make_shared<TradeServerInfo>(JObj(doc.root()));
    TradeServers::getInstance().setServers({server});
    return server;
}

// Polls every 2 ms and returns as soon as the condition holds. The condition is tested before the
// clock, so it runs at least once even with a limit of zero.
template <class F>
bool eventually(F&& cond, ms limit = ms(5000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(ms(2));
    }
    return true;
}

class TradeRequestFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The timings are global to the process, so they are saved before the first change and put
        // back in TearDown.
        m_saved = TimingProfile::getInstance();
        TimingProfile::getInstance().tradeRequestTimeout = ms(40);
        TimingProfile::getInstance().tradeResendPause = ms(10);
        // 600000 ms are ten minutes, far longer than a test runs, so no reconnect gets in between.
        // The other two are short so that timeouts and resends happen quickly.
        TimingProfile::getInstance().tradeReconnectPause = ms(600000);
    }
    void TearDown() override {
        // A test that stops before make() has no account yet.
        if (account) account->releaseApi();
        // The release runs on the releaser: the library must outlive it.
        TraderReleaser::getInstance().drain();
        account.reset();
        TimingProfile::getInstance() = m_saved;
    }
    // An empty broker means an empty server list and an account whose server name "none" matches
    // nothing.
    void make(const char* user, const std::string& broker) {
        if (!broker.empty()) serverWithBroker(broker);
        else TradeServers::getInstance().setServers({});
        account = std::make_shared<StubAccount>(nullptr, user, "pw", broker.empty() ? "none" : "S");
        adapter = account->attach(lib);
    }

    // Declared before account, so it is destroyed after it: members go in reverse order.
    CopyingLib lib;
    std::shared_ptr<StubAccount> account;
    CTP_677::CTPTrader* adapter = nullptr;

private:
    TimingProfile m_saved;
};

}  // namespace

TEST(TradeRequestIdTest, ConsecutiveIdsNeverZero) {
    // An id is taken when a request is built. From -2 the first gets -1, the second would get 0
    // and moves on to 1, the third gets 2.
    TradeRequestBase::setRequestIdCounter(-2);
    QryTradingAccount a, b, c;
    EXPECT_EQ(a.requestId(), -1);
    EXPECT_EQ(b.requestId(), 1);  // 0 skipped
    EXPECT_EQ(c.requestId(), 2);
    TradeRequestBase::setRequestIdCounter(INT32_MAX);
    QryTradingAccount wrapped;
    // After INT32_MAX the ids go on at INT32_MIN, so negative ids are valid and no code may take
    // them for errors.
    EXPECT_EQ(wrapped.requestId(), INT32_MIN);
}

TEST_F(TradeRequestFixture, RecordCarriesBrokerAndUserIdCutToTheirFields) {
    make("123456789012345", "12345678901");
    // send() works on the account's library instance, so the tests hold apiLock() around it.
    std::lock_guard g(account->apiLock());
    QryTradingAccount money;
    ASSERT_EQ(money.send(*account), 0);
    auto rec = lib.last<CTP_677::CThostFtdcQryTradingAccountField>("ReqQryTradingAccount");
    // Overlong ids are cut, not refused: the broker keeps 10 of its 11 characters, the user 12 of
    // 15. The account id is filled from the user id and cut alike.
    EXPECT_EQ(text(rec.BrokerID), "1234567890");
    EXPECT_EQ(text(rec.InvestorID), "123456789012");
    EXPECT_EQ(text(rec.AccountID), "123456789012");
    EXPECT_EQ(text(rec.CurrencyID), "");
    // The id given out when the request was built is the one passed to the library.
    EXPECT_EQ(lib.log.last()->requestId, money.requestId());
}

TEST_F(TradeRequestFixture, WithoutTradeServerTheBrokerIdStaysEmpty) {
    make("u1", "");
    std::lock_guard g(account->apiLock());
    QryTradingAccount money;
    // A missing server does not stop the send; only the broker field stays empty, while the user
    // id is still filled in.
    ASSERT_EQ(money.send(*account), 0);
    auto rec = lib.last<CTP_677::CThostFtdcQryTradingAccountField>("ReqQryTradingAccount");
    EXPECT_EQ(text(rec.BrokerID), "");
    EXPECT_EQ(text(rec.InvestorID), "u1");
}

TEST_F(TradeRequestFixture, FillModesOfTheListQueriesAndTheTradeCode) {
    make("u1", "9999");
    std::lock_guard g(account->apiLock());
    QryExchange exchanges;
    ASSERT_EQ(exchanges.send(*account), 0);
    CTP_677::CThostFtdcQryExchangeField empty{};
    auto ex = lib.last<CTP_677::CThostFtdcQryExchangeField>("ReqQryExchange");
    // The whole record is compared with a zeroed one: this query carries neither broker nor user
    // id.
    EXPECT_EQ(std::memcmp(&ex, &empty, sizeof ex), 0);

    AssertCounter asserts;
    QryInstrumentCommissionRate noCode("");
    // The assertion comes from building the request, before any send. The request is still sent
    // afterwards, with an empty instrument.
    EXPECT_EQ(asserts.delta(), 1u);
    ASSERT_EQ(noCode.send(*account), 0);
    EXPECT_EQ(text(lib.last<CTP_677::CThostFtdcQryInstrumentCommissionRateField>("ReqQryInstrumentCommissionRate")
                       .InstrumentID),
              "");
    QryInstrumentCommissionRate rate("rb2410");
    ASSERT_EQ(rate.send(*account), 0);
    auto r = lib.last<CTP_677::CThostFtdcQryInstrumentCommissionRateField>("ReqQryInstrumentCommissionRate");
    EXPECT_EQ(text(r.InstrumentID), "rb2410");
    EXPECT_EQ(text(r.InvestorID), "u1");
}

TEST_F(TradeRequestFixture, WithoutInstanceNothingIsQueuedAndSendFails) {
    make("u1", "9999");
    account->releaseApi();
    EXPECT_FALSE(account->addRequest<QryTradingAccount>());
    std::lock_guard g(account->apiLock());
    QryTradingAccount money;
    // Without an instance a direct send gives -1, the same result as a send the library refuses.
    EXPECT_EQ(money.send(*account), -1);
}

TEST_F(TradeRequestFixture, RefusedSendIsRecordedUnderItsKindAndTheQueueMovesOn) {
    make("u1", "9999");
    lib.log.result = -1;
    account->startRequesting();
    // The log is shared by the whole process, so the size is noted before the request is added and
    // the test waits for growth, not for a fixed count.
    const size_t before = Logs::getInstance().ordinary().size();
    ASSERT_TRUE(account->addRequest<QryTradingAccount>());
    ASSERT_TRUE(eventually([&] { return Logs::getInstance().ordinary().size() > before; }));
    auto record = Logs::getInstance().ordinary().at(0);
    EXPECT_TRUE(record->isError);
    EXPECT_EQ(record->type, 237);
    EXPECT_NE(record->text.find(L"发送失败"), std::wstring::npos);
    // The refused request must also leave slot 0, or it would block those behind it.
    EXPECT_TRUE(eventually([&] { return !account->getCurrentRequest(0); }));
}

TEST_F(TradeRequestFixture, UnexpectedSendResultIsAnAssertionAndAFailure) {
    make("u1", "9999");
    // Unlike -1 above, -7 is not an expected answer, so it counts an assertion as well. The
    // request is dropped in both cases.
    lib.log.result = -7;
    AssertCounter asserts;
    account->startRequesting();
    ASSERT_TRUE(account->addRequest<QryTradingAccount>());
    ASSERT_TRUE(eventually([&] { return asserts.delta() >= 1; }));
    EXPECT_TRUE(eventually([&] { return !account->getCurrentRequest(0); }));
}

TEST_F(TradeRequestFixture, SettlementConfirmationQueryIsQueuedAgainAfterItsFourthTimeout) {
    make("u1", "9999");
    account->setLogined(true);
    account->startRequesting();
    // The test keeps its own pointer, so that it can compare the request id at the end.
    auto first = std::make_shared<QrySettlementInfoConfirm>();
    {
        std::lock_guard g(account->apiLock());
        account->addRequestUnsafe(first);
    }
    // Sent, resent three times, dropped and queued again: a fifth send.
    ASSERT_TRUE(eventually([&] { return lib.count("ReqQrySettlementInfoConfirm") >= 5; }));
    // The queue goes on while the test looks, so there may be more than four timeouts by now.
    EXPECT_GE(account->timeouts.load(), 4);
    std::lock_guard g(account->apiLock());
    // The fifth send carries the id of the first: the same request was queued again, not a new one
    // built.
    EXPECT_EQ(lib.log.calls.back().requestId, first->requestId());
}

TEST_F(TradeRequestFixture, BankInitiatedTransferOnlyWritesOneAssertion) {
    make("u1", "9999");
    ASSERT_TRUE(account->addRequest<QryTradingAccount>());
    account->startRequesting();
    ASSERT_TRUE(eventually([&] { return account->getCurrentRequest(0) != nullptr; }));
    // Kept so that the callback can be shown to leave exactly this request in its place.
    auto current = account->getCurrentRequest(0);
    CTP_677::CThostFtdcRspTransferField transfer{};
    std::ostringstream out;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
    // Level, function and message only: without a time in the line the text can be compared as a
    // whole.
    sink->set_pattern("%l %! %v");
    addLogSink(sink);
    AssertCounter asserts;
    lib.spi->OnRtnFromBankToFutureByBank(&transfer);
    // The sink writes into out by reference, so it is removed before out is read and goes out of
    // scope.
    removeLogSink(sink);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(out.str(), "warning TradeBase::OnRtnFromBankToFutureByBank assert\n");
    // The callback must neither finish the current request nor put a new one in the queue.
    EXPECT_EQ(account->getCurrentRequest(0), current);
    EXPECT_EQ(account->waitingCount(), 0u);
}

TEST_F(TradeRequestFixture, CallbackAfterReleaseReachesTheInertSink) {
    make("u1", "9999");
    // Keeps Release() from returning, so the library and its adapter are still there when the late
    // callback is made below. releaseApi() itself does not wait for it.
    lib.holdRelease = true;
    account->releaseApi();
    // The adapter is already turned away from the account while Release() is still held. That
    // order keeps late answers from reaching an account that is going away.
    EXPECT_EQ(adapter->target(), TraderSpi::inert().get());
    // The library still runs its callback thread until Release returns.
    CTP_677::CThostFtdcTradingAccountField money{};
    lib.spi->OnRspQryTradingAccount(&money, nullptr, 1, true);
    EXPECT_EQ(account->moneyAnswers.load(), 0);
    {
        // The release has to be let go here, or drain() in TearDown would wait for it forever. The
        // flag changes under the lock so that the waiting Release() cannot miss it.
        std::lock_guard g(lib.lock);
        lib.holdRelease = false;
        lib.cv.notify_all();
    }
}
