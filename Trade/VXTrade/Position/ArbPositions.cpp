#include "Trade/VXTrade/Position/ArbPositions.h"

#include <algorithm>
#include <mutex>

#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeDataType.h"

void ArbDetailPositions::addDPosUnsafe(const ArbDPosInfoRef& pos) {
    if (!VX_ASSERT(pos)) return;
    auto it = std::lower_bound(m_details.begin(), m_details.end(), pos->getID(),
                               [](const ArbDPosInfoRef& p, int32_t id) { return p->getID() > id; });
    m_details.insert(it, pos);
}

void ArbDetailPositions::removeDPosUnsafe(const ArbDPosInfoRef& pos) { std::erase(m_details, pos); }

bool ArbDetailPositions::hasAccount(int32_t accountId) const {
    std::shared_lock lock(m_lock);
    return std::any_of(m_details.begin(), m_details.end(),
                       [accountId](const ArbDPosInfoRef& p) { return p && p->hasAccount(accountId); });
}

ArbPositions& ArbPositions::getInstance() {
    static ArbPositions positions;
    return positions;
}

bool ArbPositions::hasAccArb(const AccKey& acc) const { return m_details.hasAccount(acc.getAccountID()); }
