/*
 * Hands out server addresses in rotation, either whole entries through next() or single socket
 * addresses through nextSockAddr(). Both move the same m_nextIndex and m_current, so calls to one
 * shift the position of the other.
 */
#include "VXQuotation/Vexo/NetAddr.h"

#include <algorithm>
#include <random>

#include "Include/VXLog.h"

NetAddr::NetAddr(const char* host, int port) : m_port(port) {
    if (host) m_host.assign(host, strnlen(host, kMaxHostChars));
    update();
}

void NetAddr::update() {
    m_addrs.clear();
    if (m_host.empty()) {
        VX_ASSERT_FAIL();
        return;
    }
    m_addrs = SockAddr::resolve(m_host.c_str(), static_cast<uint16_t>(m_port));
    try {
        std::random_device rd;
        std::mt19937 gen(rd());
        std::shuffle(m_addrs.begin(), m_addrs.end(), gen);
    } catch (const std::exception& e) {
        // Without a random device the addresses keep the resolver's order.
        VXLOG_WARN("NetAddr shuffle: {}", e.what());
    }
}

NetAddrPtr NetAddrList::next() {
    if (m_list.empty()) return nullptr;
    if (m_nextIndex >= m_list.size()) m_nextIndex = 0;
    m_current = m_list[m_nextIndex++];
    return m_current;
}

NetAddrPtr NetAddrList::takeNextEntry() {
    if (m_nextIndex >= m_list.size()) return nullptr;
    NetAddrPtr entry = m_list[m_nextIndex++];
    // Resolved anew at each turn, so the entry picks up changed DNS answers and a new random
    // order.
    if (entry) entry->update();
    return entry;
}

SockAddrPtr NetAddrList::nextSockAddr() {
    if (m_list.empty()) return nullptr;
    // Entries with two and one addresses give A1, A2, B1, then start over at A. The second pass
    // makes that restart, and stopping after it returns null when nothing resolves.
    for (int pass = 0; pass < 2; ++pass) {
        if (!m_current) m_current = takeNextEntry();
        while (m_current) {
            const auto& addrs = m_current->getAddrs();
            if (m_nextSockIndex < addrs.size()) return addrs[m_nextSockIndex++];
            m_nextSockIndex = 0;
            m_current = takeNextEntry();
        }
        m_nextIndex = 0;
    }
    return nullptr;
}
