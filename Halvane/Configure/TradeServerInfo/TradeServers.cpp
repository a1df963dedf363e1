/*
 * Keeps two separate states, each under its own lock: the server list with its default source, and
 * the answers of a speed test. startPing opens the collecting and starts the passes, whose probe
 * threads come back through TradeServerInfo::onPingSuccess to addOnlineAddr until stopPing closes
 * it. Readers get shared pointers, so a server they hold outlives its replacement by setServers.
 */
#include "Halvane/Configure/TradeServerInfo/TradeServers.h"

#include <mutex>

#include "Include/VXLog.h"
#include "VXUtility/Json/Json.h"

// onPingSuccess reports to this instance, whichever list the server belongs to.
TradeServers& TradeServers::getInstance() {
    static TradeServers instance;
    return instance;
}

std::vector<TradeServerInfoPtr> TradeServers::fromJson(const JArr& servers) {
    std::vector<TradeServerInfoPtr> out;
    for (JValue v : servers) {
        if (!v.isObj()) {
            VX_ASSERT_FAIL();
            continue;
        }
        out.push_back(std::make_shared<TradeServerInfo>(JObj(v)));
    }
    return out;
}

bool TradeServers::loadServers(const JArr& servers) {
    std::vector<TradeServerInfoPtr> list = fromJson(servers);
    if (list.empty()) return false;
    setServers(std::move(list));
    return true;
}

void TradeServers::setServers(std::vector<TradeServerInfoPtr> servers) {
    std::unique_lock lock(m_serversLock);
    m_servers.swap(servers);
    // The old records go outside the lock: their passes are joined there.
    lock.unlock();
}

std::vector<TradeServerInfoPtr> TradeServers::getServers() const {
    std::shared_lock lock(m_serversLock);
    return m_servers;
}

size_t TradeServers::size() const {
    std::shared_lock lock(m_serversLock);
    return m_servers.size();
}

TradeServerInfoPtr TradeServers::at(size_t index) const {
    std::shared_lock lock(m_serversLock);
    return index < m_servers.size() ? m_servers[index] : nullptr;
}

void TradeServers::setDefServerSource(DefServerSource source) {
    std::unique_lock lock(m_serversLock);
    m_defSource = std::move(source);
}

TradeServerInfoPtr TradeServers::getDefTradeServerInfo() const {
    DefServerSource source;
    {
        std::shared_lock lock(m_serversLock);
        // Copied so that the source runs without m_serversLock: it takes a lock of its own and may
        // call back into this object.
        source = m_defSource;
    }
    if (source) {
        if (TradeServerInfoPtr current = source()) return current;
    }
    VX_ASSERT_FAIL();
    std::shared_lock lock(m_serversLock);
    return m_servers.empty() ? nullptr : m_servers.front();
}

TradeServerInfoPtr TradeServers::findByName(std::wstring_view name) const {
    std::shared_lock lock(m_serversLock);
    for (const auto& s : m_servers)
        if (s && s->getName() == name) return s;
    return nullptr;
}

TradeServerInfoPtr TradeServers::getTradeServerInfo(std::wstring_view name) const {
    if (TradeServerInfoPtr s = findByName(name)) return s;
    return getDefTradeServerInfo();
}

void TradeServers::startPing() {
    {
        std::unique_lock lock(m_onlineLock);
        // Opened before any pass starts, so the earliest answer is recorded. A server whose pass
        // already runs starts no second one and adds just the answers still to come.
        m_pinging = true;
        m_onlineAddrs.clear();
    }
    for (const auto& s : getServers()) {
        if (!s) {
            VX_ASSERT_FAIL();
            continue;
        }
        std::lock_guard listLock(s->mutex());
        s->startPings(false);
    }
}

// The passes themselves run on; addOnlineAddr ignores their later answers.
void TradeServers::stopPing() {
    std::unique_lock lock(m_onlineLock);
    m_pinging = false;
    m_onlineAddrs.clear();
}

void TradeServers::addOnlineAddr(const TradeServerInfoPtr& server, const CTPAddrPtr& addr) {
    if (!server || !addr) {
        std::shared_lock lock(m_onlineLock);
        // The server is empty when an answer arrives while its object is being destroyed; that is
        // recorded only during a speed test.
        if (m_pinging) VX_ASSERT_FAIL();
        return;
    }
    std::unique_lock lock(m_onlineLock);
    // Tested under the lock that guards the append, so no answer slips in after stopPing has
    // emptied the list.
    if (m_pinging) m_onlineAddrs.emplace_back(server, addr);
}

std::pair<TradeServerInfoPtr, CTPAddrPtr> TradeServers::getOnlineAddr(size_t index) const {
    std::shared_lock lock(m_onlineLock);
    // The list can be emptied between getOnlineAddrCount and this call, so an index that was valid
    // may give the empty pair.
    if (index >= m_onlineAddrs.size()) return {};
    return m_onlineAddrs[index];
}

size_t TradeServers::getOnlineAddrCount() const {
    std::shared_lock lock(m_onlineLock);
    return m_onlineAddrs.size();
}
