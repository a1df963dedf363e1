#pragma once
// Tells when the machine has resumed from sleep: logind's PrepareForSleep
// signal on the system bus, listened to over GDBus on a thread of its own.
// Without a system bus (containers, some sessions) start() answers false and
// nothing is ever told; the user's manual relogin stays the way back.
//
// The resume callback runs on the listener's thread; it must not block long
// (the program queues its work on the pool).

#include <functional>
#include <memory>
#include <optional>
#include <thread>

typedef struct _GVariant GVariant;

class SleepWatch {
public:
    using ResumeFn = std::function<void()>;

    SleepWatch();
    // Stops the listener.
    ~SleepWatch();
    SleepWatch(const SleepWatch&) = delete;
    SleepWatch& operator=(const SleepWatch&) = delete;

    // Connects to the system bus and subscribes; false (with a record) when
    // there is no bus or a watch runs already.
    bool start(ResumeFn onResume);
    // Unsubscribes and joins the listener's thread; a second call does nothing.
    void stop();
    bool isRunning() const { return m_thread.joinable(); }

    // What a PrepareForSleep signal's parameters say: true before sleep,
    // false after the resume; nothing for parameters of another shape.
    static std::optional<bool> goingToSleep(GVariant* parameters);

private:
    struct Loop;
    std::unique_ptr<Loop> m_loop;
    std::thread m_thread;
};
