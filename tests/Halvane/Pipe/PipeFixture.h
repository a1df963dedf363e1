#pragma once
// Instances of the application's pipe in one process: each with its own
// updater, versions and a small ordered worker standing in for the event
// worker.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Halvane/Pipe/AppPipe.h"
#include "Include/VXTiming.h"
#include "tests/VXUpdate/UpdateFixture.h"

namespace vxtest {

// One worker thread running posted tasks in order.
class OrderedWorker {
public:
    OrderedWorker() : thread_([this] { run(); }) {}
    ~OrderedWorker() {
        {
            std::lock_guard lk(lock_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    // Returns once every task posted before has run.
    void drain() {
        std::mutex m;
        std::condition_variable done;
        bool ran = false;
        post([&] {
            std::lock_guard lk(m);
            ran = true;
            done.notify_all();
        });
        std::unique_lock lk(m);
        done.wait(lk, [&] { return ran; });
    }
    void post(std::function<void()> task) {
        {
            std::lock_guard lk(lock_);
            tasks_.push_back(std::move(task));
        }
        cv_.notify_all();
    }

private:
    void run() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lk(lock_);
                cv_.wait(lk, [&] { return stop_ || !tasks_.empty(); });
                if (stop_) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }
    std::mutex lock_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> tasks_;
    bool stop_ = false;
    std::thread thread_;
};

// One running program as far as the pipe is concerned.
class PipeInstance : public SocketPipe::INotify {
public:
    PipeInstance(const std::wstring& exeFolder, const std::string& portFile) : exeFolder_(exeFolder), portFile_(portFile) {
        AppPipe::AppHooks hooks;
        hooks.appVersion = [this] { return app; };
        hooks.exeVersion = [this] { return installed; };
        hooks.newVersionInstalled = [this](Version v) {
            std::lock_guard lk(lock);
            installedNotices.push_back(v);
        };
        hooks.runOnPool = [this](std::function<void()> task) { worker_.post(std::move(task)); };
        pipe_ = std::make_unique<AppPipe>(this, [this](std::function<void()> t) { worker_.post(std::move(t)); });
        pipe_->bind(updates.update(), hooks);
        UpdateHooks updateHooks = updates.rec.hooks();
        pipe_->fillUpdateHooks(updateHooks);
        updates.update().setHooks(updateHooks);
    }
    ~PipeInstance() override {
        updates.update().stop();
        if (pipe_->isStarted()) pipe_->stop();
        worker_.drain();
    }

    bool start() { return pipe_->start(exeFolder_, portFile_); }
    AppPipe& pipe() { return *pipe_; }
    VXUpdate& update() { return updates.update(); }

    void checkVersion() override {
        ++checks;
        pipe_->checkVersion();
    }
    // Listed once the pipe has handled it: a test that waits for the list
    // then reads what the handling did.
    void onSlaveReceived(const uint8_t head[2], const uint8_t* payload) override {
        pipe_->onSlaveReceived(head, payload);
        std::lock_guard lk(lock);
        received.emplace_back(head[0], std::vector<uint8_t>(payload, payload + head[1]));
    }

    Version app{1, 0, 0, 0};
    Version installed{1, 0, 0, 0};
    std::mutex lock;
    std::vector<Version> installedNotices;
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> received;
    std::atomic<int> checks{0};
    UpdateFixture updates;

private:
    std::wstring exeFolder_;
    std::string portFile_;
    OrderedWorker worker_;
    std::unique_ptr<AppPipe> pipe_;
};

}  // namespace vxtest
