#include "Trade/VXTrade/Account/AccGroup.h"

#include <algorithm>
#include <mutex>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountMgr.h"

bool LessAccRefByID::operator()(const AccountRef& a, const AccountRef& b) const {
    if (!VX_ASSERT(a && b)) return !a && b;
    return a->getID() < b->getID();
}

AccGroup::AccGroup(std::wstring_view name) : AccGroup(AccountMgr::newAccID(), name, true) {}

AccGroup::AccGroup(uint32_t id, std::wstring_view name, bool multiple)
    : AccAndGroupBase(id), m_name(cutName(name)), m_multiple(multiple) {}

bool AccGroup::isLogined() const {
    std::shared_lock lock(m_lock);
    return std::any_of(m_accs.begin(), m_accs.end(), [](const AccountRef& a) { return a && a->isLogined(); });
}

std::wstring AccGroup::getName() const {
    std::shared_lock lock(m_lock);
    return m_name;
}

void AccGroup::setName(std::wstring_view name) {
    std::unique_lock lock(m_lock);
    m_name = cutName(name);
}

AccRefSet AccGroup::getAccs() const {
    std::shared_lock lock(m_lock);
    return m_accs;
}

size_t AccGroup::getAccCount() const {
    std::shared_lock lock(m_lock);
    return m_accs.size();
}

void AccGroup::_addAcc(const AccountRef& account) {
    if (!VX_ASSERT(account)) return;
    std::unique_lock lock(m_lock);
    auto it = std::lower_bound(m_accs.begin(), m_accs.end(), account, LessAccRefByID());
    if (it != m_accs.end() && (*it)->getID() == account->getID()) return;
    m_accs.insert(it, account);
}

void AccGroup::_removeAcc(uint32_t accountId) {
    std::unique_lock lock(m_lock);
    std::erase_if(m_accs, [accountId](const AccountRef& a) { return a && a->getID() == accountId; });
}

void AccGroup::_clearAccs() {
    std::unique_lock lock(m_lock);
    m_accs.clear();
}
