#include "VXQuotation/Vexo/Socket.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

#include "Include/VXLog.h"

namespace {
bool setNonBlocking(int fd, bool on) {
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0) return false;
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags) == 0;
}
}  // namespace

Socket::~Socket() { closeSocketHandle(); }

void Socket::closeSocketHandle() {
    int fd = m_socket.exchange(kInvalidSocket);
    if (fd != kInvalidSocket) ::close(fd);
}

bool Socket::connectNonBlock(const sockaddr* addr, socklen_t len) {
    if (!addr) {
        VX_ASSERT_FAIL();
        return false;
    }
    if (isSocketValid()) {
        // Connecting again would lose the open handle.
        VX_ASSERT_FAIL();
        return false;
    }
    int fd = ::socket(addr->sa_family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        VX_ASSERT_FAIL();
        return false;
    }
    int size = kSocketBufferSize;
    if (setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size)) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size)) != 0) {
        VX_ASSERT_FAIL();
        ::close(fd);
        return false;
    }
    if (!setNonBlocking(fd, true)) {
        VX_ASSERT_FAIL();
        ::close(fd);
        return false;
    }
    int rc = ::connect(fd, addr, len);
    int err = rc == 0 ? 0 : errno;
    if (!setNonBlocking(fd, false)) VX_ASSERT_FAIL();
    if (rc == 0 || err == EINPROGRESS) {
        m_socket.store(fd);
        return true;
    }
    // A refused or unreachable address is an outcome of the network, not of
    // this program: an error record, no assertion.
    VXLOG_ERR("connect failed: {}", std::strerror(err));
    ::close(fd);
    return false;
}
