#pragma once
// A delayed action run once however often it is requested meanwhile: the first
// request arms a one-shot timer of the delay, later requests are absorbed by
// that run. The flags are cleared before the action runs, so a request made
// while it runs arms the next run and no change is missed.

#include <atomic>
#include <cstdint>

#include "Include/Thread/Timer.h"

class SingleActionAsync {
public:
    explicit SingleActionAsync(uint32_t delayMs);
    virtual ~SingleActionAsync();
    SingleActionAsync(const SingleActionAsync&) = delete;
    SingleActionAsync& operator=(const SingleActionAsync&) = delete;

    // Requests the action. True when this request scheduled a run, false when
    // one was already scheduled (or the timer could not be started).
    bool lock();

    uint32_t delay() const { return delay_; }

protected:
    // Runs on a timer thread.
    virtual bool action() = 0;

    // Arms the one-shot that calls fire() after the delay: a timer of the
    // process timer service. A test overrides it to fire by hand.
    virtual bool arm();
    // The armed call: clears the flags, then runs the action.
    void fire();

    // Drops a scheduled run and waits for one that is running. A derived class
    // whose action uses its own members calls it from its destructor, since the
    // base destructor runs only after those members are gone.
    void cancel();

private:
    std::atomic<bool> scheduled_{false};
    std::atomic<bool> pending_{false};
    const uint32_t delay_;
    Timer timer_;
};
