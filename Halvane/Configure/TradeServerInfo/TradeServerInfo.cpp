/*
 * Hands live fronts to connections. getLiveAddr answers from m_liveAddrs, or files the callback
 * under a ticket and starts a pass. onPingSuccess and onPingsFinished take the waiters out under
 * m_lock, call them without it and let settleUnsafe file the unsatisfied ones: back into m_waiters
 * during a pass, into m_retryWaiters at its end, from where a timer returns them and starts
 * another pass. TradeServerAddr keeps one connection's server, address and ticket. Locks are taken
 * in the order TradeServerAddr's, the server's m_lock, the list mutex.
 */
#include "Halvane/Configure/TradeServerInfo/TradeServerInfo.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "VXUtility/Json/Json.h"

// ---------------------------------------------------------------------------
// TradeServerInfo

TradeServerInfo::TradeServerInfo(const JObj& record)
    : m_name(record["Name"].toStrW()),
      m_dll(record["Dll"].toStrW()),
      m_appId(record["AppID"].toStr("")),
      m_authCode(record["AuthCode"].toStr("")),
      m_brokerId(record["BrokerID"].toStr("")),
      m_brokerName(to_ansiFromUtf8(record["BrokerName"].toUtf8())),
      m_productInfo(to_ansiFromUtf8(record["ProductInfo"].toUtf8())),
      m_isAsset(record["isAsset"].toBool(false)) {
    const JValue ips = record.get("IPs");
    if (ips.isValid()) fromJson(JArr(ips));
}

TradeServerInfo::~TradeServerInfo() {
    // Before the overrides go: no retry and no pass calls back any more.
    m_retryTimer.stop();
    detachPings();
}

std::pair<uint32_t, CTPAddrPtr> TradeServerInfo::getLiveAddr(LiveAddrCallback callback) {
    if (getAddrs().empty()) {
        VX_ASSERT_FAIL();
        return {0, nullptr};
    }
    // Held until the waiter is filed: a front that answers at once blocks in onPingSuccess on this
    // lock, so its answer cannot miss the new waiter.
    std::unique_lock lock(m_lock);
    if (!m_liveAddrs.empty()) return {0, m_liveAddrs.back()};
    {
        std::lock_guard listLock(mutex());
        startPings(false);
    }
    uint32_t ticket = ++m_lastTicket;
    // Ticket 0 means no ticket, so when the counter wraps from 4294967295 to 0 it goes on with 1.
    if (ticket == 0) ticket = m_lastTicket = 1;
    m_waiters.try_emplace(ticket, std::move(callback));
    return {ticket, nullptr};
}

// Does not wait for a callback that is already taken out; that one may still run after this
// returns.
void TradeServerInfo::removeWaiter(uint32_t ticket) {
    std::unique_lock lock(m_lock);
    m_waiters.erase(ticket);
    m_retryWaiters.erase(ticket);
    // A waiter being called right now must not be filed again afterwards.
    auto it = m_calling.find(ticket);
    if (it != m_calling.end()) it->second = true;
}

// A dropped front stays out until a pass end rebuilds the list, or the next answer does once the
// list has run empty.
void TradeServerInfo::dropLiveAddr(const CTPAddrPtr& addr) {
    std::unique_lock lock(m_lock);
    auto it = std::find(m_liveAddrs.begin(), m_liveAddrs.end(), addr);
    if (it != m_liveAddrs.end()) m_liveAddrs.erase(it);
}

std::vector<CTPAddrPtr> TradeServerInfo::getLiveAddrs() const {
    std::shared_lock lock(m_lock);
    return m_liveAddrs;
}

void TradeServerInfo::setSelectedAddr(const char* text) {
    std::unique_lock lock(m_lock);
    m_selectedAddr.reset();
    if (!text) return;
    for (const auto& a : getAddrs()) {
        if (std::strcmp(a->text(), text) == 0) {
            m_selectedAddr = a;
            return;
        }
    }
}

CTPAddrPtr TradeServerInfo::getSelectedAddr() const {
    std::shared_lock lock(m_lock);
    return m_selectedAddr;
}

TradeServerInfo::Waiters TradeServerInfo::takeWaitersUnsafe() {
    Waiters taken;
    taken.swap(m_waiters);
    // Marked in the same hold of the lock that empties m_waiters, so removeWaiter finds a ticket
    // at every moment.
    for (const auto& w : taken) m_calling[w.first] = false;
    return taken;
}

// With tickets 4, 5 and 6 taken, 5 and 6 unsatisfied and 6 cancelled during its call, only 5 goes
// into `into`, and all three leave m_calling. The caller holds m_lock.
void TradeServerInfo::settleUnsafe(const std::vector<uint32_t>& taken, Waiters again, Waiters& into) {
    for (auto& [ticket, callback] : again) {
        auto it = m_calling.find(ticket);
        if (it != m_calling.end() && it->second) continue;
        into.emplace(ticket, std::move(callback));
    }
    for (uint32_t t : taken) m_calling.erase(t);
}

namespace {
std::vector<uint32_t> ticketsOf(const std::map<uint32_t, TradeServerInfo::LiveAddrCallback>& w) {
    std::vector<uint32_t> out;
    out.reserve(w.size());
    for (const auto& e : w) out.push_back(e.first);
    return out;
}
}  // namespace

TradeServerInfo::Waiters TradeServerInfo::callWaiters(Waiters taken) {
    Waiters unsatisfied;
    if (taken.empty()) return unsatisfied;
    // Empty once the last owner has let go of the server, so a callback can receive null.
    const std::shared_ptr<TradeServerInfo> self = weak_from_this().lock();
    for (auto& [ticket, callback] : taken) {
        if (!callback) {
            VX_ASSERT_FAIL();
            // An empty callback is dropped here, not filed for a retry.
            continue;
        }
        if (!callback(self)) unsatisfied.emplace(ticket, std::move(callback));
    }
    return unsatisfied;
}

void TradeServerInfo::onPingSuccess(const CTPAddrPtr& addr) {
    TradeServers::getInstance().addOnlineAddr(weak_from_this().lock(), addr);
    Waiters taken;
    {
        std::unique_lock lock(m_lock);
        taken = takeWaitersUnsafe();
        // Only an empty list is filled here, before the callbacks run, so that they find a front.
        // Later answers leave it alone, and a front dropped meanwhile does not come back with each
        // of them.
        if (m_liveAddrs.empty()) {
            m_liveAddrs = getSortedAddrs();
            VX_ASSERT(!m_liveAddrs.empty());
        }
    }
    // Copied first because callWaiters consumes the map, while settleUnsafe must clear the
    // satisfied tickets as well.
    const std::vector<uint32_t> tickets = ticketsOf(taken);
    Waiters again = callWaiters(std::move(taken));
    std::unique_lock lock(m_lock);
    // Back into m_waiters, so the next front to answer in this pass calls them again.
    settleUnsafe(tickets, std::move(again), m_waiters);
}

void TradeServerInfo::onPingsFinished() {
    Waiters taken;
    {
        std::unique_lock lock(m_lock);
        taken = takeWaitersUnsafe();
        // Replaced even by an empty list when no front answered; the next getLiveAddr then asks
        // for a new pass.
        m_liveAddrs = getSortedAddrs();
    }
    const std::vector<uint32_t> tickets = ticketsOf(taken);
    Waiters again = callWaiters(std::move(taken));
    {
        std::unique_lock lock(m_lock);
        settleUnsafe(tickets, std::move(again), m_retryWaiters);
        if (m_retryWaiters.empty()) return;
    }
    // A timer, not a sleeping pool thread: the pause must not hold a worker.
    // A retry already pending takes these waiters too.
    const auto pause = static_cast<uint32_t>(TimingProfile::getInstance().tradeServerWaitRetryPause.count());
    m_retryTimer.start(pause, 0, [this] { retryWaiters(); }, false);
}

void TradeServerInfo::retryWaiters() {
    std::unique_lock lock(m_lock);
    // Filed before the pass starts, so its first answer finds them.
    m_waiters.merge(m_retryWaiters);
    m_retryWaiters.clear();
    std::lock_guard listLock(mutex());
    startPings(false);
}

// ---------------------------------------------------------------------------
// TradeServerAddr

TradeServerAddr::TradeServerAddr(TradeServerInfoPtr server) : m_server(std::move(server)) {}

TradeServerAddr::~TradeServerAddr() {
    std::unique_lock lock(m_lock);
    cancelTicketUnsafe();
}

void TradeServerAddr::cancelTicketUnsafe() {
    // Called with this object's lock held; removeWaiter takes the server's lock inside it.
    if (m_ticket != 0 && m_server) m_server->removeWaiter(m_ticket);
    m_ticket = 0;
}

void TradeServerAddr::setServer(TradeServerInfoPtr server) {
    std::unique_lock lock(m_lock);
    // Must precede the change of server: each server counts its own tickets, so the same number
    // could belong to another connection's waiter there.
    cancelTicketUnsafe();
    m_addr.reset();
    m_server = std::move(server);
}

TradeServerInfoPtr TradeServerAddr::getServer() const {
    std::shared_lock lock(m_lock);
    return m_server;
}

CTPAddrPtr TradeServerAddr::getAddr() const {
    std::shared_lock lock(m_lock);
    return m_addr;
}

uint32_t TradeServerAddr::getTicket() const {
    std::shared_lock lock(m_lock);
    return m_ticket;
}

bool TradeServerAddr::request(LiveAddrCallback callback) {
    std::unique_lock lock(m_lock);
    if (!m_server) return false;
    cancelTicketUnsafe();
    // The lock is held across the call, so a callback on a probe thread that asks for getTicket
    // waits until the ticket is stored. A server without fronts answers (0, none), which makes the
    // result false.
    auto [ticket, addr] = m_server->getLiveAddr(std::move(callback));
    m_ticket = ticket;
    m_addr = std::move(addr);
    return m_addr != nullptr || m_ticket != 0;
}

void TradeServerAddr::dropAddr() {
    std::unique_lock lock(m_lock);
    // A pending ticket is left as it is; only the address goes.
    if (m_server && m_addr) m_server->dropLiveAddr(m_addr);
    m_addr.reset();
}

void TradeServerAddr::release() {
    std::unique_lock lock(m_lock);
    cancelTicketUnsafe();
    m_addr.reset();
    m_server.reset();
}
