#pragma once
// One account's books: order records, trades and positions under one suit
// mutex, with the two flags the login chain reads. Only the flags and the
// clearing at a new trading day exist yet; the books join them with the
// position records.

#include <atomic>
#include <mutex>

class LocalPositionSuit {
public:
    std::mutex& mutex() { return m_mutex; }
    // The positions were generated from the start-up queries (a reconnect
    // finds them so).
    bool isGenerated() const { return m_generated.load(); }
    void setGenerated(bool generated) { m_generated.store(generated); }
    // The start-up detail queries were answered; a reconnect on the same
    // trading day does not ask again. The caller holds mutex().
    bool isQueriesDoneUnsafe() const { return m_queriesDone; }
    void setQueriesDoneUnsafe(bool done) { m_queriesDone = done; }
    // A new trading day: everything goes.
    void clear() {
        std::lock_guard lock(m_mutex);
        m_queriesDone = false;
        m_generated.store(false);
    }

private:
    std::mutex m_mutex;
    bool m_queriesDone = false;
    std::atomic<bool> m_generated{false};
};
