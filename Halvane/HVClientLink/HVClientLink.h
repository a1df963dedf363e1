#pragma once
// The link to a sibling quote program on the same machine, over UDP on the
// loopback address: the instrument selected in message group 0 goes to the
// sibling, and the sibling's selection comes back into that group.
//
// One receive thread owns the socket for receiving; it announces the
// terminal ("LOG|") at start, once per receive time-out while unaccepted
// and after a silence of an accepted link, both measured by the clock, so
// datagrams of other programs neither delay nor hasten them; it answers
// checks and takes the peer's selections. The UI thread sends selections through sendCodeKey on the same
// socket; each datagram is one sendto. Only datagrams from 127.0.0.1 at the
// peer's port are read. stop() wakes the thread and joins it, so the thread
// never outlives the link; the socket closes with the link.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include <netinet/in.h>

#include "VXQuotation/CodeKey.h"

class HVClientLink {
public:
    static constexpr uint32_t kLinkedGroup = 0;
    static constexpr uint32_t kInitialId = 88888;

    // Selects a key in a message group; the program's is
    // CompanyMsgCenter::selGroupCode, which hands it to the UI thread.
    using SelectFn = std::function<void(uint32_t groupNo, const CodeKey& key)>;

    // The program's link: the edition profile's "Vexo5LinkPort", selections
    // through the message hub.
    static HVClientLink& getInstance();

    HVClientLink(uint16_t peerPort, SelectFn select);
    ~HVClientLink();
    HVClientLink(const HVClientLink&) = delete;
    HVClientLink& operator=(const HVClientLink&) = delete;

    // Starts the receive thread once; false when the socket cannot be made.
    bool start();
    // Clears the running flag, wakes the thread and joins it.
    void stop();

    // The receive thread's body.
    void run();
    // One sendto to the peer: the bytes sent (0 after a failure, with an
    // assertion record when fewer than asked went out).
    size_t send(const uint8_t* bytes, size_t size);
    // Sends the instrument's trade code as "COD|" (UI thread; group 0 while
    // accepted). An instrument without a trade key sends nothing.
    void sendCodeKey(const CodeKey& key);

    uint32_t linkedGroup() const { return kLinkedGroup; }
    bool isAccepted() const { return m_accepted.load(); }
    bool isRunning() const { return m_running.load(); }
    uint32_t ownId() const { return m_ownId.load(); }
    // The socket's own port (0 before start), where the peer answers.
    uint16_t localPort() const;

private:
    void sendLog();
    void onDatagram(const uint8_t* bytes, size_t size);
    // Drops an accepted peer silent past the limit and announces when due;
    // the milliseconds until the next check.
    uint64_t checkDue(uint64_t now);
    // A datagram from the peer too short for a tag.
    void onShortDatagram();
    // A datagram from anyone but the peer: counted, recorded once a minute.
    void onIgnored(const sockaddr_in& from);
    static CodeKey resolve(const std::string& text);

    const uint32_t m_groupNo = kLinkedGroup;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    int m_socket = -1;
    int m_wake = -1;  // eventfd that stop() signals
    std::atomic<uint32_t> m_ownId{kInitialId};
    sockaddr_in m_peer{};
    std::atomic<bool> m_accepted{false};
    std::atomic<uint64_t> m_lastReceive{0};  // steady milliseconds
    // Receive thread only: steady milliseconds of the last "LOG|"; datagrams
    // ignored since the last record of them, and that record's time.
    uint64_t m_lastAnnounce = 0;
    uint64_t m_ignored = 0;
    uint64_t m_ignoredSince = 0;
    static constexpr uint64_t kIgnoredRecordMs = 60000;
    SelectFn m_select;
    std::mutex m_startLock;
};
