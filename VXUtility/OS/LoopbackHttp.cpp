#include "VXUtility/OS/LoopbackHttp.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "VXUtility/OS/SocketIO.h"

namespace vxnet {
namespace {

bool sameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values other than EOF, so bytes above 127 must
               // go through unsigned char.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The length cap lets callers convert the text afterwards without an out-of-range exception from
// stoi or stoul.
bool digits(std::string_view s, size_t maxLen) {
    return !s.empty() && s.size() <= maxLen && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

HttpAnswerParse parseHttpAnswer(std::string_view bytes, bool closed, HttpAnswer* out) {
    const size_t headEnd = bytes.find("\r\n\r\n");
    if (headEnd == std::string_view::npos) {
        // Without the blank line the head may still be arriving, unless it is already over the
        // limit or the peer can send no more.
        if (bytes.size() > kMaxAnswerHead || closed) return HttpAnswerParse::Bad;
        return HttpAnswerParse::Incomplete;
    }
    if (headEnd > kMaxAnswerHead) return HttpAnswerParse::Bad;
    const std::string_view head = bytes.substr(0, headEnd);
    // An answer with no headers has no line break inside its head; find then gives npos, and min
    // turns that into the end of the head.
    const size_t lineEnd = std::min(head.find("\r\n"), head.size());
    // In "HTTP/1.1 200 OK" byte 8 is a space, bytes 9 to 11 are the status and byte 12 is a space
    // again; "HTTP/1.1 200" with no reason passes too.
    const std::string_view line = head.substr(0, lineEnd);
    // "HTTP/1.x NNN reason"
    if (line.size() < 12 || line.substr(0, 7) != "HTTP/1." || line[8] != ' ' || !digits(line.substr(9, 3), 3) ||
        (line.size() > 12 && line[12] != ' '))
        return HttpAnswerParse::Bad;
    HttpAnswer a;
    a.status = std::stoi(std::string(line.substr(9, 3)));
    std::optional<size_t> length;
    for (size_t at = lineEnd; at < head.size();) {
        // Here `at` stands on the line break that ended the previous line, so two bytes are
        // skipped to reach the next header.
        at += 2;
        const size_t end = std::min(head.find("\r\n", at), head.size());
        const std::string_view header = head.substr(at, end - at);
        at = end;
        const size_t colon = header.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = trim(header.substr(0, colon)), value = trim(header.substr(colon + 1));
        if (sameNoCase(name, "content-type")) {
            a.contentType = std::string(value);
        } else if (sameNoCase(name, "content-length")) {
            // Nine digits give at most 999999999, which stoul can hold; the size limit is checked
            // on the number afterwards.
            if (!digits(value, 9)) return HttpAnswerParse::Bad;
            length = std::stoul(std::string(value));
            if (*length > kMaxAnswerBody) return HttpAnswerParse::Bad;
        } else if (sameNoCase(name, "transfer-encoding") && !sameNoCase(value, "identity")) {
            return HttpAnswerParse::Bad;
        }
    }
    const std::string_view rest = bytes.substr(headEnd + 4);
    // With an announced length the answer can be complete while the connection is still open, and
    // bytes beyond that length are dropped. Without one only the peer's close marks the end, so
    // even a body that looks whole stays Incomplete until then.
    if (length) {
        if (rest.size() < *length) return closed ? HttpAnswerParse::Bad : HttpAnswerParse::Incomplete;
        a.body = std::string(rest.substr(0, *length));
    } else {
        if (rest.size() > kMaxAnswerBody) return HttpAnswerParse::Bad;
        if (!closed) return HttpAnswerParse::Incomplete;
        a.body = std::string(rest);
    }
    // The caller's object is written only for a complete answer; the other results leave it as it
    // was.
    if (out) *out = std::move(a);
    return HttpAnswerParse::Complete;
}

HttpPostResult postLoopback(uint16_t port, const std::string& path, const std::string& contentType,
                            const std::string& body, std::chrono::milliseconds timeout) {
    HttpPostResult result;
    // Taken before the connect, so time spent connecting is no longer available for sending and
    // receiving.
    const Deadline deadline = deadlineAfter(timeout);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        result.error = std::string("socket: ") + std::strerror(errno);
        return result;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!connectWithin(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr, timeout)) {
        ::close(fd);
        result.error = "no connection to 127.0.0.1:" + std::to_string(port);
        return result;
    }
    // "Connection: close" asks the peer to close after its answer, which is what ends a body sent
    // without a length.
    const std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nContent-Type: " + contentType + "\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    if (!sendAll(fd, request.data(), request.size(), deadline)) {
        ::close(fd);
        result.error = "the request was not sent";
        return result;
    }
    std::string in;
    char buf[8192];
    HttpAnswer answer;
    HttpAnswerParse state = HttpAnswerParse::Incomplete;
    while (state == HttpAnswerParse::Incomplete) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        // Once no time is left poll is skipped, because a negative timeout would make it wait
        // without limit; the 0 is then handled as a time-out.
        const int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            result.error = "no complete answer in time";
            break;
        }
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result.error = std::string("recv: ") + std::strerror(errno);
            break;
        }
        if (n > 0) in.append(buf, static_cast<size_t>(n));
        // A receive of 0 bytes means the peer has closed. With `closed` true the parser returns
        // Complete or Bad but not Incomplete, so the loop ends here.
        state = parseHttpAnswer(in, n == 0, &answer);
    }
    ::close(fd);
    // After a time-out or a receive error the state is still Incomplete and the error text set in
    // the loop stands.
    if (state == HttpAnswerParse::Complete) result.answer = std::move(answer);
    else if (state == HttpAnswerParse::Bad) result.error = "a malformed answer";
    return result;
}

}  // namespace vxnet
