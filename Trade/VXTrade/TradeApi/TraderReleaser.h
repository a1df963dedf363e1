#pragma once
// Ends trader library instances on threads of its own. `Release` waits for the
// library's callback thread, so it must not run on that thread (a callback is
// often what gives the instance up) nor under a lock a callback takes (the
// binding's API lock); and it must never be skipped: an instance freed without
// `Release` goes on calling into freed objects from its own thread. So a release
// is neither run in place nor handed to the thread pool, whose stop drops what is
// still queued: it waits here until one of the releaser's threads has run it.
//
// One per process, built on first use and never destroyed. The shell drains it at
// shutdown; at exit it drains itself before the trader libraries are unloaded.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Trade/VXTrade/TradeApi/TradeApi.h"

class TraderReleaser {
public:
    // At most this many releases run at once (a library may take long to end).
    static constexpr size_t kMaxThreads = 8;

    static TraderReleaser& getInstance();

    TraderReleaser(const TraderReleaser&) = delete;
    TraderReleaser& operator=(const TraderReleaser&) = delete;

    // Queues the instance's `Release`; `keep` (the callback object the instance
    // was bound to) is freed only after `Release` has returned. Never refused.
    void add(std::unique_ptr<TraderApi> api, std::shared_ptr<TraderSpi> keep);

    // Returns once every release added before has finished. Called outside any
    // library callback and never from a release (shutdown, tests); when no thread
    // could be started it runs what is left itself.
    void drain();

    // Releases queued or running.
    size_t pending() const;

private:
    TraderReleaser() = default;

    struct Job {
        std::unique_ptr<TraderApi> api;
        std::shared_ptr<TraderSpi> keep;
    };

    void run();
    // Takes the first queued job and finishes it with the lock released (held on
    // entry and on return).
    void runFrontUnsafe(std::unique_lock<std::mutex>& g);
    static void finish(Job& job);
    // With the lock held: a thread for the job just queued when none is idle.
    void startThreadUnsafe();

    mutable std::mutex lock_;  // guards everything below
    std::condition_variable wake_;  // a job was queued
    std::condition_variable done_;  // a job finished
    std::deque<Job> queue_;
    size_t running_ = 0;  // jobs taken by a thread, not finished
    size_t idle_ = 0;     // threads waiting for a job
    std::vector<std::thread> threads_;  // they wait for jobs until the process ends
};
