#pragma once
// Shared by the front-list tests: shortened timings and a probe-result
// recorder.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "Halvane/Configure/TradeServerInfo/CTPAddrs.h"
#include "Include/VXTiming.h"

namespace probetest {

using ms = std::chrono::milliseconds;

// Shortens the probe timings for one test and puts them back afterwards.
class ShortTimings {
public:
    ShortTimings(ms connect, ms pass, ms retry = ms(50)) : saved_(TimingProfile::getInstance()) {
        auto& t = TimingProfile::getInstance();
        t.ctpPingConnectTimeout = connect;
        t.ctpPingPassTimeout = pass;
        t.tradeServerWaitRetryPause = retry;
        t.proxyReplyTimeout = ms(2000);
    }
    ~ShortTimings() { TimingProfile::getInstance() = saved_; }

private:
    TimingProfile saved_;
};

// Waits for a condition, polling; false when it did not hold in time.
template <class F>
bool waitFor(F&& cond, ms limit = ms(10000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(ms(5));
    }
    return true;
}

class RecordingAddrs : public CTPAddrs {
public:
    ~RecordingAddrs() override { detachPings(); }

    int finished() const {
        std::lock_guard g(m_);
        return finished_;
    }
    std::vector<std::string> successes() const {
        std::lock_guard g(m_);
        return successes_;
    }

protected:
    void onPingsFinished() override {
        std::lock_guard g(m_);
        ++finished_;
    }
    void onPingSuccess(const CTPAddrPtr& a) override {
        std::lock_guard g(m_);
        successes_.push_back(a->text());
    }

private:
    mutable std::mutex m_;
    int finished_ = 0;
    std::vector<std::string> successes_;
};

inline std::string front(uint16_t port) { return "tcp://127.0.0.1:" + std::to_string(port); }

}  // namespace probetest
