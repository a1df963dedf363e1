/*
 * Exercises the socket layer over real loopback connections, with and without its reconnect cycle.
 * TestClient supplies the address in connecting() and turns the layer's callbacks into counters
 * and received text, changed under one mutex and announced on one condition variable, so a test
 * can wait for a state instead of sleeping. The tests start a client, disturb the connection from
 * the server's or the owner's side, and then compare the counters and the final state. Those about
 * connectSync alone use a small local struct without the reconnect cycle.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Include/VXTiming.h"
#include "LoopbackServer.h"
#include "VXQuotation/Vexo/AutoReconnectSocketThread.h"
#include "VXQuotation/Vexo/FrameBuffer.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;
// Upper limit for a wait that should succeed; a passing test returns as soon as its condition
// holds, so a generous value costs no time.
constexpr auto kWaitBound = 20s;

// Shortens the reconnect pause for one test and puts it back afterwards.
class PauseOverride {
public:
    // The old pause is read in the initializer list, before the body overwrites it. Tests declare
    // the override ahead of their client, so the client is destroyed first and the pause is
    // restored only after its threads have ended.
    explicit PauseOverride(std::chrono::milliseconds pause)
        : m_old(TimingProfile::getInstance().quoteReconnectPause) {
        TimingProfile::getInstance().quoteReconnectPause = pause;
    }
    ~PauseOverride() { TimingProfile::getInstance().quoteReconnectPause = m_old; }

private:
    std::chrono::milliseconds m_old;
};

// The buffers sit in a base class listed ahead of the socket class, because bases are constructed
// in order and destroyed in reverse. As plain members of the client they would be constructed
// after the socket base that receives references to them, and destroyed before it.
struct ClientBuffers {
    SendRing sendBuf;
    RecvChunks recvBuf;
};

// A connection to one loopback port that records what the socket layer tells it.
class TestClient : private ClientBuffers, public AutoReconnectSocketThread {
public:
    TestClient(uint16_t port, unsigned limit = 0)
        : AutoReconnectSocketThread(sendBuf, recvBuf, limit), m_port(port) {}
    // The wait belongs in this destructor: once it returns, the counters and the mutex are
    // destroyed and virtual calls no longer reach the overrides below, so a thread still running
    // would touch dead members.
    ~TestClient() override { retireAndWait(); }

    // m_port has no lock, so change it only while no connection attempt can be reading it, as
    // after a failed start().
    void setPort(uint16_t port) { m_port = port; }

    // Adding the frame needs the buffer's mutex held by the caller; it is released before the
    // sender is woken. The result says whether the frame was added to the buffer, not that it
    // reached the peer.
    bool send(const std::string& text) {
        bool ok;
        {
            std::lock_guard<std::mutex> lk(sendBuffer().mutex());
            ok = FrameBuffer::addFrameUnsafe(sendBuffer(), QFT_TemplateData, 1, std::string_view(text));
        }
        notifySend();
        return ok;
    }

    // The predicate runs with m_lock held, so it may read the counters directly but must not lock
    // m_lock itself.
    template <typename Pred>
    bool waitFor(Pred pred) {
        std::unique_lock<std::mutex> lk(m_lock);
        return m_cv.wait_for(lk, kWaitBound, pred);
    }

    std::mutex m_lock;
    std::condition_variable m_cv;
    std::string m_received;
    int m_attempts = 0;
    int m_connected = 0;
    int m_closedByPeer = 0;
    int m_closedLocally = 0;
    int m_reconnectFailed = 0;
    std::atomic<int> m_stateAfterClose{-1};

protected:
    bool connecting(bool) override {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(m_port);
        // Connecting may block for up to a second, so it runs before the lock is taken. m_attempts
        // therefore counts finished attempts, and a waiter sees it change together with
        // m_connected.
        bool ok = connectSync(reinterpret_cast<sockaddr*>(&a), sizeof(a), 1000ms);
        std::lock_guard<std::mutex> lk(m_lock);
        ++m_attempts;
        if (ok) ++m_connected;
        m_cv.notify_all();
        return ok;
    }
    void onReceived(uint32_t) override {
        std::lock_guard<std::mutex> lk(m_lock);
        // data() hands out one contiguous piece, so the loop takes pieces until the buffer is
        // empty. TCP keeps no message borders: a reply may arrive over several calls, which is why
        // the text is appended.
        while (recvBuf.getDataSize() > 0) {
            auto [len, ptr] = recvBuf.data();
            m_received.append(reinterpret_cast<const char*>(ptr), len);
            recvBuf.erase(len);
        }
        m_cv.notify_all();
    }
    void onClosed(bool byPeer) override {
        {
            // The inner scope frees the mutex before the base handler runs. std::mutex is not
            // recursive, so an override reached from that handler on this thread would otherwise
            // deadlock.
            std::lock_guard<std::mutex> lk(m_lock);
            ++(byPeer ? m_closedByPeer : m_closedLocally);
            m_cv.notify_all();
        }
        AutoReconnectSocketThread::onClosed(byPeer);
    }
    void onReconnectFailed() override {
        std::lock_guard<std::mutex> lk(m_lock);
        ++m_reconnectFailed;
        m_cv.notify_all();
    }

private:
    uint16_t m_port;
};

}  // namespace

TEST(SocketThread, ConnectsSendsAndReceives) {
    vxtest::LoopbackServer server;
    TestClient client(server.port());
    ASSERT_TRUE(client.start());
    EXPECT_EQ(client.getState(), SocketThread::StateConnected);
    ASSERT_TRUE(server.waitAccepted(1));

    ASSERT_TRUE(client.send("1=17|4=0"));
    // The 8 bytes of text follow a 12-byte frame header, 20 bytes in all; hence the text is
    // compared from offset 12.
    ASSERT_TRUE(server.waitReceived(20));
    std::string wire = server.received();
    EXPECT_EQ(wire.substr(12), "1=17|4=0");
    EXPECT_EQ(uint8_t(wire[0]), 0x40);

    ASSERT_TRUE(server.sendToClient("reply bytes"));
    EXPECT_TRUE(client.waitFor([&] { return client.m_received == "reply bytes"; }));

    // A second start while connected makes no new attempt.
    EXPECT_TRUE(client.start());
    EXPECT_EQ(client.m_attempts, 1);

    client.stopAndWait();
    EXPECT_EQ(client.getState(), SocketThread::StateClosed);
    EXPECT_EQ(client.m_closedLocally, 1);
    EXPECT_EQ(client.m_closedByPeer, 0);
    EXPECT_FALSE(client.isRecvLoopRunning());
    EXPECT_FALSE(client.isSendLoopRunning());
}

TEST(SocketThread, ReconnectsAfterThePeerOrTheOwnerClosed) {
    PauseOverride pause(20ms);
    vxtest::LoopbackServer server;
    TestClient client(server.port());
    ASSERT_TRUE(client.start());
    ASSERT_TRUE(server.waitAccepted(1));

    server.dropClients();
    // m_connected reaches 2 because the first start already counted 1; the second is the cycle's
    // own reconnect.
    ASSERT_TRUE(client.waitFor([&] { return client.m_closedByPeer == 1 && client.m_connected == 2; }));
    ASSERT_TRUE(server.waitAccepted(2));

    // The owner's close (without stop) ends the connection locally; the cycle
    // brings it back because the running flag is still set.
    client.close();
    ASSERT_TRUE(client.waitFor([&] { return client.m_closedLocally == 1 && client.m_connected == 3; }));
    ASSERT_TRUE(server.waitAccepted(3));

    // Data flows on the new connection.
    size_t before = server.received().size();
    ASSERT_TRUE(client.send("again"));
    // A 12-byte header plus the 5 bytes of "again" makes 17, counted from what the server had
    // received before.
    EXPECT_TRUE(server.waitReceived(before + 17));

    client.stopAndWait();
    EXPECT_EQ(client.getState(), SocketThread::StateClosed);
    EXPECT_FALSE(client.isRunning());
}

TEST(SocketThread, BoundedCycleGivesUpOnce) {
    PauseOverride pause(10ms);
    vxtest::LoopbackServer server;
    TestClient client(server.port(), 3);
    ASSERT_TRUE(client.start());
    ASSERT_TRUE(server.waitAccepted(1));

    server.shutdown();
    ASSERT_TRUE(client.waitFor([&] { return client.m_reconnectFailed == 1; }));
    // The failure is reported from within the cycle, so the test waits for its end before reading
    // the counters without the lock. Only then does a count of 1 show that giving up was reported
    // once.
    client.waitClosed();
    // The successful first start plus the three retries the limit allows.
    EXPECT_EQ(client.m_attempts, 1 + 3);
    EXPECT_EQ(client.m_reconnectFailed, 1);
    EXPECT_FALSE(client.isRunning());
    EXPECT_EQ(client.getState(), SocketThread::StateClosed);
}

TEST(SocketThread, StopDuringAPauseMakesNoFurtherAttempt) {
    for (unsigned limit : {0u, 5u}) {
        SCOPED_TRACE(limit);
        PauseOverride pause(60s);  // stop must cut the pause short
        vxtest::LoopbackServer server;
        TestClient client(server.port(), limit);
        ASSERT_TRUE(client.start());
        ASSERT_TRUE(server.waitAccepted(1));
        server.shutdown();
        // The second attempt is the first retry, which fails against the shut-down server. It must
        // come before the 60 s pause, since waitFor gives up after 20 s; the client is then
        // pausing when it is stopped.
        ASSERT_TRUE(client.waitFor([&] { return client.m_attempts == 2; }));
        client.stopAndWait();
        EXPECT_EQ(client.m_attempts, 2);
        // Stopping is not giving up: even with a limit of 5 no failure is reported.
        EXPECT_EQ(client.m_reconnectFailed, 0);
        EXPECT_EQ(client.getState(), SocketThread::StateClosed);
    }
}

// A retired connection refuses every later start: an owner's thread that
// restarts it while its destructor waits would otherwise keep it open, and
// the wait would never end. A stopped one starts again.
TEST(SocketThread, ARetiredConnectionIsNeverStartedAgain) {
    vxtest::LoopbackServer server;
    TestClient client(server.port());
    ASSERT_TRUE(client.start());
    ASSERT_TRUE(server.waitAccepted(1));
    client.stopAndWait();
    ASSERT_TRUE(client.start()) << "a stopped connection starts again";
    ASSERT_TRUE(server.waitAccepted(2));
    // Retiring without waiting lets the next line try a start before the test waits for the close.
    client.retire();
    EXPECT_FALSE(client.start());
    client.waitClosed();
    EXPECT_FALSE(client.isRunning());
    EXPECT_EQ(client.getState(), SocketThread::StateClosed);
    EXPECT_EQ(client.m_connected, 2);
}

TEST(SocketThread, ConnectToAClosedPortFailsAndLeavesStateClosed) {
    TestClient client(vxtest::closedLoopbackPort());
    auto begin = std::chrono::steady_clock::now();
    // start() makes the first attempt itself and returns its result. When that fails no reconnect
    // cycle is left running, unlike a connection lost later.
    EXPECT_FALSE(client.start());
    EXPECT_LT(std::chrono::steady_clock::now() - begin, kWaitBound);
    EXPECT_EQ(client.getState(), SocketThread::StateClosed);
    EXPECT_FALSE(client.isRunning());

    // The next attempt can start at once and succeeds against a live server.
    vxtest::LoopbackServer server;
    client.setPort(server.port());
    EXPECT_TRUE(client.start());
    EXPECT_TRUE(server.waitAccepted(1));
}

TEST(SocketThread, ConnectWithoutAddressIsRefused) {
    struct Plain : ClientBuffers, SocketThread {
        Plain() : SocketThread(sendBuf, recvBuf) {}
    } plain;
    vxtest::AssertCounter asserts;
    EXPECT_FALSE(plain.connectSync(nullptr, 0, 100ms));
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(plain.getState(), SocketThread::StateClosed);
}

TEST(SocketThread, HandshakeRunsBeforeTheConnectionCountsAsUp) {
    vxtest::LoopbackServer server;
    struct Plain : ClientBuffers, SocketThread {
        Plain() : SocketThread(sendBuf, recvBuf) {}
        // Without the reconnect class the owner ends the connection by hand: close first, so that
        // the receive thread can finish, then wait for it before the object goes.
        ~Plain() override {
            close();
            waitRecvThread();
        }
    };
    sockaddr_in a = server.address();
    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        Plain plain;
        int stateDuring = -1;
        // The callback gets the connected descriptor while the state is still Connecting, and its
        // result decides between Connected and Closed. The initial -1 in stateDuring would show
        // that it never ran.
        bool ok = plain.connectSync(reinterpret_cast<sockaddr*>(&a), sizeof(a), 1000ms, [&](int fd) {
            stateDuring = plain.getState();
            return fd >= 0 && accept;
        });
        EXPECT_EQ(ok, accept);
        EXPECT_EQ(stateDuring, SocketThread::StateConnecting);
        EXPECT_EQ(plain.getState(), accept ? SocketThread::StateConnected : SocketThread::StateClosed);
    }
}

TEST(SocketThread, ConnectThatGetsNoAnswerEndsAtTheTimeOut) {
    // A listener whose accept queue is full leaves further connects unanswered.
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t len = sizeof(a);
    // Binding to port 0 lets the system choose a port; it is read back here so that the connects
    // below can reach it.
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    std::vector<int> fillers;
    // Nothing accepts from this listener, so these connections fill its queue. They are
    // non-blocking, so those left unanswered do not hold up the loop, and they stay open until the
    // timed connect is over.
    for (int i = 0; i < 8; ++i) {
        int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        (void)::connect(f, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        fillers.push_back(f);
    }
    struct Plain : ClientBuffers, SocketThread {
        Plain() : SocketThread(sendBuf, recvBuf) {}
        ~Plain() override {
            close();
            waitRecvThread();
        }
    } plain;
    EXPECT_FALSE(plain.connectSync(reinterpret_cast<sockaddr*>(&a), sizeof(a), 200ms));
    EXPECT_EQ(plain.getState(), SocketThread::StateClosed);
    EXPECT_FALSE(plain.isSocketValid());
    for (int f : fillers) ::close(f);
    ::close(listener);
}
