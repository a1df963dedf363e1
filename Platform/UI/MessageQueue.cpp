/*
 * Holds posted messages, a quit flag and the timer table under one mutex; the take functions
 * return at once instead of waiting. A timer goes from setTimer to the native source, comes back
 * through timerFired as a pending mark, and becomes a WM_TIMER when takeTimer finds it. Timer
 * sources are started and stopped under the non-recursive lock, so those native calls must not
 * re-enter the queue.
 */
#include "Platform/UI/MessageQueue.h"

#include <algorithm>

void MessageQueue::post(const MSG& msg, bool wake) {
    {
        std::lock_guard lock(lock_);
        posted_.push_back(msg);
    }
    // Woken after the lock is released, so the loop can take the message without blocking on this
    // thread.
    if (wake) native_.wake();
}

void MessageQueue::postQuit(int exitCode) {
    {
        std::lock_guard lock(lock_);
        // A flag and not a queued message, so WM_QUIT waits behind messages posted later too. A
        // second call replaces the exit code.
        quitPending_ = true;
        quitCode_ = exitCode;
    }
    native_.wake();
}

bool MessageQueue::takePosted(MSG* msg, bool remove) {
    std::lock_guard lock(lock_);
    if (!posted_.empty()) {
        *msg = posted_.front();
        if (remove) posted_.pop_front();
        return true;
    }
    if (quitPending_) {
        *msg = {nullptr, WM_QUIT, static_cast<WPARAM>(quitCode_), 0};
        if (remove) quitPending_ = false;
        return true;
    }
    return false;
}

bool MessageQueue::takeTimer(MSG* msg, bool remove) {
    std::lock_guard lock(lock_);
    auto best = timers_.end();
    // The map is sorted by window and id, so the oldest expiry has to be searched for by order.
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
        if (it->second.pending && (best == timers_.end() || it->second.order < best->second.order))
            best = it;
    if (best == timers_.end()) return false;
    *msg = {best->first.first, WM_TIMER, best->first.second, 0};
    // The timer stays registered and can fire again.
    if (remove) best->second.pending = false;
    return true;
}

UINT_PTR MessageQueue::setTimer(HWND hwnd, UINT_PTR id, UINT intervalMs) {
    if (!hwnd || id == 0) return 0;
    std::lock_guard lock(lock_);
    auto key = std::make_pair(hwnd, id);
    if (timers_.count(key)) native_.stopTimer(hwnd, id);
    TimerRec& t = timers_[key];
    t.intervalMs = std::max<UINT>(intervalMs, 1);
    // Restarting discards an expiry not yet taken.
    t.pending = false;
    native_.startTimer(hwnd, id, t.intervalMs);
    return id;
}

bool MessageQueue::killTimer(HWND hwnd, UINT_PTR id) {
    std::lock_guard lock(lock_);
    auto it = timers_.find({hwnd, id});
    if (it == timers_.end()) return false;
    native_.stopTimer(hwnd, id);
    timers_.erase(it);
    return true;
}

void MessageQueue::timerFired(HWND hwnd, UINT_PTR id) {
    {
        std::lock_guard lock(lock_);
        auto it = timers_.find({hwnd, id});
        // A source may still fire after killTimer; that expiry is ignored here.
        if (it == timers_.end() || it->second.pending) return;
        it->second.pending = true;
        it->second.order = ++timerOrder_;
    }
    native_.wake();
}

void MessageQueue::forget(HWND hwnd) {
    std::lock_guard lock(lock_);
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->first.first == hwnd) {
            native_.stopTimer(hwnd, it->first.second);
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
    posted_.erase(std::remove_if(posted_.begin(), posted_.end(),
                                 [hwnd](const MSG& m) { return m.hwnd == hwnd; }),
                  posted_.end());
}

// Must run before forget(from), which would delete these messages. With WM_CHAR, WM_KEYDOWN,
// WM_CHAR queued, the first character stays and the other two move.
void MessageQueue::handKeysOver(HWND from, HWND to) {
    std::lock_guard lock(lock_);
    bool wentDown = false;
    for (MSG& m : posted_) {
        if (m.hwnd != from) continue;
        switch (m.message) {
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                wentDown = true;
                m.hwnd = to;
                break;
            case WM_KEYUP:
            case WM_SYSKEYUP:
                m.hwnd = to;
                break;
            case WM_CHAR:
            case WM_DEADCHAR:
            case WM_SYSCHAR:
                if (wentDown) m.hwnd = to;
                break;
            default:
                break;
        }
    }
}

size_t MessageQueue::postedCount() const {
    std::lock_guard lock(lock_);
    return posted_.size();
}

// Counts registered timers, pending or not.
size_t MessageQueue::timerCount() const {
    std::lock_guard lock(lock_);
    return timers_.size();
}
