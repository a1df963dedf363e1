#include "Trade/VXTrade/Account/AccGroup.h"

#include <algorithm>
#include <mutex>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountMgr.h"

bool LessAccRefByID::operator()(const AccountRef& a, const AccountRef& b) const {
    if (!VX_ASSERT(a && b)) return !a && b;
    return a->getID() < b->getID();
}

AccGroup::AccGroup(std::wstring_view name) : AccGroup(AccountMgr::newAccID(), name, true) {}

AccGroup::AccGroup(uint32_t id, std::wstring_view name, bool multiple)
    : AccAndGroupBase(id), m_name(cutName(name)), m_searchKey(pinyinInitialsString(m_name)), m_multiple(multiple) {}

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
    m_searchKey = pinyinInitialsString(m_name);
}

std::wstring AccGroup::getSearchKey() const {
    std::shared_lock lock(m_lock);
    return m_searchKey;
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

void AccGroup::_addAcc0(const AccountRef& account) {
    if (!VX_ASSERT(account)) return;
    std::unique_lock lock(m_lock);
    // Rows arrive ordered by group, then id: appending keeps the order.
    if (!m_accs.empty() && !LessAccRefByID()(m_accs.back(), account)) {
        auto it = std::lower_bound(m_accs.begin(), m_accs.end(), account, LessAccRefByID());
        if (it != m_accs.end() && (*it)->getID() == account->getID()) return;
        m_accs.insert(it, account);
        return;
    }
    m_accs.push_back(account);
}

bool AccGroup::queryMaxOrderVolume(const std::string& tradeCode, char direction, char offsetFlag, char hedgeFlag) {
    bool asked = false;
    for (const AccountRef& acc : getAccs())
        if (acc && acc->isLogined()) asked |= acc->queryMaxOrderVolume(tradeCode, direction, offsetFlag, hedgeFlag);
    return asked;
}

std::shared_ptr<StoredGroup> AccGroup::storedRef() {
    auto self = std::static_pointer_cast<AccGroup>(shared_from_this());
    return std::shared_ptr<StoredGroup>(self, &m_stored);
}

std::shared_ptr<AccGroup> AccGroup::fromStored(const std::shared_ptr<StoredGroup>& stored) {
    const auto* view = dynamic_cast<const Stored*>(stored.get());
    if (!view) return nullptr;
    return std::static_pointer_cast<AccGroup>(view->group().shared_from_this());
}
