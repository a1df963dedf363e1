/*
 * Gives blocking sockets operations that wait no longer than a deadline. The transfers share one
 * pattern: waitReady polls for the time left, then a single non-blocking call moves what it can,
 * and the loop repeats until the count is reached. The flag on each call leaves the socket's own
 * mode alone; only connectStart switches that mode, and it switches it back. Connecting is split
 * in two, so connectStart may be followed by connectWait later, while connectWithin does both at
 * once. Resolving and parsing fill the same address type that connecting takes.
 */
#include "VXUtility/OS/SocketIO.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include "Include/VXLog.h"
#include "VXUtility/OS/NetResolve.h"

namespace vxnet {
namespace {

// Milliseconds left until the deadline for poll; 0 when it has passed.
int msLeft(Deadline deadline) {
    // The cast rounds down, so a remainder under one millisecond counts as 0 and poll looks once
    // without waiting.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    // poll takes an int, so a longer wait is capped at the largest one.
    if (left.count() > 0x7fffffff) return 0x7fffffff;
    return static_cast<int>(left.count());
}

// Waits until fd is ready for `events` (or cancelFd readable). True when ready.
bool waitReady(int fd, short events, Deadline deadline, int cancelFd = -1) {
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {cancelFd, POLLIN, 0}};
        // The time left is worked out anew on each pass, so repeated signals cannot stretch the
        // wait beyond the deadline.
        const int n = poll(fds, cancelFd >= 0 ? 2 : 1, msLeft(deadline));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;  // deadline
        // Cancelling is tested first and wins when both descriptors are ready at once.
        if (cancelFd >= 0 && fds[1].revents) return false;
        // Errors and hang-ups count as ready: the next call reports them.
        return fds[0].revents != 0;
    }
}

}  // namespace

bool resolveTcp(const char* host, uint16_t port, ResolvedAddr& out) {
    // Clearing the output first means that a failure leaves len at 0, which empty() reports.
    out = {};
    if (!host || !*host) {
        VX_ASSERT_FAIL();
        return false;
    }
    std::string error;
    const std::vector<NetResolved> found = resolveTcpAddrs(host, port, &error);
    if (found.empty()) {
        VX_ASSERT_FAIL();
        if (!error.empty()) VXLOG_ERR("getaddrinfo({}) failed: {}", host, error);
        return false;
    }
    // Only the NetResolved part is assigned, as ResolvedAddr adds no data of its own.
    static_cast<NetResolved&>(out) = found.front();
    return true;
}

bool parseNumeric(const char* host, uint16_t port, ResolvedAddr& out) {
    out = {};
    if (!host || !*host) return false;
    sockaddr_in a4{};
    // inet_pton gives 1 only for a valid literal of the family asked for, so text that is not IPv4
    // goes on to the IPv6 attempt.
    if (inet_pton(AF_INET, host, &a4.sin_addr) == 1) {
        a4.sin_family = AF_INET;
        a4.sin_port = htons(port);
        std::memcpy(&out.addr, &a4, sizeof a4);
        out.len = sizeof a4;
        return true;
    }
    sockaddr_in6 a6{};
    if (inet_pton(AF_INET6, host, &a6.sin6_addr) == 1) {
        a6.sin6_family = AF_INET6;
        a6.sin6_port = htons(port);
        std::memcpy(&out.addr, &a6, sizeof a6);
        out.len = sizeof a6;
        return true;
    }
    return false;
}

bool connectStart(int fd, const sockaddr* addr, socklen_t len, int* error) {
    if (error) *error = 0;
    if (fd < 0 || !addr || len == 0) {
        if (error) *error = EINVAL;
        return false;
    }
    // The flags are kept so that the socket gets back exactly the mode it came with.
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        if (error) *error = errno;
        return false;
    }
    const int rc = connect(fd, addr, len);
    // errno must be saved here, because the fcntl below can overwrite it.
    const int err = rc == 0 ? 0 : errno;
    if (fcntl(fd, F_SETFL, flags) < 0) {
        if (error) *error = errno;
        return false;
    }
    // EINPROGRESS and EINTR both mean that the connect continues in the kernel, and connectWait
    // learns how it ended.
    if (rc == 0 || err == EINPROGRESS || err == EINTR) return true;
    if (error) *error = err;
    return false;
}

bool connectWait(int fd, std::chrono::milliseconds timeout, int cancelFd) {
    if (!waitReady(fd, POLLOUT, deadlineAfter(timeout), cancelFd)) return false;
    int err = 0;
    socklen_t errLen = sizeof err;
    // A socket becomes writable when its connect fails as well, so being ready proves nothing;
    // SO_ERROR holds the outcome, and 0 means connected.
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &errLen) == 0 && err == 0;
}

bool connectWithin(int fd, const sockaddr* addr, socklen_t len, std::chrono::milliseconds timeout,
                   int cancelFd) {
    return connectStart(fd, addr, len) && connectWait(fd, timeout, cancelFd);
}

bool sendAll(int fd, const void* data, size_t size, Deadline deadline) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        if (!waitReady(fd, POLLOUT, deadline)) return false;
        // MSG_DONTWAIT matters even after a successful poll: on a blocking socket a large send
        // could otherwise wait for buffer space past the deadline. MSG_NOSIGNAL turns a closed
        // peer into an error return instead of SIGPIPE.
        const ssize_t n = send(fd, p, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool recvExact(int fd, void* data, size_t size, Deadline deadline) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        if (!waitReady(fd, POLLIN, deadline)) return false;
        const ssize_t n = recv(fd, p, size, MSG_DONTWAIT);
        if (n == 0) return false;  // closed before the reply was complete
        if (n < 0) {
            // Readiness can be gone by the time of the call; waiting again is still bounded by the
            // same deadline.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool recvUntil(int fd, char* out, size_t maxSize, std::string_view terminator, size_t& got,
               Deadline deadline) {
    got = 0;
    // An empty terminator would match at once, and a buffer smaller than the terminator could not
    // hold it.
    if (terminator.empty() || maxSize < terminator.size()) return false;
    while (got < maxSize) {
        if (!waitReady(fd, POLLIN, deadline)) return false;
        // Look before taking, so that bytes after the terminator stay queued.
        const ssize_t n = recv(fd, out + got, maxSize - got, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return false;
        }
        const size_t have = got + static_cast<size_t>(n);
        // The terminator may straddle two reads, so the search steps back by its length less one.
        // With 10 bytes taken and a 4-byte terminator it starts at 7.
        const size_t from = got >= terminator.size() - 1 ? got - (terminator.size() - 1) : 0;
        const std::string_view seen(out, have);
        const size_t at = seen.find(terminator, from);
        // If that terminator is found at 7, then 7 + 4 - 10 = 1 byte is still to be taken; without
        // a match all the bytes looked at are taken.
        const size_t take = at == std::string_view::npos ? static_cast<size_t>(n)
                                                         : at + terminator.size() - got;
        // Consume exactly what was looked at (it is still queued in full).
        if (!recvExact(fd, out + got, take, deadline)) return false;
        // Counted only after the bytes were really taken, so `got` is also the offset for the next
        // look.
        got += take;
        if (at != std::string_view::npos) return true;
    }
    return false;
}

std::optional<LoopbackListener> listenLoopback(uint16_t port, int backlog) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname reads this as the room available and writes the bound address over `sa`; for
    // port 0 that is where the chosen port comes from.
    socklen_t len = sizeof sa;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    // The caller owns the descriptor from here on and has to close it.
    return LoopbackListener{fd, ntohs(sa.sin_port)};
}

}  // namespace vxnet
