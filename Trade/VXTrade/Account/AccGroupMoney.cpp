// The group's money: the sum of its logged-in members' money blocks, built
// again only when every member asked in the current cycle has answered.
#include <mutex>

#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/AccountBase.h"

void AccGroup::resetMoney() {
    // Fields 1 to 15, 20 and 21 at 0; the locally computed ones absent.
    moneyInfo().reset();
}

void AccGroup::queryMoney() {
    bool none = false;
    {
        std::unique_lock money(m_moneyLock);
        m_moneyPending.clear();
        std::shared_lock members(m_memberLock);
        for (const AccountRef& a : m_accs) {
            if (!a || !a->isLogined()) continue;
            m_moneyPending.insert(a->getID());
            a->queryMoney();
        }
        if (m_moneyPending.empty()) {
            resetMoney();
            none = true;
        }
    }
    if (none) postEvent(kMsgMoneyChanged);
}

bool AccGroup::recalcMoney() {
    std::shared_lock lock(m_memberLock);
    if (m_accs.empty()) {
        resetMoney();
        return true;
    }
    for (const AccountRef& a : m_accs)
        if (a && a->isLogined()) a->recalcMoney();
    return true;
}

void AccGroup::calcMoneyUnsafe(uint32_t accountId) {
    {
        std::unique_lock money(m_moneyLock);
        m_moneyPending.erase(accountId);
        if (!m_moneyPending.empty()) return;
        // Always from the reset state, so that summing again never grows a field;
        // readers see the old totals until the new ones are complete.
        MoneyInfo::WriteScope sums(moneyInfo());
        resetMoney();
        std::shared_lock members(m_memberLock);
        for (const AccountRef& a : m_accs) {
            if (!a) {
                VX_ASSERT_FAIL();
                continue;
            }
            if (a->isLogined()) moneyInfo().add(a->getMoneyInfo());
        }
    }
    postEvent(kMsgMoneyChanged);
}

size_t AccGroup::pendingMoneyCount() const {
    std::shared_lock lock(m_moneyLock);
    return m_moneyPending.size();
}

void AccGroup::setDefSelected(bool selected) {
    if (!selected) {
        m_moneyTimer.stop();
        return;
    }
    const auto period = static_cast<uint32_t>(TimingProfile::getInstance().groupMoneyPeriod.count());
    m_moneyTimer.start(0, period, [weak = weak_from_this()] {
        if (const auto self = std::static_pointer_cast<AccGroup>(weak.lock())) self->queryMoney();
    });
}
