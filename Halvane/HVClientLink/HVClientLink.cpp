/*
 * Runs a small datagram protocol with one peer on the loopback address from a dedicated receive
 * thread. start() makes the socket and an eventfd and launches run(), which asks checkDue() how
 * long it may sleep, polls both descriptors, filters by sender and hands what is left to
 * onDatagram(). An accepted link lasts while the peer keeps sending; silence or an error message
 * drops it, and announcements begin again. Acceptance, own id and last receive time are atomics,
 * since other threads may read the link's state while the receive thread changes it.
 */
#include "Halvane/HVClientLink/HVClientLink.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <shared_mutex>

#include "Halvane/Configure/Configs.h"
#include "Halvane/HVClientLink/LinkDatagram.h"
#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "VXQuotation/CodeInfos.h"

namespace ld = link_datagram;

namespace {

// The steady clock never runs backwards, so the unsigned differences taken from these times cannot
// wrap when the wall clock is set.
uint64_t nowMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

}  // namespace

HVClientLink& HVClientLink::getInstance() {
    static HVClientLink link(Configs::getInstance().linkPort, [](uint32_t groupNo, const CodeKey& key) {
        CompanyMsgCenter::getInstance().selGroupCode(groupNo, key);
    });
    return link;
}

// The peer address is written only here, before any thread exists, so sends from several threads
// read it without a lock.
HVClientLink::HVClientLink(uint16_t peerPort, SelectFn select) : m_select(std::move(select)) {
    m_peer.sin_family = AF_INET;
    m_peer.sin_port = htons(peerPort);
    m_peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
}

// The thread is joined before the descriptors close; otherwise it could poll a number the system
// had already given to something else.
HVClientLink::~HVClientLink() {
    stop();
    if (m_socket >= 0) ::close(m_socket);
    if (m_wake >= 0) ::close(m_wake);
}

bool HVClientLink::start() {
    std::lock_guard lock(m_startLock);
    // A second call while running starts nothing and returns true. After stop() the thread is no
    // longer joinable, so the link can start again on the same socket and port.
    if (m_running.load() || m_thread.joinable()) return m_running.load();
    if (m_socket < 0) {
        m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        if (m_socket < 0) {
            VXLOG_ERR("sibling link: socket: {}", errno);
            return false;
        }
        const auto timeout = TimingProfile::getInstance().linkReceiveTimeout;
        timeval tv{};
        // A time-out of 2500 ms becomes 2 s and 500000 µs.
        tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
        tv.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
        if (::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
            Logs::getInstance().addErrorText(kLogGeneral, {}, L"Tarnell联动设置UDP超时失败");
        // Bound before the first send so that the own port is known at once.
        sockaddr_in local{};
        // The port stays zero, which lets the system choose a free one. A failed bind is only
        // logged, as the first sendto binds the socket anyway.
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
            VXLOG_WARN("sibling link: bind: {}", errno);
    }
    if (m_wake < 0) m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) {
        VXLOG_ERR("sibling link: eventfd: {}", errno);
        return false;
    }
    // Every start begins unaccepted, announcing itself.
    m_accepted.store(false);
    m_ownId.store(kInitialId);
    // Set before the thread is made: run() tests the flag right after its first announcement and
    // would otherwise end at once.
    m_running.store(true);
    m_thread = std::thread([this] { run(); });
    return true;
}

// Must not be called on the receive thread, which also runs the select callback: a thread cannot
// join itself. The flag is cleared before the wake, so the woken loop sees it.
void HVClientLink::stop() {
    std::lock_guard lock(m_startLock);
    m_running.store(false);
    if (m_wake >= 0) {
        const uint64_t one = 1;
        if (::write(m_wake, &one, sizeof one) != sizeof one) VXLOG_WARN("sibling link: wake: {}", errno);
    }
    if (m_thread.joinable()) m_thread.join();
    if (m_wake >= 0) {
        // Takes back the wake signal, or the next start's first poll would return at once and end
        // the new thread. The descriptor is non-blocking, so an empty counter does not hang the
        // read.
        uint64_t drained = 0;
        (void)!::read(m_wake, &drained, sizeof drained);
    }
}

uint16_t HVClientLink::localPort() const {
    if (m_socket < 0) return 0;
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (::getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &len) != 0) return 0;
    return ntohs(local.sin_port);
}

size_t HVClientLink::send(const uint8_t* bytes, size_t size) {
    const ssize_t sent = m_socket < 0 ? -1
                                      : ::sendto(m_socket, bytes, size, MSG_NOSIGNAL,
                                                 reinterpret_cast<const sockaddr*>(&m_peer), sizeof m_peer);
    if (sent < 0 || static_cast<size_t>(sent) != size) {
        VX_ASSERT_FAIL();
        return sent < 0 ? 0 : static_cast<size_t>(sent);
    }
    return static_cast<size_t>(sent);
}

void HVClientLink::sendLog() {
    // Noted before the send, so a failed announcement also waits out the full interval instead of
    // being repeated in a tight loop.
    m_lastAnnounce = nowMs();
    const auto log = ld::makeLog(m_ownId.load());
    send(log.data(), log.size());
}

// Neither the group nor the acceptance is tested here; that is left to the caller.
void HVClientLink::sendCodeKey(const CodeKey& key) {
    const CodeKey tradeKey = key.getTradeCodeKey();
    const TradeCodeKey* trade = tradeKey.asTradeCodeKey();
    if (!trade) {
        VX_ASSERT_FAIL();
        return;
    }
    const auto cod = ld::makeCod(trade->getTradeCode());
    send(cod.data(), cod.size());
}

void HVClientLink::run() {
    sendLog();
    uint8_t buffer[ld::kMaxDatagram];
    while (m_running.load()) {
        // Datagrams from other programs wake the poll too: the peer's silence
        // and the next announcement are due by the clock, not by the wake.
        const int wait = static_cast<int>(std::min<uint64_t>(checkDue(nowMs()), INT32_MAX));
        pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_wake, POLLIN, 0}};
        const int ready = ::poll(fds, 2, wait);
        // The wake is looked at before the socket, so datagrams still queued at a stop are left
        // unread.
        if (!m_running.load() || (ready > 0 && (fds[1].revents & POLLIN))) break;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || !(fds[0].revents & POLLIN)) continue;
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        // Poll can report a datagram that the kernel then discards; without MSG_DONTWAIT the read
        // could block and hold up stop().
        const ssize_t n = ::recvfrom(m_socket, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                                     &fromLen);
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) onShortDatagram();
            continue;
        }
        // Only the sibling on this machine speaks to the link.
        if (fromLen != sizeof from || from.sin_family != AF_INET || from.sin_addr.s_addr != htonl(INADDR_LOOPBACK) ||
            from.sin_port != m_peer.sin_port) {
            onIgnored(from);
            continue;
        }
        if (static_cast<size_t>(n) < ld::kTagSize) {
            onShortDatagram();
            continue;
        }
        // Stamped before the datagram is handled, so a link accepted by it starts with a fresh
        // time and checkDue() does not drop it for old silence. Strangers' and tagless datagrams
        // never get here and so do not keep the link alive.
        m_lastReceive.store(nowMs());
        onDatagram(buffer, static_cast<size_t>(n));
    }
}

uint64_t HVClientLink::checkDue(uint64_t now) {
    const auto& timing = TimingProfile::getInstance();
    const auto silence = static_cast<uint64_t>(timing.linkSilence.count());
    const auto announce = static_cast<uint64_t>(timing.linkReceiveTimeout.count());
    if (m_accepted.load()) {
        const uint64_t silent = now - m_lastReceive.load();
        // With a limit of 10000 ms and 4000 ms of silence the wait is 6001 ms: the first moment at
        // which the silence exceeds the limit.
        if (silent <= silence) return silence + 1 - silent;
        m_accepted.store(false);
        sendLog();
        return announce;
    }
    const uint64_t since = now - m_lastAnnounce;
    if (since < announce) return announce - since;
    sendLog();
    return announce;
}

// Ignored while an accepted peer was heard within the silence limit; otherwise the link is dropped
// and announced at once, without waiting for the interval. Failed reads in run() come here too.
void HVClientLink::onShortDatagram() {
    if (m_accepted.load()) {
        const uint64_t silent = nowMs() - m_lastReceive.load();
        if (silent <= static_cast<uint64_t>(TimingProfile::getInstance().linkSilence.count())) return;
        m_accepted.store(false);
    }
    sendLog();
}

void HVClientLink::onIgnored(const sockaddr_in& from) {
    // Another program may send here many times a second: one record a
    // minute, with the count, keeps the log readable.
    ++m_ignored;
    const uint64_t now = nowMs();
    // Zero means nothing was recorded yet, so the first stray is logged at once. If 500 more
    // follow within the minute, the next one after it logs 501.
    if (m_ignoredSince != 0 && now - m_ignoredSince < kIgnoredRecordMs) return;
    char address[INET_ADDRSTRLEN] = "?";
    ::inet_ntop(AF_INET, &from.sin_addr, address, sizeof address);
    VXLOG_WARN("sibling link: {} datagrams not from the sibling ignored, the last from {}:{}", m_ignored, address,
               ntohs(from.sin_port));
    m_ignored = 0;
    m_ignoredSince = now;
}

// The prefix alone chooses the kind of key, and empty text gives an empty key without a lookup.
// The shared lock is held until the result has been built.
CodeKey HVClientLink::resolve(const std::string& text) {
    if (text.empty()) return {};
    uint8_t kind = CKT_TRADE;
    if (text.rfind("!A", 0) == 0) kind = CKT_ARB;
    else if (text.rfind("!B", 0) == 0) kind = CKT_CUSTOM;
    CodeInfos& codes = CodeInfos::getInstance();
    std::shared_lock lock(codes.keyLock());
    return codes.getTradeCodeKeyUnsafe(kind, text);
}

void HVClientLink::onDatagram(const uint8_t* bytes, size_t size) {
    const ld::Datagram d = ld::read(bytes, size);
    switch (d.kind) {
        case ld::Kind::Cod: {
            // A wrong length carries no fields worth reading: nothing is selected.
            if (!d.rightLength) {
                VX_ASSERT_FAIL();
                return;
            }
            CodeKey key = resolve(d.first);
            if (key.empty()) key = resolve(d.second);
            // The second text is tried only when the first resolves to nothing. If both fail, the
            // empty key is still passed on.
            if (m_select) m_select(m_groupNo, key);
            return;
        }
        // The content is not used, but run() has already counted the datagram as a sign of life.
        case ld::Kind::Qte:
            if (!d.rightLength) VX_ASSERT_FAIL();
            return;
        case ld::Kind::Chk: {
            // The answer goes out first, even when the length or the id turns out wrong.
            const auto asr = ld::makeAsr();
            send(asr.data(), asr.size());
            if (!d.rightLength || d.id != m_ownId.load()) VX_ASSERT_FAIL();
            return;
        }
        case ld::Kind::Acp:
            if (!d.rightLength) {
                VX_ASSERT_FAIL();
                return;
            }
            // The id is stored before the flag, so a thread that sees the link accepted also reads
            // the new id.
            m_ownId.store(d.id);
            m_accepted.store(true);
            return;
        // The id is kept for the next announcement, which checkDue() sends once the interval since
        // the last one has passed.
        case ld::Kind::Err: m_accepted.store(false); return;
        default: VX_ASSERT_FAIL(); return;
    }
}
