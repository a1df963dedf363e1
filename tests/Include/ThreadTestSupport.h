#pragma once
// Waiting helpers for the thread and timer tests: wait on a condition with a
// generous limit instead of sleeping.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vxtest {

// Counts hits from any thread; waitFor returns once the count is reached or
// the limit passed.
class HitCounter {
public:
    // Notifies under the lock: a waiter that saw the count may destroy the
    // counter at once.
    void hit() {
        std::lock_guard<std::mutex> g(m_);
        ++n_;
        cv_.notify_all();
    }
    int count() const {
        std::lock_guard<std::mutex> g(m_);
        return n_;
    }
    bool waitFor(int n, std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
        std::unique_lock<std::mutex> g(m_);
        return cv_.wait_for(g, limit, [&] { return n_ >= n; });
    }

private:
    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    int n_ = 0;
};

// A gate that blocks callers until opened.
class Gate {
public:
    void open() {
        std::lock_guard<std::mutex> g(m_);
        open_ = true;
        cv_.notify_all();
    }
    void pass() {
        std::unique_lock<std::mutex> g(m_);
        cv_.wait(g, [&] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

}  // namespace vxtest
