/*
 * Keeps a list of front addresses and measures how long each takes to accept a connection,
 * directly or through the proxy. startPings creates one pass, a pool task starts one thread per
 * address, and each thread stores its latency and reports a success to the owner. The pass ends
 * when the last probe is done, when its timer fires or when it is stopped; whichever takes m_pings
 * under m_mutex first reports the finish. Threads and tasks reach the owner only through a link
 * that is cut before the owner goes. A latency of -1 means no answer.
 */
#include "Halvane/Configure/TradeServerInfo/CTPAddrs.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <random>
#include <system_error>

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Halvane/Configure/Proxy/ProxyConfigure.h"
#include "VXUtility/OS/SocketIO.h"
#include "Include/Thread/ThreadPool.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "VXUtility/Json/Json.h"

// ---------------------------------------------------------------------------
// CTPAddr

CTPAddr::CTPAddr(const char* text) {
    // strncpy leaves a text of full length unterminated, so the terminator is written by hand.
    if (text) {
        std::strncpy(m_text, text, kMaxText);
        m_text[kMaxText] = 0;
    }
    const char* slash = std::strchr(m_text, '/');
    const size_t len = std::strlen(m_text);
    const char* host = slash && static_cast<size_t>(slash - m_text) + 2 <= len ? slash + 2 : nullptr;
    const char* colon = host ? std::strchr(host, ':') : nullptr;
    const size_t hostLen = colon ? static_cast<size_t>(colon - host) : 0;
    // A refused address returns before m_host and m_port are written; the entry keeps its text and
    // stays in the list.
    if (!colon || hostLen == 0 || hostLen > kMaxHost) {
        VXLOG_WARN("wrong ctp address {}", m_text);
        return;
    }
    int port = 0;
    // Reads up to the first character that is not a digit. The limit is tested after each digit,
    // so the value cannot overflow however long the number is. No digits at all give port 0, which
    // connectTo turns down.
    for (const char* p = colon + 1; *p >= '0' && *p <= '9'; ++p) {
        port = port * 10 + (*p - '0');
        if (port > 65535) {
            VXLOG_WARN("wrong ctp address {}", m_text);
            return;
        }
    }
    std::memcpy(m_host, host, hostLen);
    m_host[hostLen] = 0;
    m_port = port;
}

// ---------------------------------------------------------------------------
// The link from passes to their owner. Passes, probe threads and pool tasks
// outlive neither the link nor their own data, but may outlive the owner: every
// call into the owner goes through the link, which the owner cuts (waiting for
// calls running on other threads) before it goes away.

struct CTPAddrs::OwnerLink {
    explicit OwnerLink(CTPAddrs* o) : owner(o) {}

    // Runs f on the owner, or does nothing once the link is cut. f runs without the lock, so it
    // may call through the link again or even release the owner; the entry in calling is what
    // makes detach wait meanwhile.
    template <class F>
    void call(F&& f) {
        CTPAddrs* o = nullptr;
        {
            std::lock_guard g(lock);
            o = owner;
            if (!o) return;
            calling.push_back(std::this_thread::get_id());
        }
        f(*o);
        {
            std::lock_guard g(lock);
            // Nested calls enter the same thread id more than once, and each call removes just one
            // of them. Equal entries are interchangeable, so it does not matter which.
            auto it = std::find(calling.begin(), calling.end(), std::this_thread::get_id());
            if (it != calling.end()) calling.erase(it);
        }
        done.notify_all();
    }

    // A call running on this very thread is not waited for: the owner may be
    // released from inside its own callback.
    void detach() {
        std::unique_lock g(lock);
        // Cleared under the lock before waiting: from here no new call can begin, and the list can
        // only shrink to this thread's own entries. An empty list ends the wait at once.
        owner = nullptr;
        const auto self = std::this_thread::get_id();
        done.wait(g, [&] {
            return std::all_of(calling.begin(), calling.end(), [&](auto id) { return id == self; });
        });
    }

    std::mutex lock;
    std::condition_variable done;
    CTPAddrs* owner;
    std::vector<std::thread::id> calling;
};

// ---------------------------------------------------------------------------
// One probe pass: one thread per front.

class CTPAddrs::NetPings {
public:
    NetPings(std::shared_ptr<OwnerLink> link, std::vector<CTPAddrPtr> addrs)
        : m_link(std::move(link)), m_addrs(std::move(addrs)),
          m_remaining(std::make_shared<std::atomic<int>>(0)) {}

    // Every probe is closed before the first join. The threads then wake together, instead of each
    // join waiting for its own probe to time out.
    ~NetPings() {
        for (auto& p : m_probes)
            if (p) p->close();
        const auto self = std::this_thread::get_id();
        for (auto& t : m_threads) {
            if (!t.joinable()) continue;
            // The last reference can go on a probe thread itself at its very
            // end; it touches nothing of the pass afterwards.
            if (t.get_id() == self)
                t.detach();
            else
                t.join();
        }
    }

    // Pool thread: starts every probe.
    void start() {
        if (!m_probes.empty() || !m_threads.empty()) {
            VX_ASSERT_FAIL();  // a pass runs once
            return;
        }
        // Clears the results of an earlier pass before any probe runs, so an address that does not
        // answer this time cannot keep an old latency.
        for (auto& a : m_addrs) a->setLatency(-1);
        m_probes.reserve(m_addrs.size());
        // The owner makes the probes, so this goes through the link. When the link is cut the
        // lambda does not run, m_probes stays empty and the size check below ends the start.
        m_link->call([&](CTPAddrs& owner) {
            for (size_t i = 0; i < m_addrs.size(); ++i) m_probes.push_back(owner.newPing());
        });
        if (m_probes.size() != m_addrs.size()) return;  // the owner is gone
        // Must be set before the first thread starts; a fast probe would otherwise count down from
        // 0 and the end of the pass would be missed.
        m_remaining->store(static_cast<int>(m_addrs.size()));
        // Threads hold the pass weakly. With a strong reference, running probes would keep alive
        // the very pass whose destructor is meant to close them.
        std::weak_ptr<NetPings> weak = m_self;
        for (size_t i = 0; i < m_addrs.size(); ++i) {
            // The plain pointer stays valid because the destructor joins the probe threads before
            // m_probes is destroyed.
            NetPing* probe = m_probes[i].get();
            CTPAddrPtr addr = m_addrs[i];
            try {
                m_threads.emplace_back(&NetPings::runProbe, m_link, weak, m_remaining, addr, probe);
            } catch (const std::system_error& e) {
                VXLOG_ERR("front probe thread for {} not started: {}", addr->text(), e.what());
                // A thread that did not start counts as a finished probe, or the count would never
                // reach zero. Its address keeps -1.
                finishOne(m_link, weak, m_remaining);
            }
        }
    }

    std::weak_ptr<NetPings> m_self;

private:
    static void runProbe(std::shared_ptr<OwnerLink> link, std::weak_ptr<NetPings> weak,
                         std::shared_ptr<std::atomic<int>> remaining, CTPAddrPtr addr,
                         NetPing* probe) {
        // The time covers the whole probe, including the proxy handshake when a proxy is used.
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = probe && probe->start(*addr);
        if (ok) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - t0);
            addr->setLatency(static_cast<int>(std::min<int64_t>(ms.count(), 0x7fffffff)));
            // The latency is stored first, so the owner finds it in the address when it is told.
            link->call([&](CTPAddrs& owner) { owner.onPingSuccess(addr); });
        } else {
            addr->setLatency(-1);
        }
        finishOne(link, weak, remaining);
    }

    static void finishOne(const std::shared_ptr<OwnerLink>& link, const std::weak_ptr<NetPings>& weak,
                          const std::shared_ptr<std::atomic<int>>& remaining) {
        // fetch_sub returns the value before the subtraction. With three probes the calls see 3, 2
        // and 1, and only the one that sees 1 goes on to end the pass.
        if (remaining->fetch_sub(1) != 1) return;
        if (auto pass = weak.lock()) {
            // The end is handed to the pool because releasing the pass joins its probe threads,
            // and this code may be running on one of them.
            VXThreadPool::getInstance().add([link, pass] {
                link->call([&](CTPAddrs& owner) { owner.endPass(pass); });
            });
        }
    }

    std::shared_ptr<OwnerLink> m_link;
    std::vector<CTPAddrPtr> m_addrs;
    std::vector<std::thread> m_threads;
    std::vector<std::unique_ptr<NetPing>> m_probes;
    // Held by the threads as well as by the pass, so the countdown stays valid when the pass is
    // already gone.
    std::shared_ptr<std::atomic<int>> m_remaining;
};

// ---------------------------------------------------------------------------
// SocketPing

CTPAddrs::SocketPing::SocketPing() : m_cancel(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CTPAddrs::SocketPing::~SocketPing() {
    if (m_socket >= 0) ::close(m_socket);
    if (m_cancel >= 0) ::close(m_cancel);
}

bool CTPAddrs::SocketPing::start(const CTPAddr& addr) {
    const bool ok = connectTo(addr);
    // The descriptor is closed and reset under the lock. Otherwise close() on another thread could
    // shut down a number the system has already given to a different socket.
    std::lock_guard g(m_lock);
    if (m_socket >= 0) {
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_socket = -1;
    }
    // A probe serves for one attempt: connectTo refuses once this is set.
    m_closed = true;
    return ok;
}

bool CTPAddrs::SocketPing::connectTo(const CTPAddr& addr) {
    if (!addr.isValid() || addr.port() <= 0 || addr.port() > 65535) return false;
    const uint16_t port = static_cast<uint16_t>(addr.port());
    ProxyConfigure& proxy = ProxyConfigure::getInstance();
    const bool viaProxy = proxy.isEnabled();
    ResolvedAddr target;
    if (viaProxy) {
        target = proxy.getProxyAddr();
        // A proxy that is enabled but does not resolve fails the probe; there is no fallback to a
        // direct connection.
        if (target.empty()) return false;
    } else if (!vxnet::parseNumeric(addr.host(), port, target)) {
        // Fronts are numeric addresses; anything else never answers rather
        // than being taken as the unspecified address.
        VXLOG_WARN("front {} has no numeric host", addr.text());
        return false;
    }
    int fd = -1;
    {
        std::lock_guard g(m_lock);
        // The check and the creation share one lock. close() therefore either comes first and
        // prevents the socket, or comes later and finds it to shut down.
        if (m_closed) return false;
        m_socket = ::socket(target.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The copy is used without the lock during the long waits. That works because the
        // descriptor is closed in start(), on this same thread, after connectTo has returned.
        fd = m_socket;
    }
    if (fd < 0) return false;
    const auto timeout = TimingProfile::getInstance().ctpPingConnectTimeout;
    if (!vxnet::connectWithin(fd, target.get(), target.len, timeout, m_cancel)) return false;
    // Through a proxy, a connected socket only shows that the proxy answers; the front counts as
    // reached after the handshake.
    return !viaProxy || proxy.handle_connect(fd, addr.host(), port);
}

// Called from another thread to end a probe early. It only wakes the waits and leaves closing the
// descriptor to start(), which may still be using it.
void CTPAddrs::SocketPing::close() {
    std::lock_guard g(m_lock);
    m_closed = true;
    if (m_socket >= 0) ::shutdown(m_socket, SHUT_RDWR);  // wakes a handshake's wait
    if (m_cancel >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_cancel, &one, sizeof one);  // wakes a connect's wait
    }
}

// ---------------------------------------------------------------------------
// CTPAddrs

CTPAddrs::CTPAddrs() : m_link(std::make_shared<OwnerLink>(this)) {}

CTPAddrs::~CTPAddrs() { detachPings(); }

void CTPAddrs::fromJson(const JArr& addrs) {
    for (JValue v : addrs) {
        if (!v.isStr()) {
            VX_ASSERT_FAIL();
            // An entry that is not text still takes a place, so positions in the list match those
            // in the JSON array.
            addAddr("");
            continue;
        }
        addAddr(v.toStr());
    }
}

void CTPAddrs::addAddr(const char* text) { m_addrs.push_back(std::make_shared<CTPAddr>(text)); }

std::unique_ptr<CTPAddrs::NetPing> CTPAddrs::newPing() { return std::make_unique<SocketPing>(); }

// True means a pass is running, whether new or already under way. False means there is no address
// or, with onlyIfAllFailed, that at least one address has a latency.
bool CTPAddrs::startPings(bool onlyIfAllFailed) {
    std::lock_guard g(m_mutex);
    if (m_pings) return true;
    if (m_addrs.empty()) return false;
    if (onlyIfAllFailed &&
        std::any_of(m_addrs.begin(), m_addrs.end(), [](const CTPAddrPtr& a) { return a->latency() != -1; }))
        return false;
    auto pass = std::make_shared<NetPings>(m_link, m_addrs);
    // The pass cannot get a weak pointer to itself in its constructor, so it is set here, before
    // the pool task that reads it is queued.
    pass->m_self = pass;
    m_pings = pass;
    std::weak_ptr<NetPings> weak = pass;
    const auto due = static_cast<uint32_t>(TimingProfile::getInstance().ctpPingPassTimeout.count());
    m_passTimer.start(due, 0, [this, weak] { onPassTimeout(weak); }, true);
    // The task holds the pass strongly, so a stop or time-out during start() cannot destroy it
    // while it is still creating threads.
    VXThreadPool::getInstance().add([pass] { pass->start(); });
    return true;
}

bool CTPAddrs::isPinging() const {
    std::lock_guard g(m_mutex);
    return m_pings != nullptr;
}

void CTPAddrs::stopPings() {
    std::shared_ptr<NetPings> pass;
    {
        std::lock_guard g(m_mutex);
        // Taken out under the lock but released at the end of the function, so the callback and
        // the joining of the threads run without m_mutex held.
        pass = std::move(m_pings);
    }
    if (!pass) return;
    onPingsFinished();
    // The stale pass timer finds no current pass and does nothing.
}

void CTPAddrs::onPassTimeout(const std::weak_ptr<NetPings>& weak) {
    std::shared_ptr<NetPings> pass;
    {
        std::lock_guard g(m_mutex);
        auto p = weak.lock();
        // The comparison keeps the timer of an earlier pass from ending the one that is current
        // now.
        if (p && p == m_pings) pass = std::move(m_pings);
    }
    if (!pass) return;
    m_link->call([](CTPAddrs& owner) { owner.onPingsFinished(); });
    // Dropping the pass closes its probes and joins their threads here.
}

void CTPAddrs::endPass(const std::shared_ptr<NetPings>& pass) {
    {
        std::lock_guard g(m_mutex);
        // Stopping and timing out take m_pings away, so a pass they have ended is not reported a
        // second time here.
        if (!pass || pass != m_pings) return;  // stopped or timed out already
        m_pings.reset();
    }
    onPingsFinished();
}

void CTPAddrs::detachPings() {
    // Cutting the link comes first: after it, probes that are still running can no longer call
    // into the owner. Then the timer is stopped and the pass dropped, without a call to
    // onPingsFinished.
    m_link->detach();
    m_passTimer.stop();
    std::shared_ptr<NetPings> pass;
    {
        std::lock_guard g(m_mutex);
        pass = std::move(m_pings);
    }
}

std::vector<CTPAddrPtr> CTPAddrs::getSortedAddrs() const {
    std::vector<CTPAddrPtr> out;
    // Addresses without an answer are left out, so the result is empty when no probe has
    // succeeded.
    for (const auto& a : m_addrs)
        if (a->latency() != -1) out.push_back(a);
    std::random_device rd;
    std::mt19937 gen(rd());
    // Shuffling first lets addresses of equal latency come out in varying order instead of
    // following the list.
    std::shuffle(out.begin(), out.end(), gen);
    // The largest latency comes first: values 12, 40, -1 and 25 give 40, 25, 12.
    std::sort(out.begin(), out.end(), [](const CTPAddrPtr& a, const CTPAddrPtr& b) {
        return static_cast<uint32_t>(a->latency()) > static_cast<uint32_t>(b->latency());
    });
    return out;
}
