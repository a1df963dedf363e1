#pragma once
// A sound sink for tests: records what it plays and on which thread; the first
// sound can be held until released, so the player's worker is busy while a
// test goes on.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Halvane/AudioSink.h"

namespace vxtest {

class RecordingSink : public AudioSink {
public:
    struct State {
        std::mutex m;
        std::condition_variable cv;
        std::vector<std::wstring> played;
        std::vector<std::thread::id> threads;
        bool holdFirst = false, entered = false, released = false;
    };
    explicit RecordingSink(std::shared_ptr<State> state) : s_(std::move(state)) {}
    void play(const std::wstring& path) override {
        std::unique_lock lock(s_->m);
        if (s_->holdFirst && !s_->entered) {
            s_->entered = true;
            s_->cv.notify_all();
            s_->cv.wait(lock, [&] { return s_->released; });
        }
        s_->played.push_back(path);
        s_->threads.push_back(std::this_thread::get_id());
        s_->cv.notify_all();
    }

private:
    std::shared_ptr<State> s_;
};

}  // namespace vxtest
