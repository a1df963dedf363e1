#include "Halvane/Pipe/SocketPipe.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "VXUtility/Json/ReplaceFile.h"

namespace {

// Blocking receive of exactly size bytes; false on error or a closed peer.
bool recvAll(int fd, uint8_t* out, size_t size) {
    while (size > 0) {
        const ssize_t n = ::recv(fd, out, size, MSG_WAITALL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool sendAllBytes(int fd, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

sockaddr_in loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace

// ---------------------------------------------------------------------------
// Client

SocketPipe::Client::~Client() {
    if (m_thread.joinable()) {
        VX_ASSERT_FAIL();
        m_thread.detach();
    }
    if (m_socket >= 0) ::close(m_socket);
}

bool SocketPipe::Client::send(const uint8_t* bytes, size_t size) {
    std::lock_guard lk(m_lock);
    return m_socket >= 0 && sendAllBytes(m_socket, bytes, size);
}

void SocketPipe::Client::startThread(std::shared_ptr<Client> self) {
    std::lock_guard lk(m_lock);
    m_thread = std::thread([this, self = std::move(self)]() mutable { threadRecv(std::move(self)); });
}

void SocketPipe::Client::threadRecv(std::shared_ptr<Client> self) {
    int fd;
    {
        std::lock_guard lk(m_lock);
        fd = m_socket;
    }
    uint8_t head[2];
    uint8_t payload[256];
    bool failed = false;
    while (fd >= 0) {
        if (!recvAll(fd, head, 2)) {
            VXLOG_INFO("[Pipe] client recv head failed");
            failed = true;
            break;
        }
        if (head[1] > 0 && !recvAll(fd, payload, head[1])) {
            VXLOG_INFO("[Pipe] client recv data failed");
            failed = true;
            break;
        }
        onReceived(head, payload);
    }
    SocketPipe& owner = m_owner;
    if (failed) owner.onClientClosed(self);
    if (owner.isStarted()) {
        // The close joins this thread, so it runs on the event worker.
        owner.post([client = self] { client->close(); });
    } else if (failed) {
        // Stopping: the stop closes the clients it still holds; one that has
        // already left the set ends on its own (the event worker may be gone).
        std::lock_guard lk(m_lock);
        if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id()) m_thread.detach();
    }
    self.reset();
    owner.clientThreadEnded();
}

void SocketPipe::Client::close() {
    // The stop and the event worker may both close a client: the first takes
    // the handle and the thread, the second finds nothing left to do.
    int fd;
    std::thread thread;
    {
        std::lock_guard lk(m_lock);
        fd = m_socket;
        m_socket = -1;
        // Wakes the receive thread; the handle stays open until it has ended,
        // so its number cannot be reused under it.
        if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) thread = std::move(m_thread);
    }
    if (thread.joinable()) thread.join();
    if (fd >= 0) ::close(fd);
}

// ---------------------------------------------------------------------------
// SocketPipe

SocketPipe::SocketPipe(INotify* notify, PostFn post) : m_notify(notify), m_post(std::move(post)) {}

SocketPipe::~SocketPipe() {
    if (m_started) VX_ASSERT_FAIL();
    m_retry.stop();
    waitClientThreads();
}

void SocketPipe::clientThreadEnded() {
    // Notified under the mutex: the waiter cannot return (and destroy the
    // pipe) before this thread has let go of it.
    std::lock_guard lk(m_clientsMutex);
    --m_clientThreads;
    m_clientsEnded.notify_all();
}

void SocketPipe::waitClientThreads() {
    std::unique_lock lk(m_clientsMutex);
    m_clientsEnded.wait(lk, [&] { return m_clientThreads == 0; });
}

bool SocketPipe::start(const std::wstring& lockFolder, const std::string& portFile) {
    if (m_started.exchange(true)) {
        VX_ASSERT_FAIL();
        return false;
    }
    m_portFile = portFile;
    m_lock.setPath(lockFolder);
    return starting();
}

bool SocketPipe::starting() {
    if (!m_started || m_state != Idle) {
        VX_ASSERT_FAIL();
        return false;
    }
    if (mayBecomeMaster() && startMaster()) return true;
    if (startSlave()) return true;
    const auto pause = static_cast<uint32_t>(TimingProfile::getInstance().pipeRetryPause.count());
    m_retry.start(pause, 0, [this] { restart(); });
    return false;
}

bool SocketPipe::startMaster() {
    if (!m_lock.hasHandle()) {
        VX_ASSERT_FAIL();
        return false;
    }
    if (!m_lock.trylock()) return false;
    std::lock_guard lk(m_stateMutex);
    bool ok = false;
    // Anything short of the master role gives the lock and the socket back.
    struct Guard {
        SocketPipe& pipe;
        bool& ok;
        ~Guard() {
            if (ok) return;
            pipe.m_lock.unlock();
            if (pipe.m_listenSocket >= 0) ::close(pipe.m_listenSocket);
            pipe.m_listenSocket = -1;
        }
    } guard{*this, ok};
    if (m_state != Idle) {
        VX_ASSERT_FAIL();
        return false;
    }
    VXLOG_INFO("[Pipe] Master");
    if (m_listenSocket >= 0) VX_ASSERT_FAIL();
    m_listenSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenSocket < 0) {
        VXLOG_ERR("[Pipe] socket failed");
        return false;
    }
    sockaddr_in addr = loopback(0);
    if (::bind(m_listenSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        VXLOG_ERR("[Pipe] bind failed");
        return false;
    }
    socklen_t len = sizeof(addr);
    ::getsockname(m_listenSocket, reinterpret_cast<sockaddr*>(&addr), &len);
    writePortFile(ntohs(addr.sin_port));
    if (::listen(m_listenSocket, 10) != 0) {
        VXLOG_ERR("[Pipe] listen failed");
        return false;
    }
    if (m_acceptThread.joinable()) {
        VX_ASSERT_FAIL();
        m_acceptThread.join();
    }
    m_state = Master;
    ok = true;
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

bool SocketPipe::writePortFile(uint16_t port) {
    // Replaced whole: a slave never reads half a port.
    const uint8_t bytes[2] = {static_cast<uint8_t>(port), static_cast<uint8_t>(port >> 8)};
    ReplaceFile file(m_portFile);
    return file.open() && file.write(bytes, sizeof(bytes)) && file.commit();
}

uint16_t SocketPipe::readPortFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    uint8_t bytes[3];
    const size_t n = std::fread(bytes, 1, sizeof(bytes), f);
    std::fclose(f);
    if (n != 2) return 0;  // not exactly the 2 bytes of a port
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

void SocketPipe::acceptLoop() {
    const int listenFd = m_listenSocket;
    while (m_started && m_state == Master) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (m_state != Master) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));  // out of handles: no busy loop
            continue;
        }
        if (!m_started || m_state != Master) {
            ::close(fd);
            break;
        }
        addClient(fd);
    }
}

SocketPipe::ClientPtr SocketPipe::addClient(int socket) {
    ClientPtr client = newClient(socket);
    if (!client) {
        ::close(socket);
        return nullptr;
    }
    std::lock_guard lk(m_clientsMutex);
    ++m_clientThreads;
    client->startThread(client->shared_from_this());
    m_clients.insert(client);
    return client;
}

size_t SocketPipe::clientCount() const {
    std::lock_guard lk(m_clientsMutex);
    return m_clients.size();
}

void SocketPipe::onClientClosed(const ClientPtr& client) {
    if (!client) {
        VX_ASSERT_FAIL();
        return;
    }
    std::lock_guard lk(m_clientsMutex);
    m_clients.erase(client);
}

bool SocketPipe::startSlave() {
    const uint16_t port = readPortFile(m_portFile);
    if (port == 0) {
        VXLOG_ERR("[Pipe] getPort failed");
        return false;
    }
    std::lock_guard lk(m_stateMutex);
    if (m_state == Slave) {
        VX_ASSERT_FAIL();
        return false;
    }
    if (m_state == Master) VX_ASSERT_FAIL();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        VXLOG_ERR("[Pipe] socket failed");
        return false;
    }
    const sockaddr_in addr = loopback(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return false;
    }
    if (m_slaveThread.joinable()) {
        VX_ASSERT_FAIL();
        m_slaveThread.join();
    }
    m_slaveSocket = fd;
    m_state = Slave;
    m_slaveThread = std::thread([this] { slaveLoop(); });
    VXLOG_ERR("[Pipe] Slave connected to port {}", port);
    return true;
}

void SocketPipe::slaveLoop() {
    const int fd = m_slaveSocket;
    uint8_t head[2];
    uint8_t payload[256];
    while (m_started && m_state == Slave) {
        if (!recvAll(fd, head, 2)) {
            VXLOG_INFO("[Pipe] slave recv failed");
            break;
        }
        if (head[1] > 0 && !recvAll(fd, payload, head[1])) {
            VXLOG_INFO("[Pipe] slave recv data failed");
            break;
        }
        if (m_notify) m_notify->onSlaveReceived(head, payload);
    }
    // The instance stays a slave without a connection until a restart.
}

void SocketPipe::stopMaster() {
    std::set<ClientPtr> clients;
    std::thread accept;
    int listenFd = -1;
    {
        std::lock_guard lk(m_stateMutex);
        if (m_state == Master) {
            m_lock.unlock();
            m_lock.release();
            m_state = Idle;
            m_flags &= ~kMayBecomeMaster;
            listenFd = m_listenSocket;
            m_listenSocket = -1;
            ::shutdown(listenFd, SHUT_RDWR);  // wakes the accept thread
        }
        accept = std::move(m_acceptThread);
    }
    // The accept thread ends first: a connection it had accepted just before
    // the shutdown is added after this point otherwise, never closed, and its
    // receive thread keeps the stop waiting for as long as the peer lives.
    if (accept.joinable()) accept.join();
    {
        std::lock_guard lk(m_clientsMutex);
        clients.swap(m_clients);
    }
    for (const ClientPtr& client : clients) {
        if (!client) {
            VX_ASSERT_FAIL();
            continue;
        }
        client->close();
    }
    if (listenFd >= 0) ::close(listenFd);
}

void SocketPipe::stopSlave() {
    std::thread thread;
    int fd;
    {
        std::lock_guard lk(m_stateMutex);
        if (m_state != Slave) return;
        fd = m_slaveSocket;
        m_slaveSocket = -1;
        ::shutdown(fd, SHUT_RDWR);
        m_state = Idle;
        thread = std::move(m_slaveThread);
    }
    // Joined outside the mutex: the thread's handlers may send to the master.
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
    else if (thread.joinable()) thread.detach();
    ::close(fd);
}

void SocketPipe::restart() {
    if (m_state == Master) {
        VX_ASSERT_FAIL();
        return;
    }
    if (!m_started) return;
    if (m_state == Slave) stopSlave();
    if (starting() && m_state == Master) post([this] {
        if (m_notify) m_notify->checkVersion();
    });
}

void SocketPipe::stop() {
    if (!m_started) VX_ASSERT_FAIL();
    m_started = false;
    m_retry.stop();
    stopMaster();
    stopSlave();
    waitClientThreads();
}

bool SocketPipe::sendToMaster(uint8_t type) {
    // Under the mutex: stopSlave cannot close the handle meanwhile.
    std::lock_guard lk(m_stateMutex);
    if (m_state != Slave || m_slaveSocket < 0) return false;
    const uint8_t bytes[2] = {type, 0};
    sendAllBytes(m_slaveSocket, bytes, sizeof(bytes));
    return true;
}

void SocketPipe::sendToSlaves(const uint8_t head[2], const uint8_t* payload) {
    std::vector<ClientPtr> clients;
    {
        std::lock_guard lk(m_clientsMutex);
        clients.assign(m_clients.begin(), m_clients.end());
    }
    for (const ClientPtr& client : clients) {
        // A broken connection is removed by its own receive thread.
        client->send(head, 2);
        if (payload && head[1] > 0) client->send(payload, head[1]);
    }
}
