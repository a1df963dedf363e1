#include "Include/Thread/ThreadPool.h"

#include <algorithm>
#include <exception>

#include "Include/VXLog.h"

VXThreadPool& VXThreadPool::getInstance() {
    vx::log::touchRegistry();
    static VXThreadPool pool(std::thread::hardware_concurrency());
    return pool;
}

VXThreadPool::VXThreadPool(unsigned workerCount) : size_(std::max(1u, workerCount)) {
    std::lock_guard<std::mutex> g(lock_);
    startWorkersUnsafe();
}

void VXThreadPool::restart() {
    std::lock_guard<std::mutex> g(lock_);
    if (running_.exchange(true)) return;
    startWorkersUnsafe();
}

void VXThreadPool::startWorkersUnsafe() {
    const unsigned n = size_;
    workers_.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        try {
            workers_.emplace_back([this] { run(); });
        } catch (const std::exception& e) {
            // Fewer workers still run every task; none at all is reported.
            VXLOG_ERR("thread pool: cannot start worker {}: {}", i, e.what());
            break;
        }
    }
    VX_ASSERT(!workers_.empty());
}

VXThreadPool::~VXThreadPool() {
    // The shell stops the pool at shutdown; joining here keeps a forgotten stop
    // from ending the process with joinable threads.
    if (running_.load()) {
        VX_ASSERT_FAIL();
        stop();
    }
    std::lock_guard<std::mutex> g(lock_);
    if (!queue_.empty()) VX_ASSERT_FAIL();
    queue_.clear();
}

void VXThreadPool::add(Task task) {
    {
        std::lock_guard<std::mutex> g(lock_);
        // Checked under the lock: stop flips the flag under it too, so no task
        // can slip into the queue after stop has emptied it.
        if (running_.load()) {
            queue_.push_back(std::move(task));
            wake_.notify_one();
            return;
        }
    }
    VX_ASSERT_FAIL();
    // The task's captured state is released here, outside the lock.
}

void VXThreadPool::stop() {
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!running_.exchange(false)) return;
        workers.swap(workers_);
    }
    wake_.notify_all();

    const auto self = std::this_thread::get_id();
    for (auto& t : workers) {
        if (t.get_id() == self) {
            // A worker stopping its own pool cannot join itself; let it end on its
            // own once its task returns.
            VX_ASSERT_FAIL();
            t.detach();
            continue;
        }
        try {
            t.join();
        } catch (const std::exception& e) {
            VX_ASSERT_FAIL();
            VXLOG_ERR("thread pool: join failed: {}", e.what());
            if (t.joinable()) t.detach();
        }
    }

    std::deque<Task> dropped;
    {
        std::lock_guard<std::mutex> g(lock_);
        dropped.swap(queue_);
    }
    if (!dropped.empty()) VXLOG_INFO("thread pool stopped, {} queued tasks dropped", dropped.size());
}

size_t VXThreadPool::workerCount() const {
    std::lock_guard<std::mutex> g(lock_);
    return workers_.size();
}

void VXThreadPool::run() {
    while (running_.load()) {
        Task task;
        {
            std::unique_lock<std::mutex> g(lock_);
            wake_.wait(g, [this] { return !queue_.empty() || !running_.load(); });
            if (!running_.load()) break;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        if (task) {
            try {
                task();
            } catch (const std::exception& e) {
                VXLOG_ERR("thread pool: task threw: {}", e.what());
            } catch (...) {
                VXLOG_ERR("thread pool: task threw an unknown exception");
            }
        }
        // The task and its captured state die here, on the worker, outside the lock.
    }
}
