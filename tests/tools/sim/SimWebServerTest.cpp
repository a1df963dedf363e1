// The simulated web server: how much of a request it reads before answering,
// what it refuses, and which page a path gets (a set page, a file of the
// pages folder, never a file outside it).

#include "tools/sim/web/SimWebServer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "VXUtility/OS/SocketIO.h"
#include "support/TestSupport.h"

namespace {

using vxsim::HttpParse;
using vxsim::parseHttpRequest;
using vxsim::SimHttpRequest;

TEST(SimWebServerTest, RequestsAreReadWholeAndBadOnesRefused) {
    // Five bytes longer than kMaxHead and without a blank line: it must be Bad, since Incomplete
    // would keep a server reading a head that never ends.
    const std::string longHead = "GET /" + std::string(vxsim::kMaxHead, 'a');
    // The two length cases carry no body, so the header alone decides: 1048576 is accepted and
    // waits for its bytes, while 1048577 is refused at once.
    const struct {
        const char* what;
        std::string bytes;
        HttpParse expected;
    } cases[] = {
        {"a GET", "GET /agreement.html?x=1 HTTP/1.1\r\nHost: h\r\n\r\n", HttpParse::Complete},
        {"head not ended", "GET / HTTP/1.1\r\nHost: h\r\n", HttpParse::Incomplete},
        {"body still coming", "POST /p HTTP/1.1\r\nContent-Length: 5\r\n\r\nab", HttpParse::Incomplete},
        {"body complete", "POST /p HTTP/1.1\r\ncontent-length:  5 \r\nContent-Type: t/x\r\n\r\nabcde", HttpParse::Complete},
        {"length no number", "POST /p HTTP/1.1\r\nContent-Length: -5\r\n\r\n", HttpParse::Bad},
        {"length at the limit", "POST /p HTTP/1.1\r\nContent-Length: 1048576\r\n\r\n", HttpParse::Incomplete},
        {"length over the limit", "POST /p HTTP/1.1\r\nContent-Length: 1048577\r\n\r\n", HttpParse::Bad},
        {"head over the limit, unended", longHead, HttpParse::Bad},
        {"no path", "GET\r\n\r\n", HttpParse::Bad},
        {"path not absolute", "GET http://x/ HTTP/1.1\r\n\r\n", HttpParse::Bad},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimHttpRequest r;
        EXPECT_EQ(parseHttpRequest(c.bytes, &r), c.expected);
    }
    SimHttpRequest r;
    // The lower-case header name and the spaces around 5 must not matter; five bytes are taken and
    // XYZ is left over.
    ASSERT_EQ(parseHttpRequest("POST /p HTTP/1.1\r\ncontent-length:  5 \r\nContent-Type: t/x\r\n\r\nabcdeXYZ", &r),
              HttpParse::Complete);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/p");
    EXPECT_EQ(r.contentType, "t/x");
    EXPECT_EQ(r.body, "abcde") << "what follows the body is not part of it";
}

// One request over loopback; the status line of the answer and its body.
std::pair<std::string, std::string> get(uint16_t port, const std::string& path) {
    ResolvedAddr addr;
    if (!vxnet::parseNumeric("127.0.0.1", port, addr)) return {};
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    std::string in;
    // When the connection fails, nothing is read and two empty strings come back, so the caller's
    // comparison of the status fails.
    if (vxnet::connectWithin(fd, addr.get(), addr.len, std::chrono::seconds(5))) {
        const std::string out = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        vxnet::sendAll(fd, out.data(), out.size(), vxnet::deadlineAfter(std::chrono::seconds(5)));
        char buf[4096];
        // No length header is consulted: the loop ends when recv returns 0 or an error, so a whole
        // answer depends on the server closing the connection after it.
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) in.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    const size_t head = in.find("\r\n\r\n");
    // Without a blank line, whatever arrived is returned as the status, so a failed comparison
    // prints it.
    if (head == std::string::npos) return {in, ""};
    return {in.substr(0, in.find("\r\n")), in.substr(head + 4)};
}

TEST(SimWebServerTest, PathsGetTheirPagesAndNothingOutsideTheFolder) {
    vxtest::TempDir dir;
    const std::filesystem::path pages = dir.path() / "pages";
    std::filesystem::create_directories(pages);
    std::ofstream(pages / "agreement.html") << "<p>agreement</p>";
    // A real file next to the pages folder, so the 404 for /../secret.txt shows a refusal and not
    // just a missing file; get() sends the dots unchanged.
    std::ofstream(dir.path() / "secret.txt") << "outside";
    vxsim::SimWebServer server(pages.string());
    server.setPage("/set", {"text/plain", "set page", {}});
    ASSERT_TRUE(server.start());
    const struct {
        const char* path;
        std::string status, body;
    } cases[] = {
        {"/set", "HTTP/1.1 200 OK", "set page"},
        {"/agreement.html?v=2", "HTTP/1.1 200 OK", "<p>agreement</p>"},
        {"/../secret.txt", "HTTP/1.1 404 Not Found", ""},
        {"/missing.html", "HTTP/1.1 404 Not Found", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto [status, body] = get(server.port(), c.path);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(body, c.body);
    }
    // The request carried ?v=2, yet it is looked up by its path without the query.
    EXPECT_TRUE(server.waitFor("/agreement.html", std::chrono::seconds(5)));
    // One request for each case, the two 404s included; the count must be taken before the next
    // get() adds a fifth.
    EXPECT_EQ(server.requests().size(), 4u);
    server.setDefaultPage({"text/plain", "default", {}});
    // The same path gave a 404 with an empty body before the default page was set.
    EXPECT_EQ(get(server.port(), "/missing.html").second, "default");
}

}  // namespace
