#pragma once
// The CTP market-data client as far as the quotation facade routes keys to
// it: its login state, and the registration calls that take the keys it
// serves and hand back the rest. Until the client has a library instance it
// serves nothing, so every key goes to the own push server.

#include <atomic>
#include <mutex>

#include "VXQuotation/VXQuoteHandler.h"

class VXQuotaCTP {
public:
    static VXQuotaCTP& getInstance();

    VXQuotaCTP(const VXQuotaCTP&) = delete;
    VXQuotaCTP& operator=(const VXQuotaCTP&) = delete;

    bool start() { return true; }
    void stop() {}
    // 1 once logged in; read without a lock by the facade's routing.
    int state() const { return m_state.load(); }

    // Each takes what it serves and returns the keys handed back.
    CodeKeySet regPush(const CodeKeySet& keys) { return keys; }
    CodeKeySet unregPush(const CodeKeySet& keys) { return keys; }
    CodeKeySet reRegPush(const CodeKeySet& keys) { return keys; }

    std::mutex& clientMutex() { return m_clientMutex; }

private:
    VXQuotaCTP() = default;

    std::mutex m_clientMutex;
    std::atomic<int> m_state{0};
};
