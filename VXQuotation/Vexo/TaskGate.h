#pragma once
// Lets thread-pool tasks of an owner run only while the owner lives. A task
// enters before it touches the owner and leaves afterwards; close() turns
// later tasks away and waits for those inside. Shared by the owner and its
// queued tasks, so a task that runs after the owner is gone finds it closed.

#include <condition_variable>
#include <mutex>

class TaskGate {
public:
    bool enter() {
        std::lock_guard<std::mutex> lk(m_mutex);
        if (!m_open) return false;
        ++m_inside;
        return true;
    }
    void leave() {
        std::lock_guard<std::mutex> lk(m_mutex);
        --m_inside;
        m_cv.notify_all();
    }
    // Must not be called from inside a task of the same gate.
    void close() {
        std::unique_lock<std::mutex> lk(m_mutex);
        m_open = false;
        m_cv.wait(lk, [this] { return m_inside == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = true;
    int m_inside = 0;
};
