/*
 * Listens on two loopback ports, one for requests and one for pushes, with one thread accepting
 * connections and one per connection that cuts the byte stream into frames. clientLoop() records
 * request frames and hands them to onFrame(), which applies at most one queued fault and then
 * picks the reply builder by frame type and function number; push connections are passed on to
 * m_push. m_mutex guards the client list, faults, counters and history, while a mutex per client
 * keeps its sends whole. stop() joins the threads before it closes the listening sockets.
 */
#include "tools/sim/quote/SimQuoteServer.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "VXQuotation/Vexo/QuoteProtocol.h"
#include "VXUtility/MD5/MD5.h"
#include "VXUtility/OS/SocketIO.h"

namespace vxsim {

namespace {

constexpr size_t kLoginInfoSize = 460;

std::string header(uint8_t lead, uint8_t type, uint16_t total, uint16_t index, uint16_t length, uint16_t requestNo,
                   uint8_t flags) {
    QuoteFrameHeader h;
    h.lead = lead;
    h.type = type;
    h.total = total;
    h.index = index;
    h.length = length;
    h.requestNo = requestNo;
    h.flags = flags;
    uint8_t raw[QuoteFrame::kHeaderSize];
    h.encode(raw);
    return std::string(reinterpret_cast<const char*>(raw), sizeof raw);
}

std::string noticePayload(const std::u16string& text) {
    Bytes b;
    b.raw(std::string(36, '\0'));
    b.ustr(text);
    return b.b;
}

}  // namespace

SimQuoteServer::SimQuoteServer(SimMarket& market, SimQuoteConfig config)
    : m_market(market), m_config(std::move(config)), m_encoder(BlockEncoder::fromText(m_config.templates)),
      m_files(m_config.fileRoot) {}

SimQuoteServer::~SimQuoteServer() { stop(); }

bool SimQuoteServer::start(uint16_t port) {
    const std::optional<vxnet::LoopbackListener> listener = vxnet::listenLoopback(port, 16);
    if (!listener) return false;
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        ::close(listener->fd);
        return false;
    }
    m_listen = listener->fd;
    m_port = listener->port;
    // Port 0 lets the system choose the push port. If this listener fails, the first socket and
    // the pipe are already stored in members, and stop() closes them.
    const std::optional<vxnet::LoopbackListener> pushListener = vxnet::listenLoopback(0, 16);
    if (!pushListener) return false;
    m_pushListen = pushListener->fd;
    m_pushPort = pushListener->port;
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

void SimQuoteServer::stop() {
    if (m_stopping.exchange(true)) return;
    if (m_wake[1] >= 0) {
        const char c = 'x';
        (void)::write(m_wake[1], &c, 1);
    }
    // The order matters: once the accept thread has ended no client can be added, so dropClients()
    // reaches all that remain and their blocked recv() calls return.
    if (m_acceptThread.joinable()) m_acceptThread.join();
    dropClients();
    std::vector<std::thread> threads;
    {
        // The threads are moved out and joined without the lock, because each client thread takes
        // m_mutex at its end and could not finish if it were held here.
        std::lock_guard<std::mutex> lk(m_mutex);
        threads.swap(m_clientThreads);
    }
    for (auto& t : threads) t.join();
    for (int* fd : {&m_listen, &m_pushListen, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void SimQuoteServer::addFault(const SimFault& fault) {
    std::lock_guard<std::mutex> lk(m_mutex);
    m_faults.push_back(fault);
}

void SimQuoteServer::setFrameOptions(const FrameOptions& options) {
    std::lock_guard<std::mutex> lk(m_mutex);
    m_frameOptions = options;
}

void SimQuoteServer::dropClients() {
    std::lock_guard<std::mutex> lk(m_mutex);
    for (auto& c : m_clients) ::shutdown(c->fd, SHUT_RDWR);
}

size_t SimQuoteServer::requestCount(uint8_t frameType) const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_requests[frameType];
}

std::string SimQuoteServer::lastPayload(uint8_t frameType) const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_lastPayload[frameType];
}

std::vector<std::string> SimQuoteServer::payloadsSince(uint8_t frameType, size_t from) const {
    std::lock_guard<std::mutex> lk(m_mutex);
    const std::deque<std::string>& kept = m_history[frameType];
    // With 10 frames received and 4 kept, the oldest kept is number 6, counting from 0. Then from
    // = 8 skips 2 and returns the last two, from = 3 returns all four, and from = 12 returns none.
    const size_t first = m_requests[frameType] - kept.size();  // number of the oldest kept
    const size_t skip = from > first ? from - first : 0;
    if (skip >= kept.size()) return {};
    return std::vector<std::string>(kept.begin() + static_cast<std::ptrdiff_t>(skip), kept.end());
}

// A frame type or function of 0 in the queued fault matches any request. The first match in queue
// order is removed, so each fault is used once.
bool SimQuoteServer::takeFault(uint8_t type, int function, SimFault& fault) {
    std::lock_guard<std::mutex> lk(m_mutex);
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if ((it->frameType == 0 || it->frameType == type) && (it->function == 0 || it->function == function)) {
            fault = *it;
            m_faults.erase(it);
            return true;
        }
    }
    return false;
}

void SimQuoteServer::acceptLoop() {
    while (!m_stopping.load()) {
        pollfd fds[3] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}, {m_pushListen, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        const bool push = fds[2].revents != 0;
        const int fd = ::accept4(push ? m_pushListen : m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        auto client = std::make_shared<Client>();
        client->fd = fd;
        client->push = push;
        // The lock is held until the client is listed and its thread stored, so even a connection
        // that ends at once finds itself in m_clients when it removes itself.
        std::lock_guard<std::mutex> lk(m_mutex);
        m_clients.push_back(client);
        m_clientThreads.emplace_back([this, client] { clientLoop(client); });
        if (!push) ++m_accepted;
    }
}

// Closed only when the last holder lets go, so the descriptor number can't be reused for another
// connection while a push still has a copy of the send function.
SimQuoteServer::Client::~Client() {
    if (fd >= 0) ::close(fd);
}

bool SimQuoteServer::sendAll(Client& client, const std::string& bytes) {
    // The push timer and the connection's own thread may send to the same socket. The lock covers
    // the whole loop, since send() may take only part of the bytes and another frame could
    // otherwise slip in between.
    std::lock_guard<std::mutex> lk(client.sendMutex);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(client.fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void SimQuoteServer::clientLoop(const std::shared_ptr<Client>& client) {
    if (client->push)
        m_push.onConnected(
            client.get(), [client](const std::string& bytes) { return sendAll(*client, bytes); },
            [client] { ::shutdown(client->fd, SHUT_RDWR); });
    // Holds what is not yet a whole frame: if a read brings two and a half frames, two are
    // handled, used covers both, and the half stays for the next read.
    std::string in;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::recv(client->fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        in.append(buf, static_cast<size_t>(n));
        bool keep = true;
        size_t used = 0;
        for (;;) {
            QuoteFrameHeader h;
            const FrameCheck check = checkFrame(reinterpret_cast<const uint8_t*>(in.data()) + used, in.size() - used, h);
            if (check == FrameCheck::NeedMore) break;
            if (check == FrameCheck::Invalid) {
                keep = false;
                break;
            }
            const std::string payload = in.substr(used + QuoteFrame::kHeaderSize, h.length);
            used += QuoteFrame::kHeaderSize + h.length;
            if (!client->push) {  // the push side keeps its own record
                std::lock_guard<std::mutex> lk(m_mutex);
                ++m_requests[h.type];
                m_lastPayload[h.type] = payload;
                m_history[h.type].push_back(payload);
                if (m_history[h.type].size() > kHistory) m_history[h.type].pop_front();
            }
            if (!onFrame(*client, h.type, h.requestNo, payload)) {
                keep = false;
                break;
            }
        }
        in.erase(0, used);
        if (!keep) break;
    }
    // The session goes first, which frees the references its send and drop functions hold. The
    // shutdown below then ends the link for the peer even if a running push still keeps the
    // descriptor open.
    if (client->push) m_push.onClosed(client.get());
    std::lock_guard<std::mutex> lk(m_mutex);
    ::shutdown(client->fd, SHUT_RDWR);
    std::erase(m_clients, client);
}

bool SimQuoteServer::onFrame(Client& client, uint8_t type, uint16_t requestNo, const std::string& payload) {
    // Answered on both ports before faults are looked at, so a keep-alive never uses one up.
    if (type == QFT_KeepAlive) return sendAll(client, header(0x40, QFT_KeepAlive, 1, 0, 0, 0, 0));
    if (client.push) return m_push.onFrame(&client, type, requestNo, payload);
    const auto pairs = type == QFT_TemplateData ? parseRequestPairs(payload) : decltype(parseRequestPairs(""))();
    // The function number is read only from a first pair with tag 1; otherwise it is 0, which for
    // template data leads to catalogueReply().
    const int function = !pairs.empty() && pairs[0].first == 1 ? std::atoi(pairs[0].second.c_str()) : 0;
    if (type == QFT_TemplateData) {
        std::lock_guard<std::mutex> lk(m_mutex);
        ++m_functionRequests[function];
    }
    SimFault fault;
    const bool faulty = takeFault(type, function, fault);
    const SimFault* f = faulty ? &fault : nullptr;
    if (f) {
        switch (f->kind) {
        case SimFault::DropLink: return false;
        case SimFault::Withhold: return true;
        // Blocks only this connection's thread, and the ordinary reply follows. A stop() during
        // the delay waits for it to end.
        case SimFault::Delay: std::this_thread::sleep_for(f->delay); break;
        case SimFault::Error203: {
            const std::string body = errorPayload(type, f->code, f->text);
            return sendAll(client, encodePackage(QFT_Error, requestNo, body));
        }
        case SimFault::Notice190:
            if (!sendAll(client, encodePackage(QFT_Notice, 0, noticePayload(f->text)))) return false;
            break;
        case SimFault::BadLead:
            return sendAll(client, header(0x41, type, 1, 0, 4, requestNo, 0) + "abcd");
        // Announces 65535 bytes but sends 64, so this reply alone never completes the frame.
        case SimFault::BadLength:
            return sendAll(client, header(0x40, type, 1, 0, 0xFFFF, requestNo, 0) + std::string(64, 'x'));
        case SimFault::HugeTotal:
            return sendAll(client, header(0x40, type, 65535, 0, 16, requestNo, 0) + std::string(16, 'h'));
        // The zlib flag is set on bytes that do not form a zlib stream.
        case SimFault::NoInflate:
            return sendAll(client, header(0x40, type, 1, 0, 16, requestNo, QFF_Zlib) + std::string(16, 'z'));
        // Kinds that change a reply's content, such as RefuseLogin and BadBlock, are left to the
        // reply builders, which get f.
        default: break;
        }
    }
    std::string reply;
    if (type == QFT_Login) {
        reply = loginReply(requestNo, payload, f);
    } else if (type == QFT_TemplateData && (function == 11 || function == 13 || function == 5)) {
        reply = seriesReply(requestNo, function, payload, f);
    } else if (type == QFT_TemplateData && function != 10) {
        reply = catalogueReply(requestNo, function, payload);
    } else if (type == QFT_TemplateData) {
        reply = snapshotReply(requestNo, payload, f);
    } else if (type == QFT_File) {
        reply = fileReply(requestNo, payload, f);
    } else if (type == QFT_Markets) {
        reply = marketsReply(requestNo, f);
    } else {
        reply = encodePackage(QFT_Error, requestNo, errorPayload(type, 99, u"不支持的请求"));
    }
    return sendAll(client, reply);
}

std::string SimQuoteServer::loginReply(uint16_t requestNo, const std::string& payload, const SimFault* f) {
    std::string user, digest;
    for (const auto& [tag, value] : parseRequestPairs(payload)) {
        if (tag == 2) user = value;
        if (tag == 3) digest = value;
    }
    const bool ok = user == m_config.user && digest == MD5::hexOf(m_config.password) &&
                    !(f && f->kind == SimFault::RefuseLogin);
    Bytes body;
    body.u8(ok ? 0 : 1);
    // A full reply is 1 + 4 + 456 = 461 bytes: the result, the login value and zeros up to
    // kLoginInfoSize. ShortLogin stops after the result byte, and a correct login still counts.
    if (!(f && f->kind == SimFault::ShortLogin)) {
        body.u32(m_config.loginValue);
        body.raw(std::string(kLoginInfoSize - 4, '\0'));
    }
    if (ok) ++m_logins;
    return encodePackage(QFT_Login, requestNo, body.b);
}

std::string SimQuoteServer::snapshotReply(uint16_t requestNo, const std::string& payload, const SimFault* f) {
    const auto pairs = parseRequestPairs(payload);
    // onFrame() compares the number but this compares the text, so a function sent as "010" gets
    // here and is answered with error 98.
    if (pairs.empty() || pairs[0].first != 1 || pairs[0].second != "10")
        return encodePackage(QFT_Error, requestNo, errorPayload(QFT_TemplateData, 98, u"不支持的功能"));
    Bytes data;
    int32_t market = 0;
    // Tag 3 sets the market for each tag 4 after it, so the order of the pairs matters. Codes
    // without a quote or an encodable block are left out of the reply.
    for (const auto& [tag, value] : pairs) {
        if (tag == 3) market = std::atoi(value.c_str());
        if (tag != 4) continue;
        auto q = m_market.quote(market, value);
        if (!q) continue;
        if (auto block = m_encoder.encodeQuote(*q, m_config.priceRate, m_config.indexMarkets.count(market) > 0))
            BlockEncoder::appendBlock(data, *block);
    }
    if (f && f->kind == SimFault::BadBlock) data.u32(1000).u16(10);
    FrameOptions options;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        options = m_frameOptions;
    }
    if (data.b.empty()) data.u32(2).u16(20);  // an empty answer still carries one block
    return encodePackage(QFT_TemplateData, requestNo, data.b, options);
}

}  // namespace vxsim
