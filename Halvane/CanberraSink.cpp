// The sound player's sink on libcanberra.

#include <canberra.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Halvane/AudioSink.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"

namespace {

// One play in flight: canberra reports its end on a thread of its own.
struct PlayDone {
    std::mutex lock;
    std::condition_variable cv;
    bool done = false;
};

void onFinished(ca_context*, uint32_t, int, void* userdata) {
    auto* state = static_cast<PlayDone*>(userdata);
    std::lock_guard lock(state->lock);
    state->done = true;
    state->cv.notify_all();
}

class CanberraSink final : public AudioSink {
public:
    ~CanberraSink() override {
        if (m_ctx) ca_context_destroy(m_ctx);
    }

    void play(const std::wstring& path) override {
        if (!m_ctx && !open()) return;
        const std::string file = to_utf8String(path);
        ca_proplist* props = nullptr;
        if (ca_proplist_create(&props) != CA_SUCCESS) return;
        ca_proplist_sets(props, CA_PROP_MEDIA_FILENAME, file.c_str());
        PlayDone state;
        const int rc = ca_context_play_full(m_ctx, 1, props, onFinished, &state);
        ca_proplist_destroy(props);
        if (rc != CA_SUCCESS) {
            VXLOG_WARN("[AudioPlayer] cannot play {}: {}", file, ca_strerror(rc));
            return;
        }
        // A sound device that never reports the end must not hold the worker for ever.
        std::unique_lock lock(state.lock);
        if (!state.cv.wait_for(lock, TimingProfile::getInstance().audioPlayLimit, [&] { return state.done; })) {
            lock.unlock();
            ca_context_cancel(m_ctx, 1);
            lock.lock();
            // The callback still refers to state: wait for it after the cancel.
            state.cv.wait(lock, [&] { return state.done; });
        }
    }

private:
    bool open() {
        if (ca_context_create(&m_ctx) != CA_SUCCESS) {
            m_ctx = nullptr;
            VXLOG_WARN("[AudioPlayer] no sound context");
            return false;
        }
        const int rc = ca_context_open(m_ctx);
        if (rc != CA_SUCCESS) {
            VXLOG_WARN("[AudioPlayer] no sound device: {}", ca_strerror(rc));
            ca_context_destroy(m_ctx);
            m_ctx = nullptr;
            return false;
        }
        return true;
    }

    ca_context* m_ctx = nullptr;
};

}  // namespace

std::unique_ptr<AudioSink> createCanberraSink() { return std::make_unique<CanberraSink>(); }
