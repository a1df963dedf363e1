#pragma once
// The one posted-message queue of the UI thread: posted messages in order, the quit
// request, and window timers whose expiries wait as at most one WM_TIMER each. Posting,
// timers and the wake-up work from any thread; taking belongs to the UI thread.

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "Platform/UI/WinTypes.h"

class MessageQueue {
public:
    // What the queue needs from the native side: timer sources and a wake-up for a
    // loop that waits. Called with the queue lock held, from any thread.
    class Native {
    public:
        virtual void startTimer(HWND hwnd, UINT_PTR id, UINT intervalMs) = 0;
        virtual void stopTimer(HWND hwnd, UINT_PTR id) = 0;
        virtual void wake() = 0;

    protected:
        ~Native() = default;
    };

    explicit MessageQueue(Native& native) : native_(native) {}
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // Appends a message; wake says whether a waiting loop is woken now (input arriving
    // in a burst wakes once at its end).
    void post(const MSG& msg, bool wake = true);
    void postQuit(int exitCode);
    void wake() { native_.wake(); }

    // The first posted message, else WM_QUIT when quitting was asked for.
    bool takePosted(MSG* msg, bool remove);
    // The timer that expired first among those waiting.
    bool takeTimer(MSG* msg, bool remove);

    // Starts or restarts a timer; 0 for a null window or id, else the id.
    UINT_PTR setTimer(HWND hwnd, UINT_PTR id, UINT intervalMs);
    bool killTimer(HWND hwnd, UINT_PTR id);
    // A timer source expired: WM_TIMER becomes due unless one already waits.
    void timerFired(HWND hwnd, UINT_PTR id);
    // A destroyed window: its timers stop and its posted messages are dropped.
    void forget(HWND hwnd);
    // The keyboard input still queued for a window that goes goes to the window that
    // took the keyboard back, in its place in the queue. A character whose key went
    // down before (the key that closed the window) stays behind and is dropped.
    void handKeysOver(HWND from, HWND to);

    size_t postedCount() const;
    size_t timerCount() const;

private:
    struct TimerRec {
        UINT intervalMs = 0;
        bool pending = false;
        uint64_t order = 0;  // firing order among pending timers
    };

    Native& native_;
    mutable std::mutex lock_;
    std::deque<MSG> posted_;
    bool quitPending_ = false;
    int quitCode_ = 0;
    std::map<std::pair<HWND, UINT_PTR>, TimerRec> timers_;
    uint64_t timerOrder_ = 0;
};
