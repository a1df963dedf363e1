// The socket helpers every connection and proxy handshake shares: reads and
// writes that end at the deadline or the peer's close, a read up to a
// terminator that leaves the tunnelled bytes queued, and the bounded connect.

#include "VXUtility/OS/SocketIO.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// A connected pair of stream sockets, closed at the end of the test.
struct Pair {
    int ours = -1;
    int peer = -1;
    Pair() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
            ours = fds[0];
            peer = fds[1];
        }
    }
    ~Pair() {
        if (ours >= 0) ::close(ours);
        closePeer();
    }
    void closePeer() {
        if (peer >= 0) ::close(peer);
        peer = -1;
    }
    void send(const std::string& s) const { ASSERT_EQ(::send(peer, s.data(), s.size(), 0), ssize_t(s.size())); }
};

vxnet::Deadline soon() { return vxnet::deadlineAfter(200ms); }

// The peer's side: sends each piece a moment apart, then closes when asked.
std::thread sendPieces(Pair& p, const std::vector<std::string>& pieces, bool closeAfter) {
    return std::thread([&p, pieces, closeAfter] {
        for (const std::string& piece : pieces) {
            p.send(piece);
            std::this_thread::sleep_for(5ms);
        }
        if (closeAfter) p.closePeer();
    });
}

}  // namespace

// A reply that arrives in pieces is read whole; one the peer ends early or
// never finishes fails instead of blocking the thread.
TEST(SocketIO, RecvExactTakesEveryByteOrFails) {
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        bool closeAfter;
        bool ok;
    };
    const Case cases[] = {
        {"in two pieces", {"abc", "def"}, false, true},
        {"closed one byte short", {"abc", "de"}, true, false},
        {"silent one byte short", {"abcde"}, false, false},
        {"closed at once", {}, true, false},
    };
    for (const Case& c : cases) {
        Pair p;
        ASSERT_GE(p.ours, 0);
        std::thread writer = sendPieces(p, c.pieces, c.closeAfter);
        char got[6] = {};
        EXPECT_EQ(vxnet::recvExact(p.ours, got, sizeof got, soon()), c.ok) << c.what;
        writer.join();
        if (c.ok) {
            EXPECT_EQ(std::string(got, sizeof got), "abcdef") << c.what;
        }
    }
}

// A proxy's answer ends at its terminator; the bytes after it belong to the
// tunnelled connection and stay queued, also when the terminator is split
// across two sends. The size limit holds at its edge.
TEST(SocketIO, RecvUntilStopsAtTheTerminatorWithinItsLimit) {
    const std::string head = "HTTP/1.1 200 OK\r\n\r\n";
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        size_t maxSize;
        bool ok;
    };
    const Case cases[] = {
        {"one send", {head + "TUNNEL"}, 64, true},
        {"terminator split", {"HTTP/1.1 200 OK\r\n", "\r\nTUNNEL"}, 64, true},
        {"limit exactly the answer", {head + "TUNNEL"}, head.size(), true},
        {"limit one short", {head + "TUNNEL"}, head.size() - 1, false},
        {"no terminator", {"HTTP/1.1 200 OK\r\n"}, 64, false},
    };
    for (const Case& c : cases) {
        Pair p;
        ASSERT_GE(p.ours, 0);
        std::thread writer = sendPieces(p, c.pieces, false);
        std::string out(c.maxSize, '\0');
        size_t got = 0;
        EXPECT_EQ(vxnet::recvUntil(p.ours, out.data(), c.maxSize, "\r\n\r\n", got, soon()), c.ok) << c.what;
        writer.join();
        if (!c.ok) continue;
        EXPECT_EQ(out.substr(0, got), head) << c.what;
        char rest[6];
        ASSERT_TRUE(vxnet::recvExact(p.ours, rest, sizeof rest, soon())) << c.what;
        EXPECT_EQ(std::string(rest, sizeof rest), "TUNNEL") << c.what;
    }
}

// More than a socket buffer holds goes out in pieces as the reader drains
// it; a closed peer fails the send without killing the process (SIGPIPE).
TEST(SocketIO, SendAllDeliversEverythingOrFails) {
    Pair p;
    ASSERT_GE(p.ours, 0);
    const std::string big(4u << 20, 'x');
    std::string received;
    std::thread reader([&] {
        char buf[65536];
        while (received.size() < big.size()) {
            const ssize_t n = ::recv(p.peer, buf, sizeof buf, 0);
            if (n <= 0) break;
            received.append(buf, size_t(n));
        }
    });
    EXPECT_TRUE(vxnet::sendAll(p.ours, big.data(), big.size(), vxnet::deadlineAfter(10s)));
    reader.join();
    EXPECT_EQ(received.size(), big.size());

    p.closePeer();
    EXPECT_FALSE(vxnet::sendAll(p.ours, big.data(), big.size(), soon()));
}

// The bounded connect reaches a listening port and fails on a closed one.
TEST(SocketIO, ConnectWithinReachesAListenerAndNotAClosedPort) {
    std::optional<vxnet::LoopbackListener> open = vxnet::listenLoopback(0, 4);
    ASSERT_TRUE(open);
    std::optional<vxnet::LoopbackListener> closed = vxnet::listenLoopback(0, 4);
    ASSERT_TRUE(closed);
    ::close(closed->fd);
    for (const auto& [port, ok] : {std::pair{open->port, true}, std::pair{closed->port, false}}) {
        ResolvedAddr addr;
        ASSERT_TRUE(vxnet::parseNumeric("127.0.0.1", port, addr));
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(vxnet::connectWithin(fd, addr.get(), addr.len, 1000ms), ok) << port;
        ::close(fd);
    }
    ::close(open->fd);
}
