// The loopback HTTP client's reading of answers: where an answer ends (its
// length, or the peer's close), what is refused, and a whole exchange with a
// peer that answers in pieces and then closes.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "VXUtility/OS/LoopbackHttp.h"
#include "VXUtility/OS/SocketIO.h"

namespace {

using vxnet::HttpAnswerParse;

TEST(LoopbackHttp, AnswerEndsAtItsLengthOrAtTheClose) {
    const struct {
        const char* name;
        std::string bytes;
        // Tells the parser that no more bytes will come. The same 404 bytes without a length are
        // Incomplete while this is false and Complete once it is true.
        bool closed;
        HttpAnswerParse state;
        // Rows that don't expect Complete leave out status and body, which then become 0 and an
        // empty string and are not compared.
        int status;
        std::string body;
    } cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 3\r\n\r\nabcEXTRA", false,
         HttpAnswerParse::Complete, 200, "abc"},
        {"length not yet there", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab", false, HttpAnswerParse::Incomplete},
        {"closed short of its length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab", true, HttpAnswerParse::Bad},
        {"no length, open", "HTTP/1.0 404 Not Found\r\n\r\nno page", false, HttpAnswerParse::Incomplete},
        {"no length, closed", "HTTP/1.0 404 Not Found\r\n\r\nno page", true, HttpAnswerParse::Complete, 404,
         "no page"},
        {"head not ended", "HTTP/1.1 200 OK\r\nContent-Le", false, HttpAnswerParse::Incomplete},
        {"head cut by the close", "HTTP/1.1 200 OK\r\n", true, HttpAnswerParse::Bad},
        {"no status line", "hello\r\n\r\n", true, HttpAnswerParse::Bad},
        {"status not digits", "HTTP/1.1 2x0 OK\r\n\r\n", true, HttpAnswerParse::Bad},
        {"length not a number", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", true, HttpAnswerParse::Bad},
        {"length over the limit", "HTTP/1.1 200 OK\r\nContent-Length: 999999999\r\n\r\n", false, HttpAnswerParse::Bad},
        {"chunked", "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", true,
         HttpAnswerParse::Bad},
        {"head over the limit", "HTTP/1.1 200 OK\r\nX: " + std::string(vxnet::kMaxAnswerHead, 'x'), false,
         HttpAnswerParse::Bad},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vxnet::HttpAnswer a;
        EXPECT_EQ(vxnet::parseHttpAnswer(c.bytes, c.closed, &a), c.state);
        // Only a Complete answer has its fields checked. In the first row the length is 3, so
        // "abcEXTRA" must give the body "abc" and the bytes past the length stay out of it.
        if (c.state != HttpAnswerParse::Complete) continue;
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(a.body, c.body);
    }
}

// A peer that reads the whole request, answers in two pieces without a
// length and closes: the body is all it sent; a port nobody listens on is an
// error, not an answer.
TEST(LoopbackHttp, PostReadsTheAnswerUntilThePeerCloses) {
    // Port 0 lets the system pick a free port, which is read back from listener->port. Listening
    // starts before the thread and the client, so a connection made before accept runs can wait in
    // the queue.
    const auto listener = vxnet::listenLoopback(0, 1);
    ASSERT_TRUE(listener);
    std::string received;
    // The peer needs its own thread because postLoopback returns only once the exchange is over.
    // It writes to received by reference, so the test must not read that string before the join.
    std::thread peer([&] {
        const int fd = ::accept(listener->fd, nullptr, nullptr);
        char buf[4096];
        const auto deadline = vxnet::deadlineAfter(std::chrono::seconds(10));
        // The end of the request is recognised by its body, as the client may keep the connection
        // open while it waits for the answer. A recv of 0 or less, meaning a close or an error,
        // also ends the loop.
        while (received.find("{\"a\":1}") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            received.append(buf, static_cast<size_t>(n));
        }
        // The split falls inside the body, so the client has to join "<p>" from the first piece
        // with the rest from the second.
        const std::string one = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<p>", two = "报告</p>";
        vxnet::sendAll(fd, one.data(), one.size(), deadline);
        vxnet::sendAll(fd, two.data(), two.size(), deadline);
        ::close(fd);
    });
    const vxnet::HttpPostResult r = vxnet::postLoopback(listener->port, "/api/x", "application/x-www-form-urlencoded",
                                                        "{\"a\":1}", std::chrono::seconds(10));
    // The join comes before any ASSERT: a fatal assertion returns from the test, and destroying a
    // thread that is still joinable would terminate the program.
    peer.join();
    ::close(listener->fd);
    ASSERT_TRUE(r.answer) << r.error;
    EXPECT_EQ(r.answer->status, 200);
    EXPECT_EQ(r.answer->contentType, "text/html");
    EXPECT_EQ(r.answer->body, "<p>报告</p>");
    // With position 0, rfind can match only at the very start, so this checks that the request
    // begins with this line.
    EXPECT_EQ(received.rfind("POST /api/x HTTP/1.1\r\n", 0), 0u) << received;
    EXPECT_NE(received.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    // The body {"a":1} is 7 bytes long. The leading line break in the search text ties the match
    // to the start of a header line.
    EXPECT_NE(received.find("\r\nContent-Length: 7\r\n"), std::string::npos);

    const uint16_t closedPort = listener->port;  // closed above: nobody listens there now
    const vxnet::HttpPostResult none =
        vxnet::postLoopback(closedPort, "/", "text/plain", "", std::chrono::milliseconds(500));
    EXPECT_FALSE(none.answer);
    EXPECT_FALSE(none.error.empty());
}

}  // namespace
