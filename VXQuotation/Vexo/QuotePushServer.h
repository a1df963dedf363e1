#pragma once
// The push connection: a second connection to the quote server the main
// connection reached, on its push port. It logs in with the value the main
// login returned, carries the facade's registration frames (the facade's
// QuotePushTarget) and hands every pushed package to the push parsers.
//
// Owned by the QuoteServer it links back to (a plain reference: the owner
// stops this connection before it goes). Attempt limit 3: a reconnect cycle
// that fails three times, or three push logins in a row that fail, make the
// whole quotation reconnect once.
//
// Threads: registrations run on the facade's threads under its registration
// lock and take the send ring's mutex, then the pending lock; pushes, the
// login answer and its callback run on the receive thread (a login time-out
// on the request timer's thread); the login callback takes the facade's
// registration lock exclusively.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "VXQuotation/QuotePushTarget.h"
#include "VXQuotation/Vexo/QuoteServerBase.h"

class QuoteServer;

class QuotePushServer : public QuoteServerBase, public QuotePushTarget {
public:
    static constexpr unsigned kAttemptLimit = 3;
    static constexpr uint16_t kLoginFunction = 1004;
    static constexpr const wchar_t* kLoginFailedText = L"登录失败";

    using Callback = QuoteRequestInfoCallBackT::Callback;

    explicit QuotePushServer(QuoteServer& owner);
    ~QuotePushServer() override;

    // Stops the connection and starts it afresh (one attempt, then its own
    // reconnects), the count of failed logins back at zero.
    bool restart();

    // Queues the push login (frame type 180, function 1004) with the main
    // login's value; false when it cannot be queued.
    bool login(uint32_t loginValue, Callback callback);

    // Registration frames (type 184). Nothing is sent for an empty set or
    // before the push login: the login's full re-registration sends them.
    // Kind 0 (the full list) goes out after a "remove every instrument" frame,
    // so a list cut into several frames adds up instead of each frame
    // replacing the one before.
    bool regPush(int kind, const CodeKeySet& keys) override;
    bool unregPush(const CodeKeySet& keys) override;
    bool unregPushAll() override;

    // Pushed packages dropped because they came before the push login.
    size_t getEarlyPushCount() const { return m_earlyPushes.load(); }

protected:
    bool connecting(bool reconnect) override;
    void onClosed(bool byPeer) override;
    void onReconnectFailed() override;
    void onPackReceived(const QuotePackage& package, const QuoteRequestInfoPtr& req) override;

private:
    // Appends the payloads as frames of type 184 and wakes the send thread;
    // false when one does not fit (a warning): the frames before it stay sent.
    bool sendFrames(const std::vector<std::string>& payloads);
    // Pushed template data, dropped before the push login.
    void onPushed(const uint8_t* payload, uint32_t size);
    void onLoginReply(const uint8_t* payload, uint32_t size, QuoteRequestInfo* req);
    void onLoginDone(uint32_t code, const std::wstring& text);

    QuoteServer& m_owner;
    std::atomic<unsigned> m_failedLogins{0};  // in a row; reset by a successful login
    std::atomic<size_t> m_earlyPushes{0};

    friend class QuoteServer;  // its push attempt queues the login with onLoginDone
};
