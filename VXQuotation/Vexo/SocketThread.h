#pragma once
// A TCP connection with its own receive and send threads: the receive thread
// reads into the chunked receive buffer and hands each arrival to onReceived,
// the send thread drains the send ring. A connection runs through the states
// closed (0) → connecting (1) → connected (2) → closing (3) → closed.
//
// Closing never releases the handle under a thread still using it: close
// shuts the socket down (which wakes a blocked recv or send), and the receive
// thread releases the handle after the send thread has ended.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "VXQuotation/Vexo/Buffer.h"
#include "VXQuotation/Vexo/Socket.h"

class SocketThread : public Socket {
public:
    enum State : int { StateClosed = 0, StateConnecting = 1, StateConnected = 2, StateClosing = 3 };

    // Runs on the connecting thread after the TCP connect succeeded, with the
    // blocking socket, while the state stays "connecting": the place where a
    // proxy handshake towards the real target happens. False fails the connect.
    using Handshake = std::function<bool(int socket)>;

    // Both buffers belong to the derived connection and outlive this object.
    SocketThread(SendRing& sendBuf, RecvChunks& recvBuf);
    ~SocketThread() override;

    // Waits for an earlier receive thread, then moves the state from 0 to 1.
    bool readyConnecting();

    // Connects to addr within timeout (then the optional handshake); on success
    // the state is 2 and onConnected has started the threads.
    bool connectSync(const sockaddr* addr, socklen_t len, std::chrono::milliseconds timeout,
                     const Handshake& handshake = {});

    // Connects to the configured proxy within timeout and runs its handshake
    // towards host:port (on this connecting thread, the state staying 1). An
    // empty host, a proxy that is not set or does not resolve: false.
    bool connectSyncProxy(const char* host, uint16_t port, std::chrono::milliseconds timeout);

    void close();

    void waitRecvThread();
    void waitSendThread();

    int getState() const;
    bool isRecvLoopRunning() const { return m_recvLoopRunning.load(); }
    bool isSendLoopRunning() const { return m_sendLoopRunning.load(); }

    SendRing& sendBuffer() { return m_sendBuf; }
    // Writers call this after committing bytes to the send ring (with or
    // without the ring's mutex held).
    void notifySend() { m_sendCv.notify_one(); }

protected:
    virtual void onConnected();
    virtual void onReceived(uint32_t count);
    virtual void onClosed(bool byPeer);
    virtual void threadRecv();
    // Asked under the mutex before every connect attempt; an owner that has
    // stopped refuses here, so no attempt slips in after the stop.
    virtual bool connectAllowedUnsafe() const { return true; }

    void closeOnceUnsafe();
    void setClosedUnsafe();
    void threadSend();

    RecvChunks& recvBuffer() { return m_recvBuf; }

    mutable std::mutex m_mutex;  // state, handles, threads
    std::condition_variable m_stateCv;
    int m_state = StateClosed;

private:
    void shutdownSocketUnsafe();

    SendRing& m_sendBuf;
    RecvChunks& m_recvBuf;
    std::condition_variable m_sendCv;  // used with the send ring's mutex
    std::thread m_recvThread;
    std::thread m_sendThread;
    int m_ioSocket = kInvalidSocket;  // the handle the threads use until released
    bool m_abortConnect = false;      // a close arrived while connecting
    std::atomic<bool> m_recvLoopRunning{false};
    std::atomic<bool> m_sendLoopRunning{false};
};
