#pragma once
// The common part of the two quote connections: requests waiting for their
// answer (numbered, sent, timed out), the keep-alive, the reassembly of reply
// packages from the received stream and the walk of template-data replies into
// the connection's parsers.
//
// Threads: request() runs on the caller's thread and takes the send ring's
// mutex, then the pending lock; the receive thread cuts frames and calls
// onPackReceived without either lock; the two timers run on timer threads and
// call a request's onError only after the pending lock is released.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <set>
#include <string_view>

#include "Include/Thread/Timer.h"
#include "VXQuotation/Vexo/AutoReconnectSocketThread.h"
#include "VXQuotation/Vexo/Parser/DynParserCache.h"
#include "VXQuotation/Vexo/QuotePackage.h"
#include "VXQuotation/Vexo/QuoteProtocol.h"
#include "VXQuotation/Vexo/QuoteRequestInfo.h"

class QuoteServerBase : public AutoReconnectSocketThread {
public:
    static constexpr const wchar_t* kTimeoutText = L"超时";
    static constexpr const wchar_t* kProtocolErrorText = L"协议错误";
    static constexpr const wchar_t* kClosedText = L"已断开";

    // push: the push connection (packages 10 and 16 get their push parsers).
    explicit QuoteServerBase(bool push, unsigned attemptLimit = 0);
    ~QuoteServerBase() override;

    // Numbers, queues and sends a request; false without a socket or when its
    // frame cannot be built ("VX Quota Send Frame Failed").
    bool request(const QuoteRequestInfoPtr& req);
    // The same under a new request number, except that the request joins the
    // pending set even without a socket or when its frame cannot be built: it
    // then ends by time-out, so its owner still gets its one report. The
    // result is whether the frame was built.
    bool requestKeep(const QuoteRequestInfoPtr& req);
    // A request taken out for one reply goes back: more replies follow under
    // its number.
    void putBackPending(const QuoteRequestInfoPtr& req);

    // Resets the connection's state, then closes the socket.
    void close();

    bool isLogined() const { return m_logined.load(); }
    size_t getPendingCount() const;

    // Walks the blocks of a template-data payload into the parsers (the
    // request's, else the connection's). False for a zero or overlong block
    // length; blocks walked before stay walked.
    bool handleTemplateData(QuoteRequestInfo* req, const uint8_t* payload, uint32_t length);

protected:
    void onConnected() override;
    void onReceived(uint32_t count) override;
    void onClosed(bool byPeer) override;

    // One finished package with the pending request of its number (none for
    // pushed data or a reply after its time-out).
    virtual void onPackReceived(const QuotePackage& package, const QuoteRequestInfoPtr& req) = 0;
    // Discards the per-connection state: timers stopped, pending requests
    // cancelled, buffers emptied, logged-in flag cleared.
    virtual void resetState();
    // Whether template data is still walked: the connection is wanted and up.
    virtual bool isDispatching() const;

    // The base's reset: timers stopped, pending requests taken out and either
    // cancelled silently or failed once with "已断开", send ring emptied,
    // logged-in flag cleared.
    void resetBase(bool failPending);
    // (Re)starts the one-shot request time-out.
    void restartRequestTimer();
    // Takes every pending request out; each is then cancelled or failed by the caller.
    std::set<QuoteRequestInfoPtr, LessRequestByNo> takePendingRequests();
    void stopTimers();
    void setLogined(bool on) { m_logined.store(on); }

    // A request number for a frame that waits for no answer.
    uint16_t nextRequestNo() { return m_requests.newRequestID(); }
    DynParserCache& parserCache() { return m_parsers; }
    std::mutex& pendingMutex() { return m_pendingMutex; }

private:
    bool send(const QuoteRequestInfoPtr& req, bool keep);
    void insertPendingUnsafe(const QuoteRequestInfoPtr& req);
    void onRequestTimeout();
    void onKeepAlive();
    void onPackage(QuotePackage& package);
    void onDropped(uint16_t requestNo);
    QuoteRequestInfoPtr takePending(uint16_t requestNo);

    SendRing m_sendRing;
    RecvChunks m_recvChunks;

    mutable std::mutex m_pendingMutex;
    std::set<QuoteRequestInfoPtr, LessRequestByNo> m_pending;
    VexoRequests m_requests;

    QuotePackageReader m_reader;  // receive thread only
    DynParserCache m_parsers;     // receive thread only
    Timer m_keepAliveTimer;
    Timer m_requestTimer;
    std::atomic<int64_t> m_lastSendTime{0};  // steady-clock milliseconds of the last request frame
    std::atomic<bool> m_logined{false};
};
