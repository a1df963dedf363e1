#pragma once
// The account on the binding, with every hook call recorded; and a fixture that puts it in front of a simulated
// trade front with shortened timings.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <spdlog/sinks/ostream_sink.h>

#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/Logs/Logs.h"
#include "Include/Thread/ThreadPool.h"
#include "Include/VXFunctions.h"
#include "Include/VXTiming.h"
#include "e2e/SimSupport.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/TradeCodes/CTPCodesSocket.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/CodeInfos.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"
#include "tools/sim/ctp_trader/SimTradeFront.h"

namespace vxtest {

using ms = std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

class TestAccount : public Account {
public:
    // The account as its stored row makes it: id 1, on the trade server of that name.
    TestAccount(const char* user, const char* password, std::string_view server)
        : Account(1, user, password, "", server, false, 1.0, 1.0) {}

    // The account's own steps, each noted.
    void connecting() override {
        note("connecting");
        Account::connecting();
    }
    void OnFrontConnected() override {
        Account::OnFrontConnected();
        note("OnFrontConnected");
    }
    void OnRspAuthenticate(CTP_677::CThostFtdcRspAuthenticateField* p, CThostFtdcRspInfoField* info, int requestId,
                           bool isLast) override {
        note("OnRspAuthenticate");
        Account::OnRspAuthenticate(p, info, requestId, isLast);
    }

    void OnRspUserLogin(CTP_677::CThostFtdcRspUserLoginField* p, CThostFtdcRspInfoField* info, int requestId,
                        bool isLast) override {
        TradeBase::OnRspUserLogin(p, info, requestId, isLast);
        if ((info && info->ErrorID != 0) || !p) {
            note("login failed");
            stop();
            return;
        }
        setLogined(true);
        note("logined");
    }

    void OnRspQryTradingAccount(CTP_677::CThostFtdcTradingAccountField* p, CThostFtdcRspInfoField* info,
                                int requestId, bool isLast) override {
        note("OnRspQryTradingAccount");
        TradeBase::OnRspQryTradingAccount(p, info, requestId, isLast);
    }

    void setErrorText(const std::wstring& text) override { note("error " + to_utf8String(text)); }
    void onConnectTimeout() override { note("onConnectTimeout"); }
    void onRequestTimeout(const TradeRequestPtr& r) override { note("timeout " + std::to_string(r->kind())); }
    void onRequestFailed(const TradeRequestPtr& r) override {
        note("failed " + std::to_string(r->kind()));
        TradeBase::onRequestFailed(r);
    }
    void beforeSend(const TradeRequestPtr& r, bool resend) override {
        std::lock_guard g(m_notes);
        m_sends.push_back({r->kind(), resend, Clock::now()});
    }
    void onLogout(bool wasLogined) override {
        if (logoutHook) logoutHook();
        note(wasLogined ? "logout logined" : "logout");
        TradeBase::onLogout(wasLogined);
    }

    // Runs inside a release, before its logout is noted; set before the release.
    std::function<void()> logoutHook;

    struct Send {
        int kind;
        bool resend;
        Clock::time_point at;
    };
    std::vector<Send> sends() const {
        std::lock_guard g(m_notes);
        return m_sends;
    }
    std::vector<std::string> notes() const {
        std::lock_guard g(m_notes);
        return m_log;
    }
    int count(const std::string& what) const {
        std::lock_guard g(m_notes);
        return static_cast<int>(std::count(m_log.begin(), m_log.end(), what));
    }
    Clock::time_point firstAt(const std::string& what, int nth = 0) const {
        std::lock_guard g(m_notes);
        for (size_t i = 0; i < m_log.size(); ++i)
            if (m_log[i] == what && nth-- == 0) return m_at[i];
        return {};
    }
    bool waitFor(const std::string& what, int times = 1, ms limit = ms(10000)) const {
        std::unique_lock g(m_notes);
        return m_cv.wait_for(g, limit, [&] {
            return std::count(m_log.begin(), m_log.end(), what) >= times;
        });
    }

private:
    void note(std::string what) {
        std::lock_guard g(m_notes);
        m_log.push_back(std::move(what));
        m_at.push_back(Clock::now());
        m_cv.notify_all();
    }

    mutable std::mutex m_notes;
    mutable std::condition_variable m_cv;
    std::vector<std::string> m_log;
    std::vector<Clock::time_point> m_at;
    std::vector<Send> m_sends;
};

// The user log's records added since this was made, newest first. Earlier
// tests of the process leave theirs in the one log, and once it trims its
// length no longer tells new records from old: the newest record at the start
// marks where the new ones end (trimmed away, it took only older ones with it).
class NewLogRecords {
public:
    NewLogRecords() : m_mark(Logs::getInstance().ordinary().at(0)) {}
    std::vector<Logs::LogMsgPtr> get() const {
        auto& file = Logs::getInstance().ordinary();
        std::vector<Logs::LogMsgPtr> out;
        // A record filed while this reads moves every row down one: the row
        // read last comes again at the next index, and is taken once.
        std::unordered_set<const Logs::LogMsg*> taken;
        for (size_t i = 0; i < file.size(); ++i) {
            Logs::LogMsgPtr r = file.at(i);
            if (!r || (m_mark && r == m_mark)) break;
            if (taken.insert(r.get()).second) out.push_back(std::move(r));
        }
        return out;
    }

private:
    Logs::LogMsgPtr m_mark;
};

// Copies the diagnostic records written while it lives.
class RecordCapture {
public:
    RecordCapture() : m_sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(m_out)) {
        m_sink->set_pattern("%l %v");
        addLogSink(m_sink);
    }
    ~RecordCapture() { removeLogSink(m_sink); }
    std::string text() const {
        spdlog::default_logger()->flush();
        return m_out.str();
    }
    int count(const std::string& needle) const {
        std::string t = text();
        int n = 0;
        for (size_t at = t.find(needle); at != std::string::npos; at = t.find(needle, at + 1)) ++n;
        return n;
    }

private:
    std::ostringstream m_out;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> m_sink;
};

template <class F>
bool eventually(F&& cond, ms limit = ms(10000)) {
    const auto end = Clock::now() + limit;
    while (!cond()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(ms(5));
    }
    return true;
}

// An account of user "u1" on a trade server whose one front is a simulated
// trade front, with the binding's timings shortened.
class TradeBaseFixture : public ::testing::Test {
protected:
    static constexpr ms kWatchdog{400};
    static constexpr ms kReconnect{300};
    // Long enough for an answer of the simulated broker on a machine loaded by
    // parallel tests: a request that times out there fails the test.
    static constexpr ms kTimeout{1000};
    static constexpr ms kResend{60};

    // The data folders of the program live in a private folder for the suite:
    // the libraries' flow folders go below its Cache folder.
    static void SetUpTestSuite() {
        static TempDir data;
        setenv("LOCALAPPDATA", data.str().c_str(), 1);
        ASSERT_TRUE(PathConfig::getInstance().chooseDataRoot());
        ASSERT_TRUE(PathConfig::getInstance().setDataRoot());
    }

    void SetUp() override {
        auto& t = TimingProfile::getInstance();
        m_saved = t;
        t.tradeConnectWatchdog = kWatchdog;
        t.tradeReconnectPause = kReconnect;
        t.tradeRequestTimeout = kTimeout;
        t.tradeResendPause = kResend;
        t.tradeServerWaitRetryPause = ms(50);
        // The day only moves forward in a process, and the instrument list is
        // downloaded once a day: each test starts as a fresh process does.
        TradeDates::getInstance().reset();
        CodeInfos::getInstance().setTradeCodeInfos(0, nullptr);
        TradeCodesReceiver::getInstance().clear();
        ASSERT_TRUE(front.start());
        front.setTradingDay("20240612");
    }

    void TearDown() override {
        if (account) account->stop();
        account.reset();
        front.stop();
        TimingProfile::getInstance() = m_saved;
    }

    // The trade server record: broker id, library and the front.
    void makeAccount(const std::string& brokerId = "9999", const char* library = SIMCTPTRADER_677) {
        std::string json = R"({"Name":"模拟","BrokerName":"模拟期货","BrokerID":")" + brokerId +
                           R"(","AuthCode":"0000000000000000","AppID":"client_halvane_1.0","ProductInfo":"halvane",)" +
                           R"("isAsset":false,"Dll":")" + dllValue(library) + R"(","IPs":[")" + front.address() + R"("]})";
        JDoc doc(json.data(), json.size());
        server = std::make_shared<TradeServerInfo>(JObj(doc.root()));
        TradeServers::getInstance().setServers({server});
        account = std::make_shared<TestAccount>("u1", "secret", "模拟");
    }

    bool loginAndWait() {
        account->login();
        return account->waitFor("logined");
    }

    // Requests of that name the front received.
    std::vector<simctp::SimTradeFront::Received> receivedOf(const std::string& name) const {
        std::vector<simctp::SimTradeFront::Received> out;
        for (auto& r : front.received())
            if (r.name == name) out.push_back(r);
        return out;
    }
    size_t countOf(const std::string& name) const { return receivedOf(name).size(); }

    simctp::SimTradeFront front;
    TradeServerInfoPtr server;
    std::shared_ptr<TestAccount> account;

private:
    TimingProfile m_saved;
};

}  // namespace vxtest
