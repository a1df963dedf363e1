/*
 * Matches answers to requests on one quote connection and keeps the line alive. A request is
 * numbered, then written to the send ring and entered in the pending set under both locks, the
 * ring's mutex first. The receive thread takes out the request with a finished package's number
 * and passes both to onPackReceived, which the derived class supplies. Reply, time-out and reset
 * compete for a request by removing it from the set; the one that removed it ends it or puts it
 * back. Closing clears this state so that the next connection starts empty.
 */
#include "VXQuotation/Vexo/QuoteServerBase.h"

#include <algorithm>
#include <chrono>

#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "VXQuotation/Vexo/FrameBuffer.h"
#include "VXUtility/OS/HeapReserve.h"

namespace {

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Lowest byte first, read singly so that the payload needs no alignment: 2C 01 00 00 gives 300.
uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// A zero or negative setting becomes 1 ms.
uint32_t ms(std::chrono::milliseconds d) { return static_cast<uint32_t>(std::max<int64_t>(1, d.count())); }

}  // namespace

// The base class gets references to members that are not constructed yet, so its constructor may
// bind them but not use them.
QuoteServerBase::QuoteServerBase(bool push, unsigned attemptLimit)
    : AutoReconnectSocketThread(m_sendRing, m_recvChunks, attemptLimit), m_parsers(push) {}

QuoteServerBase::~QuoteServerBase() {
    retireAndWait();
    stopTimers();
    // Whatever is still pending ends without an answer.
    for (const auto& req : takePendingRequests()) req->cancel();
}

size_t QuoteServerBase::getPendingCount() const {
    std::lock_guard<std::mutex> lk(m_pendingMutex);
    return m_pending.size();
}

bool QuoteServerBase::request(const QuoteRequestInfoPtr& req) { return send(req, false); }

bool QuoteServerBase::requestKeep(const QuoteRequestInfoPtr& req) { return send(req, true); }

bool QuoteServerBase::send(const QuoteRequestInfoPtr& req, bool keep) {
    if (!req) {
        VX_ASSERT_FAIL();
        return false;
    }
    if (!keep && !isSocketValid()) return false;
    // Set before start, because the frame built there carries the number.
    req->setRequestNo(m_requests.newRequestID());
    SendRing& ring = sendBuffer();
    std::lock_guard<std::mutex> rl(ring.mutex());
    // Held until the request is inserted: a fast reply needs this lock in takePending and so
    // cannot look for its request too early.
    std::lock_guard<std::mutex> pl(m_pendingMutex);
    const bool built = req->start(ring);
    if (!built) {
        VXLOG_WARN("VX Quota Send Frame Failed");
        if (!keep) return false;
    }
    insertPendingUnsafe(req);
    if (built) notifySend();
    m_lastSendTime.store(nowMs());
    return built;
}

void QuoteServerBase::putBackPending(const QuoteRequestInfoPtr& req) {
    if (!req) {
        VX_ASSERT_FAIL();
        return;
    }
    std::lock_guard<std::mutex> pl(m_pendingMutex);
    insertPendingUnsafe(req);
}

void QuoteServerBase::insertPendingUnsafe(const QuoteRequestInfoPtr& req) {
    // Two requests under one number would mix their answers; the counter
    // only repeats after 65535 requests, so the older one has long failed.
    auto same = std::find_if(m_pending.begin(), m_pending.end(), [&](const QuoteRequestInfoPtr& p) {
        return p != req && p->getRequestNo() == req->getRequestNo();
    });
    if (same != m_pending.end()) {
        VX_ASSERT_FAIL();
        m_pending.erase(same);
    }
    m_pending.insert(req);
    // Only the first waiting request starts the timer; later ones do not push back a time-out that
    // is already running.
    if (m_pending.size() == 1) restartRequestTimer();
}

void QuoteServerBase::restartRequestTimer() {
    m_requestTimer.start(ms(TimingProfile::getInstance().quoteRequestTimeout), 0, [this] { onRequestTimeout(); });
}

void QuoteServerBase::onRequestTimeout() {
    QuoteRequestInfoPtr req;
    {
        std::lock_guard<std::mutex> lk(m_pendingMutex);
        if (m_pending.empty()) return;
        req = *m_pending.begin();
        m_pending.erase(m_pending.begin());
    }
    VXLOG_WARN("quote request {} (type {}, function {}) timed out", req->getRequestNo(), req->getFrameType(),
               req->getFunction());
    // Called without the lock, since the handler may send a new request, which locks the same
    // non-recursive mutex.
    req->onError(QRE_TIMEOUT, kTimeoutText);
}

void QuoteServerBase::onKeepAlive() {
    // Any request sent within the last period makes a keep-alive unnecessary at this tick.
    if (nowMs() - m_lastSendTime.load() < TimingProfile::getInstance().quoteKeepAlivePeriod.count()) return;
    if (!isSocketValid()) return;
    SendRing& ring = sendBuffer();
    std::lock_guard<std::mutex> rl(ring.mutex());
    std::lock_guard<std::mutex> pl(m_pendingMutex);
    if (FrameBuffer::addKeepAliveUnsafe(ring)) notifySend();
}

void QuoteServerBase::stopTimers() {
    m_keepAliveTimer.stop();
    m_requestTimer.stop();
}

// Empties the set in one step under the lock, so callers can cancel or fail the requests with the
// lock released.
std::set<QuoteRequestInfoPtr, LessRequestByNo> QuoteServerBase::takePendingRequests() {
    std::lock_guard<std::mutex> lk(m_pendingMutex);
    return std::exchange(m_pending, {});
}

void QuoteServerBase::resetState() { resetBase(false); }

void QuoteServerBase::resetBase(bool failPending) {
    stopTimers();
    for (const auto& req : takePendingRequests()) {
        if (failPending) req->onError(QRE_CLOSED, kClosedText);
        else req->cancel();
    }
    sendBuffer().clear();
    // The receive buffer belongs to the receive thread; it is emptied by the
    // next onConnected before that thread starts again.
    setLogined(false);
}

// resetState is virtual and runs again in onClosed, so an override must tolerate being repeated
// for one connection.
void QuoteServerBase::close() {
    resetState();
    SocketThread::close();
}

void QuoteServerBase::onConnected() {
    AutoReconnectSocketThread::onConnected();
    const uint32_t period = ms(TimingProfile::getInstance().quoteKeepAlivePeriod);
    m_keepAliveTimer.start(period, period, [this] { onKeepAlive(); });
}

void QuoteServerBase::onClosed(bool byPeer) {
    resetState();
    // Half a frame left here would otherwise be joined to the first bytes of the next connection.
    m_reader.reset();
    recvBuffer().reset();
    m_parsers.clear();
    AutoReconnectSocketThread::onClosed(byPeer);
}

bool QuoteServerBase::isDispatching() const { return isRunning() && getState() == StateConnected; }

QuoteRequestInfoPtr QuoteServerBase::takePending(uint16_t requestNo) {
    std::lock_guard<std::mutex> lk(m_pendingMutex);
    auto it = std::find_if(m_pending.begin(), m_pending.end(),
                           [&](const QuoteRequestInfoPtr& p) { return p->getRequestNo() == requestNo; });
    if (it == m_pending.end()) return nullptr;
    QuoteRequestInfoPtr req = *it;
    m_pending.erase(it);
    return req;
}

// The time-out measures silence since the last package, not the age of each request. With a limit
// of 10 s, a package handled at 9 s gives the requests still waiting until 19 s. The timer rests
// during handling, so a slow handler does not make them fail.
void QuoteServerBase::onPackage(QuotePackage& package) {
    m_requestTimer.stop();
    QuoteRequestInfoPtr req = takePending(package.header().requestNo);
    onPackReceived(package, req);
    req.reset();  // a callback fires here when this was the last owner
    if (getPendingCount() > 0) restartRequestTimer();
}

// One unusable package fails only its own request; the connection stays open unless the read
// itself fails.
void QuoteServerBase::onDropped(uint16_t requestNo) {
    QuoteRequestInfoPtr req = takePending(requestNo);
    if (req) req->onError(QRE_PROTOCOL, kProtocolErrorText);
}

void QuoteServerBase::onReceived(uint32_t) {
    const bool ok = m_reader.read(
        recvBuffer(), [this](QuotePackage& p) { onPackage(p); }, [this](uint16_t no) { onDropped(no); });
    // The pushed quotes, which fire orders, are parsed on this thread: its
    // heap reserve is touched once, after the first arrival was handled.
    heap_reserve::reserveThreadHeap(heap_reserve::kCallbackThreadBytes);
    if (!ok) {
        // The stream cannot be cut into frames any more: start afresh.
        VXLOG_ERR("quote connection: unreadable frame, closing");
        SocketThread::close();
    }
}

bool QuoteServerBase::handleTemplateData(QuoteRequestInfo* req, const uint8_t* payload, uint32_t length) {
    uint32_t offset = 0;
    while (offset < length && isDispatching()) {
        if (length - offset < 4) return false;
        const uint32_t blockLen = readU32(payload + offset);
        // Subtracting from the remainder cannot overflow, as offset + 4 + blockLen could. With
        // length 16 and a first block of 6, offset becomes 10, so the next block may hold at most
        // 2 bytes.
        if (blockLen == 0 || blockLen > length - offset - 4) return false;
        const uint8_t* block = payload + offset + 4;
        // Moved on before the block is examined, so that skipping a short block still advances.
        offset += 4 + blockLen;
        if (blockLen < 2) {
            VX_ASSERT_FAIL();  // no room for the package number
            continue;
        }
        // The package number is the block's first two bytes, low byte first (0A 00 is 10); the
        // parser receives the block with them included.
        const int package = block[0] | (block[1] << 8);
        // A package without a parser was reported when the cache asked for it.
        DynPackageParser* parser = req ? req->getParser(m_parsers, package) : m_parsers.get(package);
        if (parser) parser->ParsePackage(block, blockLen);
    }
    if (offset != length && isDispatching()) VX_ASSERT_FAIL();
    // Also reached when the connection ended during the walk, so true does not prove that the
    // remaining blocks were parsed.
    return true;
}
