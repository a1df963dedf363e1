/*
 * scheduled_ gates one delayed call of action(): lock() closes the gate; fire(), cancel() or a
 * failed start reopens it.
 */
#include "Include/Thread/SingleAction.h"

#include "Include/VXLog.h"

SingleActionAsync::SingleActionAsync(uint32_t delayMs) : delay_(delayMs) {}

SingleActionAsync::~SingleActionAsync() { cancel(); }

bool SingleActionAsync::lock() {
    pending_.store(true);
    if (scheduled_.exchange(true)) return false;
    if (!arm()) {
        // Left set, the flag would absorb every later request and the action
        // would never run again.
        scheduled_.store(false);
        VXLOG_ERR("delayed action: timer of {} ms could not be started", delay_);
        return false;
    }
    return true;
}

// The one-shot is unregistered before fire() runs, so a request made during action() gets a new
// timer although restart is false.
bool SingleActionAsync::arm() { return timer_.start(delay_, 0, [this] { fire(); }, false); }

void SingleActionAsync::cancel() {
    // Stopped before the flags are cleared; otherwise a request in between could lose its timer
    // yet leave scheduled_ set.
    timer_.stop();
    scheduled_.store(false);
    pending_.store(false);
}

void SingleActionAsync::fire() {
    scheduled_.store(false);
    pending_.store(false);
    action();
}
