#pragma once
// The CTP market-data client against simulated market-data fronts on loopback,
// through the simulated library loaded from the program's folder. Timings are
// shortened; each test runs in its own process, so the client, the front list
// and the library start fresh.

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/Thread/ThreadPool.h"
#include "Include/VXTiming.h"
#include "VXQuotation/CTP/CTPQuota.h"
#include "VXQuotation/CTP/CTPQuoteAddrs.h"
#include "VXQuotation/CTP/VXQuotaCTP.h"
#include "VXQuotation/QuotePushTarget.h"
#include "VXQuotation/VXQuotation.h"
#include "tests/VXQuotation/CatalogFixture.h"
#include "tools/sim/ctp_md/SimMdFront.h"

namespace ctptest {

using namespace std::chrono_literals;

// The program's log records, for the texts the client writes.
class LogLines : public spdlog::sinks::base_sink<std::mutex> {
public:
    bool contains(const std::string& needle) {
        std::lock_guard lock(this->mutex_);
        for (const auto& l : m_lines)
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        m_lines.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}

private:
    std::vector<std::string> m_lines;
};

template <class F>
bool eventually(F&& cond, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return cond();
}

// The push connection's side of the routing: what the facade hands it.
class RecordingPushTarget : public QuotePushTarget {
public:
    bool regPush(int kind, const CodeKeySet& keys) override {
        std::lock_guard lock(m_mutex);
        if (kind == 0) m_keys.clear();
        m_keys.insert(keys.begin(), keys.end());
        return true;
    }
    bool unregPush(const CodeKeySet& keys) override {
        std::lock_guard lock(m_mutex);
        for (const CodeKey& k : keys) m_keys.erase(k);
        return true;
    }
    bool unregPushAll() override {
        std::lock_guard lock(m_mutex);
        m_keys.clear();
        return true;
    }
    CodeKeySet keys() const {
        std::lock_guard lock(m_mutex);
        return m_keys;
    }

private:
    mutable std::mutex m_mutex;
    CodeKeySet m_keys;
};

inline std::string libraryPath(const char* built) {
    return std::filesystem::relative(std::filesystem::path(built),
                                     std::filesystem::path(PathConfig::getInstance().dirExeA()))
        .string();
}

class CTPClientTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        TimingProfile& t = TimingProfile::getInstance();
        t.ctpMdConnectTimeout = 400ms;
        t.ctpMdSubscribeResend = 100ms;
        t.ctpMdPingWait = 2000ms;
        t.ctpMdPingRetryPause = 50ms;
        t.ctpPingPassTimeout = 3000ms;
        t.simCtpMdReconnectPause = 100ms;
        vxtest::addLogSink(log);
        VXQuotation::getInstance().setPushTarget(&push);
        ASSERT_TRUE(CTPQuota::loadDLL(libraryPath(SIMCTPMD)));
    }
    void TearDown() override {
        VXQuotaCTP::getInstance().stop();
        // A login's re-registration runs on the pool and posts when done: one
        // still running or queued here would re-register (and post) inside the
        // next case, emptying what that case subscribed by hand.
        VXThreadPool::getInstance().stop();
        VXThreadPool::getInstance().restart();
        CompanyMsgCenter::getInstance().takePending();
        for (auto& f : fronts) f->stop();
        VXQuotation::getInstance().setPushTarget(nullptr);
        vxtest::removeLogSink(log);
        CatalogTest::TearDown();
    }

    // Fronts greeted after the given delays, in the list in that order.
    void addFronts(const std::vector<int>& delays) {
        for (int delay : delays) {
            auto f = std::make_unique<simmd::SimMdFront>(7);
            f->addInstrument("rb2505", 3500, 1);
            f->addInstrument("rb2510", 3450, 1);
            f->addInstrument("m2505", 2900, 1);
            f->setAcceptDelay(delay);
            ASSERT_TRUE(f->start());
            CTPQuoteAddrs::getInstance().addAddr(f->address().c_str());
            fronts.push_back(std::move(f));
        }
    }
    // As the shell does after loading the library: a probe pass, then the client.
    // The client starts once the pass has measured every front.
    void startClient() {
        probeFronts();
        ASSERT_TRUE(VXQuotaCTP::getInstance().start());
    }
    // The probe pass alone: the index of the front it ranked fastest, the one
    // the client takes first (fronts.size() when none answered). Tests that
    // give one front a fault give it to this one: on a loaded machine the
    // quicker greeting does not always win.
    size_t probeFronts() {
        CTPQuoteAddrs& list = CTPQuoteAddrs::getInstance();
        {
            std::lock_guard lock(list.mutex());
            list.startPings(false);
        }
        EXPECT_TRUE(eventually([&] { return !list.isPinging(); }));
        const std::vector<CTPAddrPtr> sorted = list.getSortedAddrs();
        for (size_t i = 0; i < fronts.size() && !sorted.empty(); ++i)
            if (fronts[i]->address() == sorted.back()->text()) return i;
        return fronts.size();
    }
    // The probe pass, then the client started with the fault set on the
    // front the probe ranked first; that front's index.
    template <class Fault>
    size_t startClientWithFaultOnFirst(Fault&& fault) {
        const size_t first = probeFronts();
        if (first == fronts.size()) {
            ADD_FAILURE() << "no front answered the probe";
            return 0;
        }
        fault(*fronts[first]);
        EXPECT_TRUE(VXQuotaCTP::getInstance().start());
        return first;
    }
    static bool loggedIn() { return VXQuotaCTP::getInstance().state() == VXQuotaCTP::kLoggedIn; }
    bool loggedInAt(size_t front) const {
        return loggedIn() && VXQuotaCTP::getInstance().currentFront() == fronts[front]->address();
    }
    static bool posted(uint32_t id) {
        for (const MsgDelivery& d : CompanyMsgCenter::getInstance().takePending())
            if (d.id == id) return true;
        return false;
    }

    // A catalogue record of a trade-side instrument.
    CodeKey addRecord(const char* code, ExchangeType exchange, uint8_t commodity, const char* underlying = nullptr) {
        auto info = std::make_shared<CodeInfo>(CIS_TRADE);
        info->tradeCodeKey = infos().getTradeCodeKey(code);
        info->exchangeType = exchange;
        info->commodityType = commodity;
        if (underlying) info->underlyingKey = infos().getTradeCodeKey(underlying);
        link(info->tradeCodeKey, info);
        return info->tradeCodeKey;
    }

    std::shared_ptr<LogLines> log = std::make_shared<LogLines>();
    RecordingPushTarget push;
    std::vector<std::unique_ptr<simmd::SimMdFront>> fronts;
};

}  // namespace ctptest
