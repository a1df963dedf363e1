#pragma once
// The one owner of every trading account, every account group, the login
// account and the default selected account-or-group. Accounts and groups take
// their ids from one process-wide counter that never hands out 0 or 1 (the
// login account is 1), so an id names at most one account or one group.
//
// One reader/writer lock guards the lists, the login account and the default
// selection; lookups take it shared for their own duration, changes
// exclusively. Events are posted and the default selection's listeners told
// after the lock is released: a listener may look accounts up again.

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/SelAccGroupBase.h"

class AccountMgr {
public:
    static constexpr const wchar_t* kNoAccount = L"账号不存在";
    static constexpr const wchar_t* kEmptyAccount = L"账号为空";

    enum Event : uint32_t {
        kDefSelChanged = 1030,
        kAccAdded = 1059,
        kAccDeleted = 1060,
        kGroupMembersChanged = 1064,
        kGroupAdded = 1065,
        kGroupDeleted = 1066,
        kGroupRenamed = 1067,
    };

    static AccountMgr& getInstance();

    AccountMgr() = default;
    ~AccountMgr();
    AccountMgr(const AccountMgr&) = delete;
    AccountMgr& operator=(const AccountMgr&) = delete;

    // ---- the id counter ----
    static uint32_t newAccID();
    static uint32_t getMaxAccID() { return s_maxAccID.load(); }
    // The stored counter, when accounts are loaded.
    static void setMaxAccID(uint32_t id) { s_maxAccID.store(id); }

    // ---- accounts ----
    AccountRef getAccRef(uint32_t id) const;
    AccountRef getAccRefByUserID(std::string_view userId) const;
    AccountRef getAccRefByIndex(size_t n) const;
    AccountRef getNoGroupAccRefByIndex(size_t n) const;
    AccountRef getLoginAccRef() const;
    // The login account's trade server: where new accounts connect by default.
    TradeServerInfoPtr getDefTradeServerInfo() const;
    size_t getAccCount() const;
    size_t getNoGroupAccCount() const;
    // A copy of the account list, taken under the shared lock.
    AccRefSet getAccRefs() const;

    // ---- groups ----
    AccGroupRef getAccGroupRefByID(uint32_t id) const;
    AccGroupRef getAccGroupRefByName(std::wstring_view name) const;
    bool hasAccGroup(std::wstring_view name) const { return getAccGroupRefByName(name) != nullptr; }
    AccGroupRef getAccGroupRefByIndex(size_t n) const;
    size_t getAccGroupCount() const;

    // The account of that id, else the group of that id, else null.
    std::shared_ptr<SelAccGroupBase> getSelRefByID(uint32_t id) const;
    SelAccGroup getSelAccGroup(const SelAccGroupKeyView& key) const;

    // ---- changes ----
    void addAcc(const AccountRef& account, const AccGroupRef& group);
    // Empty on success, else why not.
    std::wstring delAcc(const AccountRef& account);
    // A group of that name (cut to 31 code units): the one held, else a new one.
    AccGroupRef newAccGroup(std::wstring_view name);
    void delAccGroup(const AccGroupRef& group);
    void setAccGroupName(const AccGroupRef& group, std::wstring_view name);
    std::wstring setAccToGroup(const AccountRef& account, const AccGroupRef& group);
    void setLoginAcc(AccountRef account);

    // ---- default selection ----
    // True when the default changed; 1030 follows.
    bool setDefSelAccGroup(const SelAccGroup& selection);
    SelAccGroup getDefSelAccGroup() const;
    SelAccGroupKey getDefSelKey() const;
    // At start-up: the stored key, else the fallback, else the first account.
    void loadDefSelAccGroup(const SelAccGroupKey& key, const SelAccGroup& fallback);
    // User ids of the accounts deleted since the start.
    std::set<std::string> getDeletedUserIDs() const;

    // Empties the lists, the login account and the default handle.
    void clear();

private:
    struct Wired {};
    // The process's manager: the source of the default trade server and of the
    // login account for the instrument download.
    explicit AccountMgr(Wired);

    AccountRef getAccRefUnsafe(uint32_t id) const;
    AccGroupRef getAccGroupRefByIDUnsafe(uint32_t id) const;
    AccGroupRef getAccGroupRefByNameUnsafe(std::wstring_view name) const;
    void addAccUnsafe(const AccountRef& account);
    void addAccToNoGroupUnsafe(const AccountRef& account);
    void removeAccFromNoGroupUnsafe(const AccountRef& account);
    void removeAccUnsafe(const AccountRef& account);
    // Changes the default under the exclusive lock; the caller posts 1030
    // after releasing it when this answers true.
    bool setDefSelAccGroupUnsafe(const SelAccGroup& selection);
    static void post(uint32_t eventId);

    static std::atomic<uint32_t> s_maxAccID;

    mutable std::shared_mutex m_lock;
    AccountRef m_loginAcc;
    AccRefSet m_accs;
    std::vector<AccountRef> m_accsByUserID;  // sorted by user id bytes
    AccRefSet m_noGroupAccs;
    std::vector<AccGroupRef> m_groupsByName;
    std::vector<AccGroupRef> m_groupsByID;
    SelAccGroupKey m_defKey;
    SelAccGroup m_defSel;
    std::set<std::string> m_deletedUserIDs;
    bool m_wired = false;
};
