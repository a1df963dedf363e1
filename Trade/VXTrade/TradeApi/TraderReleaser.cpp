#include "Trade/VXTrade/TradeApi/TraderReleaser.h"

#include <cstdlib>
#include <exception>

#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeApi/TradeLoader.h"

TraderReleaser& TraderReleaser::getInstance() {
    // Built after what a release still uses, so drained at exit before those go:
    // the log, the inert callback sink and the loader that unloads the libraries.
    vx::log::touchRegistry();
    TraderSpi::inert();
    TradeLoader::getInstance();
    // Never destroyed: a binding that a longer-lived object destroys late at exit
    // still hands its instance over instead of finding the releaser gone.
    static TraderReleaser* releaser = [] {
        auto* r = new TraderReleaser;
        std::atexit([] { TraderReleaser::getInstance().drain(); });
        return r;
    }();
    return *releaser;
}

void TraderReleaser::add(std::unique_ptr<TraderApi> api, std::shared_ptr<TraderSpi> keep) {
    if (!api) {
        VX_ASSERT_FAIL();
        return;
    }
    std::lock_guard g(lock_);
    queue_.push_back({std::move(api), std::move(keep)});
    if (idle_ == 0 && threads_.size() < kMaxThreads) startThreadUnsafe();
    wake_.notify_one();
}

void TraderReleaser::startThreadUnsafe() {
    try {
        threads_.emplace_back([this] { run(); });
    } catch (const std::exception& e) {
        // The job stays queued: a running thread takes it, or drain runs it.
        VXLOG_ERR("trader releaser: cannot start a thread: {}", e.what());
    }
}

void TraderReleaser::drain() {
    std::unique_lock g(lock_);
    while (!queue_.empty() || running_ != 0) {
        if (!queue_.empty() && threads_.empty()) {
            runFrontUnsafe(g);
            continue;
        }
        done_.wait(g);
    }
}

size_t TraderReleaser::pending() const {
    std::lock_guard g(lock_);
    return queue_.size() + running_;
}

void TraderReleaser::finish(Job& job) {
    job.api->Release();
    job.api.reset();
    // Only now no callback can be inside the object any more.
    job.keep.reset();
}

void TraderReleaser::run() {
    std::unique_lock g(lock_);
    for (;;) {
        ++idle_;
        wake_.wait(g, [this] { return !queue_.empty(); });
        --idle_;
        runFrontUnsafe(g);
    }
}

void TraderReleaser::runFrontUnsafe(std::unique_lock<std::mutex>& g) {
    Job job = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    g.unlock();
    finish(job);
    g.lock();
    --running_;
    done_.notify_all();
}
