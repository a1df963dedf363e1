/*
 * Keeps the accounts and account groups, the login account and the default selection in sorted
 * lists under one reader-writer lock. Functions ending in Unsafe expect the caller to hold that
 * lock, as does _setDefSelAccGroup, while _addAccGroup takes it itself. Additions, group moves and
 * renames queue the item for the store and post an event once the lock is released. The
 * constructor and attachStore hand callbacks to other services, and the destructor takes them
 * back. A store must be attached before load, which reads groups, then accounts, then settles the
 * default selection.
 */
#include "Trade/VXTrade/Account/AccountMgr.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/LocalData/LocalIds.h"
#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/Thread/ThreadPool.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Position/ArbPositions.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "Trade/VXTrade/TradeCodes/CTPCodesSocket.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXUtility/Json/Json.h"

namespace {

bool lessUserID(const AccountRef& a, std::string_view userId) {
    return std::string_view(a->getUserId()) < userId;  // unsigned byte order
}

// Names are compared code unit by code unit as unsigned values, without any locale. Insertion,
// sorting and lookup in m_groupsByName all use this order; a different one in any of them would
// make the binary search miss names.
bool lessGroupName(const AccGroupRef& g, std::wstring_view name) {
    const std::wstring own = g->getName();
    return std::lexicographical_compare(own.begin(), own.end(), name.begin(), name.end(),
                                        [](wchar_t x, wchar_t y) { return static_cast<uint16_t>(x) < static_cast<uint16_t>(y); });
}

bool lessGroupByName(const AccGroupRef& a, const AccGroupRef& b) {
    // A null entry is reported and sorts before the others. Two nulls count as equal, which keeps
    // the strict order that the sort requires.
    if (!VX_ASSERT(a && b)) return !a && b;
    return lessGroupName(a, b->getName());
}

template <class Ref>
bool lessByID(const Ref& a, const Ref& b) {
    if (!VX_ASSERT(a && b)) return !a && b;
    return a->getID() < b->getID();
}

// Keeps the list ascending and free of double ids: with 2, 5 and 9 held, 7 goes in before 9, while
// a second 5 changes nothing, even if it is another object.
template <class Ref>
void insertByID(std::vector<Ref>& list, const Ref& ref) {
    auto it = std::lower_bound(list.begin(), list.end(), ref->getID(),
                               [](const Ref& r, uint32_t id) { return r->getID() < id; });
    if (it != list.end() && (*it)->getID() == ref->getID()) return;
    list.insert(it, ref);
}

// Needs a list ascending by id and without null entries, as each probed entry is dereferenced.
// With 2, 5 and 9 held, a search for 6 lands on 9, whose id differs, and gives null.
template <class Ref>
Ref findByID(const std::vector<Ref>& list, uint32_t id) {
    auto it = std::lower_bound(list.begin(), list.end(), id, [](const Ref& r, uint32_t v) { return r->getID() < v; });
    return it != list.end() && (*it)->getID() == id ? *it : nullptr;
}

// An index past the end gives null, so a caller whose row number went stale between two calls gets
// no entry.
template <class T>
T byIndex(const std::vector<T>& list, size_t n) {
    return n < list.size() ? list[n] : nullptr;
}

// Sorts a list loaded in another order; equal neighbours are reported, kept.
template <class Ref, class Less, class Same>
void sortLoaded(std::vector<Ref>& list, Less less, Same same) {
    // The sort is stable, so entries of equal key keep their load order and lower_bound later
    // answers with the one loaded first.
    std::stable_sort(list.begin(), list.end(), less);
    for (size_t i = 1; i < list.size(); ++i)
        if (list[i - 1] && list[i] && same(list[i - 1], list[i])) VX_ASSERT_FAIL();
}

}  // namespace

// attachStore publishes the store here without taking m_lock, hence the atomic pointer.
std::atomic<LocalData*> AccountMgr::s_store{nullptr};

AccountMgr& AccountMgr::getInstance() {
    static AccountMgr mgr{Wired{}};
    return mgr;
}

// The services are created inside this constructor, so they outlive the
// manager and its destructor can take the sources back.
AccountMgr::AccountMgr(Wired) : m_wired(true) {
    // This source and the next one lock m_lock for reading when called, so they must not be
    // invoked by a thread that holds it exclusively.
    TradeServers::getInstance().setDefServerSource([this] { return getDefTradeServerInfo(); });
    TradeCodesReceiver::getInstance().setLoginAccountSource([this]() -> std::shared_ptr<TradeBase> {
        AccountRef login = getLoginAccRef();
        return login ? login->getSelf() : nullptr;
    });
    // Spread texts name a leg's account by its user id and display name.
    CatalogueServices::update([this](CatalogueServices& s) {
        // Gives false and leaves both texts untouched when the id names no account. Ids below 1
        // are refused before the cast, as -1 would turn into 4294967295.
        s.accountTexts = [this](int32_t id, std::wstring& idText, std::wstring& name) {
            const AccountRef acc = id > 0 ? getAccRef(static_cast<uint32_t>(id)) : nullptr;
            if (!acc) return false;
            idText = to_wide(acc->getUserId());
            name = acc->getShowName();
            return true;
        };
        s.codesUpdated = [this](bool ownCodes) { onCodesUpdated(ownCodes); };
    });
}

AccountMgr::~AccountMgr() {
    // The store outlives a manager only in tests; it must not call back here.
    if (m_store) attachStore(nullptr);
    // Only a wired manager set these sources; another instance going away must not empty them.
    if (!m_wired) return;
    TradeServers::getInstance().setDefServerSource({});
    TradeCodesReceiver::getInstance().setLoginAccountSource({});
    CatalogueServices::update([](CatalogueServices& s) {
        s.accountTexts = nullptr;
        s.codesUpdated = nullptr;
    });
}

// Gives the store the callbacks through which it asks about accounts, groups and the default
// selection and returns saved orders. A different store attached earlier loses its hooks first,
// and null only detaches. The hooks capture this manager, so they must not outlive it; the
// destructor sees to that.
void AccountMgr::attachStore(LocalData* store) {
    if (m_store && m_store != store) m_store->setOwnerHooks({});
    m_store = store;
    s_store.store(store);
    if (!store) return;
    LocalData::OwnerHooks hooks;
    hooks.isHeldAccount = [this](int32_t id) { return id > 0 && getAccRef(static_cast<uint32_t>(id)) != nullptr; };
    hooks.defaultSelection = [this] {
        const SelAccGroupKey key = getDefSelKey();
        return std::make_pair(key.getType(), static_cast<int32_t>(key.getID()));
    };
    hooks.findGroup = [this](int32_t id) -> std::shared_ptr<StoredGroup> {
        const AccGroupRef group = id > 0 ? getAccGroupRefByID(static_cast<uint32_t>(id)) : nullptr;
        return group ? group->storedRef() : nullptr;
    };
    // Saved root orders go back to their account; a group's to the group's orders.
    hooks.findOrderOwner = [this](int32_t id) -> std::function<void(const JDoc&)> {
        // Accounts are tried before groups, and an id that names neither gives an empty function.
        // The loader returned holds a weak reference, so an account or group that goes before its
        // order is loaded is skipped and not kept alive.
        const AccountRef account = id > 0 ? getAccRef(static_cast<uint32_t>(id)) : nullptr;
        if (!account) {
            const AccGroupRef group = id > 0 ? getAccGroupRefByID(static_cast<uint32_t>(id)) : nullptr;
            if (!group) return nullptr;
            return [weak = std::weak_ptr<AccGroup>(group)](const JDoc& doc) {
                if (const AccGroupRef g = weak.lock()) g->loadOrder(doc.root());
            };
        }
        return [weak = std::weak_ptr<Account>(account)](const JDoc& doc) {
            if (const AccountRef a = weak.lock()) a->loadOrder(doc.root());
        };
    };
    // Spread orders belong to no account: the spread registry rebuilds them.
    hooks.loadArbOrder = [](const JDoc& doc) { ArbPositions::getInstance().newArbSmartOrder(doc.root()); };
    // One catch-up per account after the whole load, not one per restored root.
    hooks.ordersLoaded = [this] {
        for (const AccountRef& account : copyAccs())
            if (account) account->catchUpRestored();
    };
    store->setOwnerHooks(std::move(hooks));
}

// With no store attached nothing is queued and the change lives in memory only.
void AccountMgr::queueAcc(const AccountRef& account) {
    if (LocalData* store = getStore()) store->addAccRef(account->storedRef());
}

void AccountMgr::queueGroup(const AccGroupRef& group) {
    if (LocalData* store = getStore()) store->addAccGroupRef(group->storedRef());
}

TradeServerInfoPtr AccountMgr::getDefTradeServerInfo() const {
    std::shared_lock lock(m_lock);
    return m_loginAcc ? m_loginAcc->getAccountServer() : nullptr;
}

// ---- the id counter: the store's, shared by accounts and groups ----

uint32_t AccountMgr::newAccID() { return static_cast<uint32_t>(LocalIds::takeAccId()); }

uint32_t AccountMgr::getMaxAccID() { return static_cast<uint32_t>(LocalIds::AccID.load()); }

// Sets the counter outright, to a lower value too. loadAccsFromFile therefore compares it with the
// loaded ids afterwards.
void AccountMgr::setMaxAccID(uint32_t id) { LocalIds::AccID.exchange(static_cast<int32_t>(id)); }

void AccountMgr::post(uint32_t eventId) { CompanyMsgCenter::getInstance()._post(eventId); }

// ---- lookups ----

AccountRef AccountMgr::_getAccRefUnsafe(uint32_t id) const { return findByID(m_accs, id); }

AccountRef AccountMgr::getAccRef(uint32_t id) const {
    std::shared_lock lock(m_lock);
    return _getAccRefUnsafe(id);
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

// Prefers the login account; otherwise the logged-in account with the lowest id answers, since
// m_accs is ascending by id. Null when no account is logged in.
AccountRef AccountMgr::getLoginedAccRef() const {
    std::shared_lock lock(m_lock);
    if (m_loginAcc && m_loginAcc->isLogined()) return m_loginAcc;
    for (const AccountRef& acc : m_accs)
        if (acc && acc->isLogined()) return acc;
    return nullptr;
}

std::vector<AccountRef> AccountMgr::getLogoutAccRefs() const {
    std::vector<AccountRef> out;
    std::shared_lock lock(m_lock);
    for (const AccountRef& acc : m_accs)
        if (acc && !acc->isLogined()) out.push_back(acc);
    return out;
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

// The index is a position in name order, so it holds only until a group is added, renamed or
// deleted. The search goes by pointer, and a null or unlisted group gives -1.
int32_t AccountMgr::getAccGroupIndex(const AccGroupRef& group) const {
    std::shared_lock lock(m_lock);
    auto it = std::find(m_groupsByName.begin(), m_groupsByName.end(), group);
    if (!group || it == m_groupsByName.end()) {
        VX_ASSERT_FAIL();
        return -1;
    }
    return static_cast<int32_t>(it - m_groupsByName.begin());
}

size_t AccountMgr::getAccGroupCount() const {
    std::shared_lock lock(m_lock);
    return m_groupsByName.size();
}

// Accounts and groups draw their ids from one counter, so a bare id is enough to tell them apart.
// Both lists are searched under a single lock and so show the same state.
std::shared_ptr<SelAccGroupBase> AccountMgr::getSelRefByID(uint32_t id) const {
    std::shared_lock lock(m_lock);
    if (AccountRef acc = _getAccRefUnsafe(id)) return acc;
    return getAccGroupRefByIDUnsafe(id);
}

// Here the type in the key decides which list is searched, so an account id under a group key
// finds no account. loadDefSelAccGroup relies on getting an empty selection for a key that names
// nothing.
SelAccGroup AccountMgr::getSelAccGroup(const SelAccGroupKeyView& key) const {
    std::shared_lock lock(m_lock);
    switch (key.getType()) {
        case SelAccGroupKeyView::kNone: return {};
        case SelAccGroupKeyView::kAccount: return SelAccGroup(_getAccRefUnsafe(key.getID()));
        case SelAccGroupKeyView::kGroup: return SelAccGroup(getAccGroupRefByIDUnsafe(key.getID()));
        default: VX_ASSERT_FAIL(); return {};
    }
}

// Account ids come first and group ids after them, and count covers the accounts only: two
// matching accounts and one group give three ids and a count of 2. The first count ids are thus
// accounts. An empty text returns before the count is set to 0, which leaves its default value.
AccountMgr::SelKeys AccountMgr::findSelKeysByName(std::wstring_view text, bool withGroups) const {
    SelKeys out;
    if (text.empty()) return out;
    out.count = 0;
    std::shared_lock lock(m_lock);
    for (const AccountRef& acc : m_accs) {
        if (!acc || acc->getShowNameInitials().find(text) == std::wstring::npos) continue;
        out.ids.push_back(acc->getID());
        ++out.count;
    }
    if (!withGroups) return out;
    for (const AccGroupRef& group : m_groupsByID)
        if (group && group->getSearchKey().find(text) != std::wstring::npos) out.ids.push_back(group->getID());
    return out;
}

// ---- accounts ----

void AccountMgr::_addAccUnsafe(const AccountRef& account) {
    if (!VX_ASSERT(account)) return;
    // The first account to come in becomes the login account. load adds the login before it reads
    // the file, so no stored account takes this place.
    if (!m_loginAcc) m_loginAcc = account;
    VX_ASSERT(account->getID() != 0);
    // An id already listed ends the call here, before either list changes.
    if (_getAccRefUnsafe(account->getID())) return;
    const std::string_view userId = account->getUserId();
    auto it = std::lower_bound(m_accsByUserID.begin(), m_accsByUserID.end(), userId, lessUserID);
    // A second account of the same user id is listed, but looked up by user id
    // the first one answers.
    if (it == m_accsByUserID.end() || (*it)->getUserId() != userId) m_accsByUserID.insert(it, account);
    insertByID(m_accs, account);
}

void AccountMgr::_addAccToNoGroupUnsafe(const AccountRef& account) { insertByID(m_noGroupAccs, account); }

void AccountMgr::_removeAccFromNoGroupUnsafe(const AccountRef& account) { std::erase(m_noGroupAccs, account); }

// Membership is kept on both sides: the account names its group and the group lists the account,
// while an account without a group stands in m_noGroupAccs. The two must change together under
// m_lock.
void AccountMgr::addAcc(const AccountRef& account, const AccGroupRef& group) {
    if (!account) return;
    SelAccGroup newDefault;
    {
        std::unique_lock lock(m_lock);
        account->setGroup(group);
        if (group) group->_addAcc(account);
        else _addAccToNoGroupUnsafe(account);
        _addAccUnsafe(account);
        // A key of type kNone or with id 0 means that no default has been chosen yet, so this
        // account becomes it. The change is noted in newDefault and announced only after the lock
        // is released.
        if (m_defKey.getType() == SelAccGroupKeyView::kNone || m_defKey.getID() == 0) {
            VX_ASSERT(!m_defSel);
            m_defSel = SelAccGroup(account);
            m_defKey = SelAccGroupKey(m_defSel);
            newDefault = m_defSel;
        }
    }
    if (newDefault) notifyDefSelChanged(newDefault);
    queueAcc(account);
    post(kMsgAccAdded);
}

// Takes the account out of the manager's own lists; its group is the caller's task, as delAcc does
// just before. The user id is remembered for getDeletedUserIDs.
void AccountMgr::_removeAccUnsafe(const AccountRef& account) {
    if (!VX_ASSERT(account)) return;
    // Only this account's own entry: a duplicate of its user id may hold it.
    std::erase(m_accsByUserID, account);
    std::erase(m_accs, account);
    _removeAccFromNoGroupUnsafe(account);
    m_deletedUserIDs.insert(account->getUserId());
    if (LocalData* store = getStore()) store->delAccRef(account->storedRef());
}

// An empty text means success, any other is the reason for refusal. The check for spread positions
// comes first, so an account refused for them has not been stopped or stripped of its stop orders.
// Stopping is done before m_lock is taken, so other threads can use the manager meanwhile.
std::wstring AccountMgr::delAcc(const AccountRef& account) {
    if (!account) return kNoAccount;
    if (ArbPositions::getInstance().hasAccArb(*account)) return kHasArb;
    account->stopProfitLosses().clearAll(kLogUserAccDelete);
    account->stop();
    SelAccGroup newDefault;
    {
        std::unique_lock lock(m_lock);
        if (!VX_ASSERT(_getAccRefUnsafe(account->getID()) == account)) return kNoAccount;
        if (AccGroupRef group = account->getGroup()) group->_removeAcc(account->getID());
        _removeAccUnsafe(account);
        // Changed here, under the lock this path already holds; told below.
        if (m_defKey.getType() == SelAccGroupKeyView::kAccount && m_defKey.getID() == account->getID() &&
            _setDefSelAccGroup(SelAccGroup(m_loginAcc)))
            newDefault = m_defSel;
    }
    post(kMsgAccDeleted);
    if (newDefault) notifyDefSelChanged(newDefault);
    // The account's condition orders go on a pool worker, which holds it.
    VXThreadPool::getInstance().add([account] {
        ConditionRules::getInstance().onAccDeleted(SelAccGroupKey(SelAccGroupKeyView::kAccount, account->getID()));
    });
    Logs::getInstance().ordinary().add(false, kLogUserAccDelete, account->getShowName(), kDeletedText);
    post(kMsgLogRecord);
    return {};
}

// Three moves are possible. From a group to none, the account joins the no-group list; from none
// to a group, it leaves that list; from one group to another, the list is not touched. Asking for
// the present group returns at once, with nothing saved or posted.
std::wstring AccountMgr::setAccToGroup(const AccountRef& account, const AccGroupRef& group) {
    if (!VX_ASSERT(account)) return kEmptyAccount;
    const AccGroupRef current = account->getGroup();
    if (current == group) return {};
    {
        std::unique_lock lock(m_lock);
        if (current) current->_removeAcc(account->getID());
        account->setGroup(group);
        if (group) group->_addAcc(account);
        if (!group) _addAccToNoGroupUnsafe(account);
        else if (!current) _removeAccFromNoGroupUnsafe(account);
    }
    queueAcc(account);
    post(kMsgGroupMembersChanged);
    return {};
}

// Each account moves under its own lock and posts its own event, so other threads can see the list
// half moved. Null entries are passed over.
void AccountMgr::setAccsToGroup(const std::vector<AccountRef>& accounts, const AccGroupRef& group) {
    for (const AccountRef& acc : accounts) {
        if (!VX_ASSERT(acc)) continue;
        setAccToGroup(acc, group);
    }
}

void AccountMgr::setLoginAcc(AccountRef account) {
    AccountRef previous;
    {
        std::unique_lock lock(m_lock);
        // The old pointer is moved out under the lock but released after it. The account lists and
        // the default selection are left alone.
        previous = std::exchange(m_loginAcc, std::move(account));
    }
    // Its last release may stop library threads: never on the caller's thread.
    if (previous) VXThreadPool::getInstance().add([held = std::move(previous)] {});
}

// ---- groups ----

void AccountMgr::_addAccGroup(const AccGroupRef& group) {
    {
        // Both group lists change under one lock, so a reader finds the new group by name and by
        // id, or by neither.
        std::unique_lock lock(m_lock);
        VX_ASSERT(!getAccGroupRefByNameUnsafe(group->getName()));
        m_groupsByName.insert(
            std::lower_bound(m_groupsByName.begin(), m_groupsByName.end(), group->getName(), lessGroupName), group);
        VX_ASSERT(!getAccGroupRefByIDUnsafe(group->getID()));
        insertByID(m_groupsByID, group);
    }
    post(kMsgGroupAdded);
}

// Gives null for an empty name and the existing group for a name already held. Otherwise the new
// group is listed and announced first, then queued for the store.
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
    _addAccGroup(group);
    queueGroup(group);
    return group;
}

void AccountMgr::delAccGroup(const AccGroupRef& group) {
    if (!VX_ASSERT(group)) return;
    // A copy of the member list, because _clearAccs empties the group before the members are
    // queued for saving further down.
    const AccRefSet members = group->getAccs();
    AccountRef login;
    {
        std::unique_lock lock(m_lock);
        auto it = std::find(m_groupsByName.begin(), m_groupsByName.end(), group);
        if (!VX_ASSERT(it != m_groupsByName.end())) return;
        m_groupsByName.erase(it);
        std::erase(m_groupsByID, group);
        for (const AccountRef& acc : members) {
            if (!VX_ASSERT(acc)) continue;
            // Members lose their group and enter the no-group list in the same locked step that
            // removes the group, so readers of the lists do not meet an account that belongs
            // nowhere.
            acc->setGroup(nullptr);
            _addAccToNoGroupUnsafe(acc);
        }
        login = m_loginAcc;
    }
    group->_clearAccs();
    if (!members.empty()) post(kMsgGroupMembersChanged);
    post(kMsgGroupDeleted);
    for (const AccountRef& acc : members)
        if (acc) queueAcc(acc);
    if (LocalData* store = getStore()) store->delAccGroupRef(group->storedRef());
    // A deleted group must not stay the default, so the login account takes over. This has to wait
    // until the lock above is released, since setDefSelAccGroup takes m_lock itself and it cannot
    // be locked twice by one thread.
    if (getDefSelKey() == *group) setDefSelAccGroup(SelAccGroup(login));
}

// The new name is cut as in newAccGroup before it is compared, so a long name that shortens to the
// present one counts as no change and is refused, like an empty one.
void AccountMgr::setAccGroupName(const AccGroupRef& group, std::wstring_view name) {
    if (!VX_ASSERT(group)) return;
    {
        std::unique_lock lock(m_lock);
        const std::wstring kept = AccGroup::cutName(name);
        if (!VX_ASSERT(!kept.empty() && kept != group->getName())) return;
        VX_ASSERT(!getAccGroupRefByNameUnsafe(kept));
        // Name and order change under one exclusive lock: between the two steps the group stands
        // at the place of its old name, where a binary search could miss it. The list by id needs
        // no sorting, as the id stays.
        group->setName(kept);
        std::sort(m_groupsByName.begin(), m_groupsByName.end(), lessGroupByName);
    }
    queueGroup(group);
    post(kMsgGroupRenamed);
}

// ---- default selection ----

bool AccountMgr::_setDefSelAccGroup(const SelAccGroup& selection) {
    if (!VX_ASSERT(selection)) return false;
    // Needs m_lock held exclusively. Selections are compared by object, and false means that
    // nothing changed, so the caller has nothing to announce. The flag is taken from the old
    // default before the new one gets it, and m_defSel and m_defKey are set together so that they
    // name the same item.
    if (selection.get() == m_defSel.get()) return false;
    if (m_defSel) m_defSel.get()->setDefSelected(false);
    m_defSel = selection;
    m_defKey = SelAccGroupKey(selection);
    selection.get()->setDefSelected(true);
    return true;
}

// Call it without m_lock: the hub is told here, and a listener that reads the manager back on this
// thread would need that lock.
void AccountMgr::notifyDefSelChanged(const SelAccGroup& selection) {
    CompanyMsgCenter::getInstance().onDefSelAccGroupChanged(selection);
    if (LocalData* store = getStore()) store->setDefAccChanged();
}

bool AccountMgr::setDefSelAccGroup(const SelAccGroup& selection) {
    bool changed;
    {
        std::unique_lock lock(m_lock);
        changed = _setDefSelAccGroup(selection);
    }
    if (changed) notifyDefSelChanged(selection);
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

// Orders need a single account, so a group as default is answered with the login account: with
// group 7 as default and login account 1, the key is 1. Without a login account the key is 0.
AccKey AccountMgr::getDefSelAccKey() const {
    std::shared_lock lock(m_lock);
    if (m_defKey.getType() == SelAccGroupKeyView::kAccount) return AccKey(static_cast<int32_t>(m_defKey.getID()));
    if (!VX_ASSERT(m_loginAcc)) return AccKey(0);
    return AccKey(static_cast<int32_t>(m_loginAcc->getID()));
}

// Turns the stored key, set by loadAccsFromFile, into a live selection. The choice falls in this
// order: the item the key names, the fallback, the account with the lowest id; with none of them
// the default stays unset. Only the hub is told, so this call does not mark the default for
// saving.
void AccountMgr::loadDefSelAccGroup(const SelAccGroup& fallback) {
    const SelAccGroupKey key = getDefSelKey();
    VX_ASSERT(!getDefSelAccGroup());
    SelAccGroup sel;
    if (key.getType() != SelAccGroupKeyView::kNone && key.getID() != 0) sel = getSelAccGroup(key);
    // A stored key that names nothing (its account or group is gone) takes the
    // fallback: windows and orders never start on an id that names nothing.
    if (!sel && key.getType() != SelAccGroupKeyView::kNone && key.getID() != 0) VX_ASSERT_FAIL();
    if (!sel) sel = fallback ? fallback : SelAccGroup(getAccRefByIndex(0));
    if (!sel) return;
    {
        std::unique_lock lock(m_lock);
        m_defSel = sel;
        m_defKey = SelAccGroupKey(sel);
    }
    CompanyMsgCenter::getInstance().onDefSelAccGroupChanged(sel);
}

std::set<std::string> AccountMgr::getDeletedUserIDs() const {
    std::shared_lock lock(m_lock);
    return m_deletedUserIDs;
}

// ---- loading ----

void AccountMgr::load(const AccountRef& login) {
    // The login account must be listed before the file is read, because loadAccsFromFile skips its
    // row when filling m_accs.
    if (!VX_ASSERT(login)) return;
    {
        std::unique_lock lock(m_lock);
        _addAccUnsafe(login);
    }
    loadAccsFromFile(login);
    loadDefSelAccGroup(SelAccGroup(login));
}

// Loads in a fixed order: groups first, then accounts, then the default key and the id counter.
// The store's findGroup hook answers from the group lists, so they must be filled before account
// rows are turned into accounts.
void AccountMgr::loadAccsFromFile(const AccountRef& login) {
    LocalData* store = getStore();
    if (!VX_ASSERT(store)) return;
    // Read without the lock: the store calls back into the manager.
    std::vector<AccGroupRef> groups = store->getGroups([](int32_t id, const char* name, bool multiple) {
        return std::make_shared<AccGroup>(static_cast<uint32_t>(id), to_wideFromUtf8(name), multiple);
    });
    {
        std::unique_lock lock(m_lock);
        // The loaded groups replace whatever was held. Both lists share the same group objects and
        // differ only in their order.
        m_groupsByID = groups;
        sortLoaded(m_groupsByID, lessByID<AccGroupRef>,
                   [](const AccGroupRef& a, const AccGroupRef& b) { return a->getID() == b->getID(); });
        m_groupsByName = std::move(groups);
        sortLoaded(m_groupsByName, lessGroupByName,
                   [](const AccGroupRef& a, const AccGroupRef& b) { return a->getName() == b->getName(); });
    }
    const std::shared_ptr<StoredAccount> loginStored = login ? login->storedRef() : nullptr;
    const std::vector<std::shared_ptr<StoredAccount>> rows =
        store->getAccounts(loginStored, [](const LocalData::AccountRow& row) {
            auto acc = std::make_shared<Account>(static_cast<uint32_t>(row.id), row.userId.c_str(), row.password,
                                                 row.nickname, row.tradeServer, row.disabled, row.multiple,
                                                 row.scale);
            acc->setGroup(AccountBase::groupOf(row.group));
            return acc->storedRef();
        });
    // Held to the end of the function: the lists are filled by push_back and stay unsorted until
    // after the loop, so no reader may search them before that.
    std::unique_lock lock(m_lock);
    bool loginLoaded = false;
    for (const std::shared_ptr<StoredAccount>& row : rows) {
        const AccountRef acc = Account::fromStored(row);
        if (!VX_ASSERT(acc)) continue;
        // Compared by pointer: the login's own row is expected to give back the account object
        // passed in through loginStored, not a second one.
        const bool isLogin = login && acc == login;
        // A row of another id with the login's user id would list a second
        // account the manager cannot find by id or user id: it is left out.
        if (!isLogin && login && std::strcmp(acc->getUserId(), login->getUserId()) == 0) {
            VX_ASSERT_FAIL();
            continue;
        }
        if (AccGroupRef group = acc->getGroup()) group->_addAcc0(acc);
        else m_noGroupAccs.push_back(acc);
        // The login already stands in m_accs and in the user id index; its row only settles its
        // group. If no row was the login's, it joins the no-group list after the loop.
        if (isLogin) {
            loginLoaded = true;
            continue;
        }
        m_accs.push_back(acc);
        const std::string_view userId = acc->getUserId();
        auto it = std::lower_bound(m_accsByUserID.begin(), m_accsByUserID.end(), userId, lessUserID);
        // As in _addAccUnsafe, the first account loaded with a user id answers for it; a later one
        // is listed by id only.
        if (it == m_accsByUserID.end() || (*it)->getUserId() != userId) m_accsByUserID.insert(it, acc);
    }
    if (!loginLoaded && login) m_noGroupAccs.push_back(login);
    const auto sameID = [](const AccountRef& a, const AccountRef& b) { return a->getID() == b->getID(); };
    sortLoaded(m_noGroupAccs, lessByID<AccountRef>, sameID);
    sortLoaded(m_accs, lessByID<AccountRef>, sameID);
    // Only the key is set here, the stored one or else the login account's; loadDefSelAccGroup
    // looks up what it names once the lock is free.
    if (const auto def = store->loadDefAccID()) {
        m_defKey = SelAccGroupKey(def->first, static_cast<uint32_t>(def->second));
    } else if ((m_defKey.getType() == SelAccGroupKeyView::kNone || m_defKey.getID() == 0) && m_loginAcc) {
        m_defKey = SelAccGroupKey(SelAccGroupKeyView::kAccount, m_loginAcc->getID());
    }
    if (const auto counter = store->loadAccID()) setMaxAccID(static_cast<uint32_t>(*counter));
    // A counter below a loaded id (its row lost or older than the rows) would
    // hand that id out again: it is raised above every account and group
    // (1, the login account's, is never handed out).
    uint32_t highest = 0;
    // With accounts 1, 4 and 9, a group 6 and a stored counter of 5, highest becomes 9 and the
    // counter is raised to 9. A counter already at 9 or above stays as it is.
    for (const AccountRef& acc : m_accs) highest = std::max(highest, acc->getID());
    for (const AccGroupRef& group : m_groupsByID)
        if (group) highest = std::max(highest, group->getID());
    if (highest > 1 && getMaxAccID() < highest) {
        VXLOG_WARN("local.db: id counter {} below the loaded id {}; raised", getMaxAccID(), highest);
        setMaxAccID(highest);
    }
}

// Moves the owning lists into locals under the lock and lets them go after it. Clearing the lists
// by name and user id first releases no object early, since the lists by id still hold the same
// groups and accounts at that point.
void AccountMgr::clear() {
    std::vector<AccGroupRef> groups;
    AccRefSet accs;
    AccountRef login;
    SelAccGroup def;
    {
        std::unique_lock lock(m_lock);
        m_groupsByName.clear();
        groups.swap(m_groupsByID);
        accs.swap(m_accs);
        login = std::move(m_loginAcc);
        m_accsByUserID.clear();
        m_noGroupAccs.clear();
        def = std::exchange(m_defSel, SelAccGroup());
    }
    // The last references go here: an account's may stop library threads.
}
