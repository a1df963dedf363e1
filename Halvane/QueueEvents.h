#pragma once
// The ordered event worker: work that must leave the thread producing it but
// must not run on the UI thread either (closing a pipe connection from its own
// receive thread, restarting the pipe) runs here, one event after another in
// the order the events were added, on one worker thread.
//
// Lifetime: built by the first getInstance, running until stop (shutdown, on
// the UI thread). Events still queued at stop never run (the destructor frees
// them with an "assert" record); once stopped it never runs again and add
// refuses with an "assert" record.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "VXCtrl/UIEvent.h"

class QueueEvents {
public:
    // The same move-only work item as the UI event queue's.
    using Event = UIEvent;

    static QueueEvents& getInstance();

    // A worker of its own (tests); the process uses getInstance.
    QueueEvents();
    ~QueueEvents();
    QueueEvents(const QueueEvents&) = delete;
    QueueEvents& operator=(const QueueEvents&) = delete;

    // Any thread. After stop the event is destroyed at once, unrun.
    void add(Event event);
    // Ends the worker after the event it runs; queued events stay unrun.
    // Never from the worker itself.
    void stop();

private:
    void run();

    std::mutex m_lock;
    std::deque<Event> m_queue;
    std::thread m_worker;
    std::condition_variable m_wake;
    bool m_running = true;
};
