#include "Halvane/QueueEvents.h"

#include "Include/VXLog.h"

QueueEvents& QueueEvents::getInstance() {
    static QueueEvents events;
    return events;
}

// Started in the body: the worker uses members declared after it.
QueueEvents::QueueEvents() { m_worker = std::thread([this] { run(); }); }

QueueEvents::~QueueEvents() {
    stop();
    std::deque<Event> left;
    {
        std::lock_guard lock(m_lock);
        left.swap(m_queue);
    }
    if (!left.empty()) VX_ASSERT_FAIL();
}

void QueueEvents::add(Event event) {
    {
        std::lock_guard lock(m_lock);
        if (m_running) {
            m_queue.push_back(std::move(event));
            m_wake.notify_one();
            return;
        }
    }
    VX_ASSERT_FAIL();
    // The refused event (and what it captured) goes here, outside the lock.
}

void QueueEvents::stop() {
    {
        std::lock_guard lock(m_lock);
        m_running = false;
        m_wake.notify_all();
    }
    if (m_worker.joinable()) {
        if (m_worker.get_id() == std::this_thread::get_id()) {
            VX_ASSERT_FAIL();  // the worker cannot join itself
            m_worker.detach();
        } else {
            m_worker.join();
        }
    }
}

void QueueEvents::run() {
    for (;;) {
        Event event;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return !m_running || !m_queue.empty(); });
            if (!m_running) return;
            event = std::move(m_queue.front());
            m_queue.pop_front();
        }
        event();
    }
}
