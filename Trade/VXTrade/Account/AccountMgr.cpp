#include "Trade/VXTrade/Account/AccountMgr.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeCodes/CTPCodesSocket.h"

namespace {

bool lessUserID(const AccountRef& a, std::string_view userId) {
    return std::string_view(a->getUserId()) < userId;  // unsigned byte order
}

bool lessGroupName(const AccGroupRef& g, std::wstring_view name) {
    const std::wstring own = g->getName();
    return std::lexicographical_compare(own.begin(), own.end(), name.begin(), name.end(),
                                        [](wchar_t x, wchar_t y) { return static_cast<uint16_t>(x) < static_cast<uint16_t>(y); });
}

bool lessGroupByName(const AccGroupRef& a, const AccGroupRef& b) { return lessGroupName(a, b->getName()); }

template <class Ref>
void insertByID(std::vector<Ref>& list, const Ref& ref) {
    auto it = std::lower_bound(list.begin(), list.end(), ref->getID(),
                               [](const Ref& r, uint32_t id) { return r->getID() < id; });
    if (it != list.end() && (*it)->getID() == ref->getID()) return;
    list.insert(it, ref);
}

template <class Ref>
Ref findByID(const std::vector<Ref>& list, uint32_t id) {
    auto it = std::lower_bound(list.begin(), list.end(), id, [](const Ref& r, uint32_t v) { return r->getID() < v; });
    return it != list.end() && (*it)->getID() == id ? *it : nullptr;
}

template <class T>
T byIndex(const std::vector<T>& list, size_t n) {
    return n < list.size() ? list[n] : nullptr;
}

}  // namespace

std::atomic<uint32_t> AccountMgr::s_maxAccID{0};

AccountMgr& AccountMgr::getInstance() {
    static AccountMgr mgr{Wired{}};
    return mgr;
}

// The services are created inside this constructor, so they outlive the
// manager and its destructor can take the sources back.
AccountMgr::AccountMgr(Wired) : m_wired(true) {
    TradeServers::getInstance().setDefServerSource([this] { return getDefTradeServerInfo(); });
    TradeCodesReceiver::getInstance().setLoginAccountSource([this]() -> std::shared_ptr<TradeBase> {
        AccountRef login = getLoginAccRef();
        return login ? login->getSelf() : nullptr;
    });
}

AccountMgr::~AccountMgr() {
    if (!m_wired) return;
    TradeServers::getInstance().setDefServerSource({});
    TradeCodesReceiver::getInstance().setLoginAccountSource({});
}

TradeServerInfoPtr AccountMgr::getDefTradeServerInfo() const {
    std::shared_lock lock(m_lock);
    return m_loginAcc ? m_loginAcc->getAccountServer() : nullptr;
}

uint32_t AccountMgr::newAccID() {
    uint32_t id;
    do {
        id = ++s_maxAccID;
        if (id == 0) id = ++s_maxAccID;
    } while (id == 1);
    return id;
}

void AccountMgr::post(uint32_t eventId) { CompanyMsgCenter::getInstance()._post(eventId); }

// ---- lookups ----

AccountRef AccountMgr::getAccRefUnsafe(uint32_t id) const { return findByID(m_accs, id); }

AccountRef AccountMgr::getAccRef(uint32_t id) const {
    std::shared_lock lock(m_lock);
    return getAccRefUnsafe(id);
}

AccountRef AccountMgr::getAccRefByUserID(std::string_view userId) const {
    std::shared_lock lock(m_lock);
    auto it = std::lower_bound(m_accsByUserID.begin(), m_accsByUserID.end(), userId, lessUserID);
    return it != m_accsByUserID.end() && (*it)->getUserId() == userId ? *it : nullptr;
}

AccountRef AccountMgr::getAccRefByIndex(size_t n) const {
    std::shared_lock lock(m_lock);
    return byIndex(m_accs, n);
}

AccountRef AccountMgr::getNoGroupAccRefByIndex(size_t n) const {
    std::shared_lock lock(m_lock);
    VX_ASSERT(n < m_noGroupAccs.size());
    return byIndex(m_noGroupAccs, n);
}

AccountRef AccountMgr::getLoginAccRef() const {
    std::shared_lock lock(m_lock);
    return m_loginAcc;
}

AccRefSet AccountMgr::getAccRefs() const {
    std::shared_lock lock(m_lock);
    return m_accs;
}

size_t AccountMgr::getAccCount() const {
    std::shared_lock lock(m_lock);
    return m_accs.size();
}

size_t AccountMgr::getNoGroupAccCount() const {
    std::shared_lock lock(m_lock);
    return m_noGroupAccs.size();
}

AccGroupRef AccountMgr::getAccGroupRefByIDUnsafe(uint32_t id) const { return findByID(m_groupsByID, id); }

AccGroupRef AccountMgr::getAccGroupRefByID(uint32_t id) const {
    std::shared_lock lock(m_lock);
    return getAccGroupRefByIDUnsafe(id);
}

AccGroupRef AccountMgr::getAccGroupRefByNameUnsafe(std::wstring_view name) const {
    auto it = std::lower_bound(m_groupsByName.begin(), m_groupsByName.end(), name, lessGroupName);
    return it != m_groupsByName.end() && (*it)->getName() == name ? *it : nullptr;
}

AccGroupRef AccountMgr::getAccGroupRefByName(std::wstring_view name) const {
    std::shared_lock lock(m_lock);
    return getAccGroupRefByNameUnsafe(name);
}

AccGroupRef AccountMgr::getAccGroupRefByIndex(size_t n) const {
    std::shared_lock lock(m_lock);
    return byIndex(m_groupsByName, n);
}

size_t AccountMgr::getAccGroupCount() const {
    std::shared_lock lock(m_lock);
    return m_groupsByName.size();
}

std::shared_ptr<SelAccGroupBase> AccountMgr::getSelRefByID(uint32_t id) const {
    std::shared_lock lock(m_lock);
    if (AccountRef acc = getAccRefUnsafe(id)) return acc;
    return getAccGroupRefByIDUnsafe(id);
}

SelAccGroup AccountMgr::getSelAccGroup(const SelAccGroupKeyView& key) const {
    std::shared_lock lock(m_lock);
    switch (key.getType()) {
        case SelAccGroupKeyView::kNone: return {};
        case SelAccGroupKeyView::kAccount: return SelAccGroup(getAccRefUnsafe(key.getID()));
        case SelAccGroupKeyView::kGroup: return SelAccGroup(getAccGroupRefByIDUnsafe(key.getID()));
        default: VX_ASSERT_FAIL(); return {};
    }
}

// ---- accounts ----

void AccountMgr::addAccUnsafe(const AccountRef& account) {
    if (!VX_ASSERT(account)) return;
    if (!m_loginAcc) m_loginAcc = account;
    VX_ASSERT(account->getID() != 0);
    if (getAccRefUnsafe(account->getID())) return;
    const std::string_view userId = account->getUserId();
    auto it = std::lower_bound(m_accsByUserID.begin(), m_accsByUserID.end(), userId, lessUserID);
    // A second account of the same user id is listed, but looked up by user id
    // the first one answers.
    if (it == m_accsByUserID.end() || (*it)->getUserId() != userId) m_accsByUserID.insert(it, account);
    insertByID(m_accs, account);
}

void AccountMgr::addAccToNoGroupUnsafe(const AccountRef& account) { insertByID(m_noGroupAccs, account); }

void AccountMgr::removeAccFromNoGroupUnsafe(const AccountRef& account) {
    std::erase(m_noGroupAccs, account);
}

void AccountMgr::addAcc(const AccountRef& account, const AccGroupRef& group) {
    if (!account) return;
    bool defChanged = false;
    {
        std::unique_lock lock(m_lock);
        account->setGroup(group);
        if (group) group->_addAcc(account);
        else addAccToNoGroupUnsafe(account);
        addAccUnsafe(account);
        if (m_defKey.getType() == SelAccGroupKeyView::kNone || m_defKey.getID() == 0) {
            VX_ASSERT(!m_defSel);
            m_defSel = SelAccGroup(account);
            m_defKey = SelAccGroupKey(m_defSel);
            defChanged = true;
        }
    }
    if (defChanged) post(kDefSelChanged);
    post(kAccAdded);
}

void AccountMgr::removeAccUnsafe(const AccountRef& account) {
    if (!VX_ASSERT(account)) return;
    // Only this account's own entry: a duplicate of its user id may hold it.
    std::erase(m_accsByUserID, account);
    std::erase(m_accs, account);
    removeAccFromNoGroupUnsafe(account);
    m_deletedUserIDs.insert(account->getUserId());
}

std::wstring AccountMgr::delAcc(const AccountRef& account) {
    if (!account) return kNoAccount;
    account->setStarted(false);
    account->serverLink().releaseAddr();
    account->releaseApi();
    account->stopReconnectTimer();
    bool defChanged = false;
    {
        std::unique_lock lock(m_lock);
        if (!VX_ASSERT(getAccRefUnsafe(account->getID()) == account)) return kNoAccount;
        if (AccGroupRef group = account->getGroup()) group->_removeAcc(account->getID());
        removeAccUnsafe(account);
        if (m_defKey.getType() == SelAccGroupKeyView::kAccount && m_defKey.getID() == account->getID())
            defChanged = setDefSelAccGroupUnsafe(SelAccGroup(m_loginAcc));
    }
    post(kAccDeleted);
    if (defChanged) post(kDefSelChanged);
    return {};
}

std::wstring AccountMgr::setAccToGroup(const AccountRef& account, const AccGroupRef& group) {
    if (!VX_ASSERT(account)) return kEmptyAccount;
    const AccGroupRef current = account->getGroup();
    if (current == group) return {};
    {
        std::unique_lock lock(m_lock);
        if (current) current->_removeAcc(account->getID());
        account->setGroup(group);
        if (group) group->_addAcc(account);
        if (!group) addAccToNoGroupUnsafe(account);
        else if (!current) removeAccFromNoGroupUnsafe(account);
    }
    post(kGroupMembersChanged);
    return {};
}

void AccountMgr::setLoginAcc(AccountRef account) {
    std::unique_lock lock(m_lock);
    m_loginAcc = std::move(account);
}

// ---- groups ----

AccGroupRef AccountMgr::newAccGroup(std::wstring_view name) {
    if (!VX_ASSERT(!name.empty())) return nullptr;
    // Looked up by the name as it will be kept, so two long names that agree in
    // their first 31 code units do not make two groups of one name.
    const std::wstring kept = AccGroup::cutName(name);
    if (AccGroupRef held = getAccGroupRefByName(kept)) {
        VX_ASSERT_FAIL();
        return held;
    }
    auto group = std::make_shared<AccGroup>(kept);
    {
        std::unique_lock lock(m_lock);
        if (AccGroupRef raced = getAccGroupRefByNameUnsafe(kept)) return raced;
        m_groupsByName.insert(std::lower_bound(m_groupsByName.begin(), m_groupsByName.end(), kept, lessGroupName),
                              group);
        VX_ASSERT(!getAccGroupRefByIDUnsafe(group->getID()));
        insertByID(m_groupsByID, group);
    }
    post(kGroupAdded);
    return group;
}

void AccountMgr::delAccGroup(const AccGroupRef& group) {
    if (!VX_ASSERT(group)) return;
    const AccRefSet members = group->getAccs();
    bool defChanged = false;
    {
        std::unique_lock lock(m_lock);
        auto it = std::find(m_groupsByName.begin(), m_groupsByName.end(), group);
        if (!VX_ASSERT(it != m_groupsByName.end())) return;
        m_groupsByName.erase(it);
        std::erase(m_groupsByID, group);
        for (const AccountRef& acc : members) {
            if (!VX_ASSERT(acc)) continue;
            acc->setGroup(nullptr);
            addAccToNoGroupUnsafe(acc);
        }
        if (m_defKey == *group) defChanged = setDefSelAccGroupUnsafe(SelAccGroup(m_loginAcc));
    }
    group->_clearAccs();
    if (!members.empty()) post(kGroupMembersChanged);
    post(kGroupDeleted);
    if (defChanged) post(kDefSelChanged);
}

void AccountMgr::setAccGroupName(const AccGroupRef& group, std::wstring_view name) {
    if (!VX_ASSERT(group)) return;
    {
        std::unique_lock lock(m_lock);
        const std::wstring kept = AccGroup::cutName(name);
        if (!VX_ASSERT(!kept.empty() && kept != group->getName())) return;
        VX_ASSERT(!getAccGroupRefByNameUnsafe(kept));
        group->setName(kept);
        std::sort(m_groupsByName.begin(), m_groupsByName.end(), lessGroupByName);
    }
    post(kGroupRenamed);
}

// ---- default selection ----

bool AccountMgr::setDefSelAccGroupUnsafe(const SelAccGroup& selection) {
    if (!VX_ASSERT(selection)) return false;
    if (selection.get() == m_defSel.get()) return false;
    if (m_defSel) m_defSel.get()->setDefSelected(false);
    m_defSel = selection;
    m_defKey = SelAccGroupKey(selection);
    selection.get()->setDefSelected(true);
    return true;
}

bool AccountMgr::setDefSelAccGroup(const SelAccGroup& selection) {
    bool changed;
    {
        std::unique_lock lock(m_lock);
        changed = setDefSelAccGroupUnsafe(selection);
    }
    if (changed) post(kDefSelChanged);
    return changed;
}

SelAccGroup AccountMgr::getDefSelAccGroup() const {
    std::shared_lock lock(m_lock);
    return m_defSel;
}

SelAccGroupKey AccountMgr::getDefSelKey() const {
    std::shared_lock lock(m_lock);
    return m_defKey;
}

void AccountMgr::loadDefSelAccGroup(const SelAccGroupKey& key, const SelAccGroup& fallback) {
    SelAccGroup sel;
    if (key.getType() != SelAccGroupKeyView::kNone && key.getID() != 0) {
        sel = getSelAccGroup(key);
        if (!VX_ASSERT(sel)) return;
    } else {
        sel = fallback ? fallback : SelAccGroup(getAccRefByIndex(0));
        if (!sel) return;
    }
    {
        std::unique_lock lock(m_lock);
        VX_ASSERT(!m_defSel);
        m_defSel = sel;
        m_defKey = SelAccGroupKey(sel);
    }
    post(kDefSelChanged);
}

std::set<std::string> AccountMgr::getDeletedUserIDs() const {
    std::shared_lock lock(m_lock);
    return m_deletedUserIDs;
}

void AccountMgr::clear() {
    std::unique_lock lock(m_lock);
    m_loginAcc.reset();
    m_accs.clear();
    m_accsByUserID.clear();
    m_noGroupAccs.clear();
    m_groupsByName.clear();
    m_groupsByID.clear();
    m_defSel = {};
}
