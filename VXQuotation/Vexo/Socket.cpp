#include "VXQuotation/Vexo/Socket.h"

#include <cerrno>
#include <cstring>

#include <netinet/in.h>
#include <unistd.h>

#include "Include/VXLog.h"
#include "VXUtility/OS/SocketIO.h"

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
    int err = 0;
    if (vxnet::connectStart(fd, addr, len, &err)) {
        m_socket.store(fd);
        return true;
    }
    // A refused or unreachable address is an outcome of the network, not of
    // this program: an error record, no assertion.
    VXLOG_ERR("connect failed: {}", std::strerror(err));
    ::close(fd);
    return false;
}
