#pragma once
// Process-wide pool of worker threads for short background jobs (connection
// attempts, downloads, logins, saving). One first-in-first-out queue; tasks run
// concurrently on the workers, each outside the queue's lock.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class VXThreadPool {
public:
    using Task = std::function<void()>;

    // The pool, built on first use with one worker per hardware thread.
    static VXThreadPool& getInstance();

    // Starts `workerCount` workers; 0 (a system that reports no hardware
    // threads) still gets one, or added tasks would never run.
    explicit VXThreadPool(unsigned workerCount);
    ~VXThreadPool();
    VXThreadPool(const VXThreadPool&) = delete;
    VXThreadPool& operator=(const VXThreadPool&) = delete;

    // Queues a task (an empty one is allowed and does nothing). After stop the
    // task is dropped unrun with an "assert" record.
    void add(Task task);

    // Ends the workers: tasks already running complete before it returns, tasks
    // still queued are dropped. A second call does nothing.
    void stop();

    // Starts the workers again after stop, as many as the pool was built
    // with; nothing while they run. A process (or a test program) that
    // stopped the pool for one phase can use it again in the next.
    void restart();

    // Number of workers started (0 after stop).
    size_t workerCount() const;

private:
    void run();
    void startWorkersUnsafe();  // under lock_

    std::condition_variable wake_;
    std::atomic<bool> running_{true};
    mutable std::mutex lock_;  // guards queue_ and workers_
    std::vector<std::thread> workers_;
    std::deque<Task> queue_;
    unsigned size_ = 1;  // the workers the pool was built with
};
