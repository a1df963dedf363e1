#pragma once
// Tells when the machine goes to sleep and when it has resumed: logind's
// PrepareForSleep signal on the system bus, listened to over GDBus on a thread
// of its own. Without a system bus (containers, some sessions) start() answers
// false and the bus tells nothing; the user's manual relogin stays the way back.
//
// The callback runs on the listener's thread; it must not block long (the
// program hands the event to its UI thread).

#include <functional>
#include <memory>
#include <optional>
#include <thread>

typedef struct _GVariant GVariant;

class SleepWatch {
public:
    // True: about to sleep; false: resumed.
    using SleepFn = std::function<void(bool goingToSleep)>;

    SleepWatch();
    // Stops the listener.
    ~SleepWatch();
    SleepWatch(const SleepWatch&) = delete;
    SleepWatch& operator=(const SleepWatch&) = delete;

    // Connects to the system bus and subscribes; false (with a record) when
    // there is no bus or a watch runs already. The callback is kept either way,
    // for tell().
    bool start(SleepFn onSleep);
    // Unsubscribes and joins the listener's thread; a second call does nothing.
    void stop();
    bool isRunning() const { return m_thread.joinable(); }
    // Tells the callback as a signal would, on the caller's thread: a machine
    // cannot be put to sleep by a test.
    void tell(bool goingToSleep) const;

    // What a PrepareForSleep signal's parameters say: true before sleep,
    // false after the resume; nothing for parameters of another shape.
    static std::optional<bool> goingToSleep(GVariant* parameters);

private:
    struct Loop;
    SleepFn m_onSleep;
    std::unique_ptr<Loop> m_loop;
    std::thread m_thread;
};
