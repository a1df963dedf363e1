#pragma once
// A bound for a test that waits inside a loop it does not own (a modal loop, the
// message loop): when the time runs out before the watchdog is destroyed, `onExpiry`
// runs once on the watchdog's thread, and should end that loop so the test fails
// instead of hanging. The destructor disarms it and waits for the thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vxtest {

class Watchdog {
public:
    Watchdog(std::chrono::milliseconds limit, std::function<void()> onExpiry)
        : m_thread([this, limit, onExpiry = std::move(onExpiry)] {
              std::unique_lock lock(m_lock);
              if (m_wake.wait_for(lock, limit, [this] { return m_disarmed; })) return;
              m_fired = true;
              lock.unlock();
              onExpiry();
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(m_lock);
            m_disarmed = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    bool fired() const {
        std::lock_guard lock(m_lock);
        return m_fired;
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_disarmed = false;
    bool m_fired = false;
    std::thread m_thread;  // last: it reads the members above
};

}  // namespace vxtest
