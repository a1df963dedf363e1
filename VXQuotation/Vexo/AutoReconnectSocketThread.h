#pragma once
// A socket thread that its owner keeps up: while the running flag is set,
// every end of the connection starts a reconnect cycle on its own thread,
// bounded by an attempt limit (0: unlimited), with a pause between attempts.
//
// A derived class must call retireAndWait() in its own destructor: the threads
// call its virtual operations, which must not run while it is destroyed, and
// another thread may still try to start the connection again meanwhile.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <thread>
#include <vector>

#include "VXQuotation/Vexo/SocketThread.h"

class AutoReconnectSocketThread : public SocketThread {
public:
    AutoReconnectSocketThread(SendRing& sendBuf, RecvChunks& recvBuf, unsigned attemptLimit = 0);
    ~AutoReconnectSocketThread() override;

    // Sets the running flag and makes the first attempt (connecting(false)).
    // A failed start clears the flag and starts no reconnect cycle.
    bool start();
    // Clears the running flag and closes the connection.
    void stop();
    // Stops for good: every later start() is refused. Without it an owner's
    // thread could start the connection again while the destructor waits for
    // it to close, and the wait would never end.
    void retire();
    // Waits until the receive and reconnect threads have ended.
    void waitClosed();
    void stopAndWait() {
        stop();
        waitClosed();
    }
    void retireAndWait() {
        retire();
        waitClosed();
    }

    bool isRunning() const { return m_running.load(); }
    unsigned getAttemptLimit() const { return m_attemptLimit; }
    void setAttemptLimit(unsigned limit) { m_attemptLimit = limit; }

protected:
    void onClosed(bool byPeer) override;
    bool connectAllowedUnsafe() const override { return m_running.load(); }

    // One complete attempt: choose an address, connect, log in.
    virtual bool connecting(bool reconnect) = 0;
    // A bounded cycle used up its attempts.
    virtual void onReconnectFailed() {}

    void reconnect();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void threadReconnect();
    // Waits one reconnect pause; returns early when the running flag clears.
    void pause();

    std::atomic<bool> m_running{false};
    bool m_retired = false;  // with m_mutex
    std::atomic<unsigned> m_attemptLimit;
    std::condition_variable m_pauseCv;  // with m_mutex
    Worker m_reconnect;
    std::vector<Worker> m_superseded;  // cycles replaced while still running
};
