// Crossing: the configured server list lives with the application's settings
// (Halvane/Configure), which the main quote connection reads to pick a server.
#include "VXQuotation/Vexo/QuoteAddresses.h"

#include <algorithm>
#include <mutex>
#include <random>

#include "Include/VXLog.h"

bool QuoteAddresses::anyConfigured() { return !QuoteServerAddrs::getInstance().getServers().empty(); }

// Takes no lock itself, so the caller can check emptyUnsafe() and refill under one exclusive lock.
void QuoteAddresses::reloadUnsafe() {
    m_list.clear();
    for (const QuoteServerAddressPtr& entry : QuoteServerAddrs::getInstance().getServers()) {
        // An entry of another type is left out with an assertion, so the list holds no null
        // pointer and pop1() returns null only when it is empty.
        auto addr = std::dynamic_pointer_cast<const QuoteServerAddress>(entry);
        if (addr) m_list.push_back(std::move(addr));
        else VX_ASSERT_FAIL();
    }
    if (m_list.empty()) {
        VX_ASSERT_FAIL();
        return;
    }
    std::random_device seed;
    std::mt19937 rng(seed());
    std::shuffle(m_list.begin(), m_list.end(), rng);
}

// Locks by itself, so a thread already holding lock() must not call it: the mutex is not
// recursive.
std::shared_ptr<const QuoteServerAddress> QuoteAddresses::pop1() {
    std::unique_lock<std::shared_mutex> lk(m_lock);
    if (m_list.empty()) return nullptr;
    auto addr = std::move(m_list.back());
    m_list.pop_back();
    return addr;
}

void QuoteAddresses::clear() {
    std::unique_lock<std::shared_mutex> lk(m_lock);
    m_list.clear();
}
