#pragma once
// The one owner of every trading account, every account group, the login
// account and the default selected account-or-group. Accounts and groups take
// their ids from one process-wide counter (the store's "AccID") that never
// hands out 0 or 1 (the login account is 1), so an id names at most one
// account or one group.
//
// One reader/writer lock guards the lists, the login account and the default
// selection; lookups take it shared for their own duration, changes
// exclusively. Events are posted and the default selection's listeners told
// after the lock is released: a listener may look accounts up again. The
// default selection is changed under the lock wherever the change starts, so
// no path takes the lock twice.
//
// Changes reach "local.db" through the store's write-behind queue; the manager
// serves the store's owner hooks (held accounts, groups by id, the default).

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Halvane/LocalData/LocalData.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "Trade/VXTrade/Strategy/StopProfitLoss.h"

class RootSmartOrderBase;

class AccountMgr {
public:
    static constexpr const wchar_t* kNoAccount = L"账号不存在";
    static constexpr const wchar_t* kEmptyAccount = L"账号为空";
    static constexpr const wchar_t* kHasArb = L"有套利委托、持仓";
    static constexpr const wchar_t* kDeletedText = L"删除账号";

    // Name search: the matching ids, accounts first; count is the number of
    // leading account ids, -1 for an empty text.
    struct SelKeys {
        std::vector<uint32_t> ids;
        int32_t count = -1;
    };

    static AccountMgr& getInstance();

    AccountMgr() = default;
    ~AccountMgr();
    AccountMgr(const AccountMgr&) = delete;
    AccountMgr& operator=(const AccountMgr&) = delete;

    // ---- the store ----
    // Changes are queued with this store from now on and its owner hooks are
    // served by this manager; null detaches.
    void attachStore(LocalData* store);
    static LocalData* getStore() { return s_store.load(); }

    // ---- the id counter ----
    static uint32_t newAccID();
    static uint32_t getMaxAccID();
    // The stored counter, when accounts are loaded.
    static void setMaxAccID(uint32_t id);

    // ---- accounts ----
    AccountRef getAccRef(uint32_t id) const;
    AccountRef _getAccRefUnsafe(uint32_t id) const;
    AccountRef getAccRefByUserID(std::string_view userId) const;
    AccountRef getAccRefByIndex(size_t n) const;
    AccountRef getNoGroupAccRefByIndex(size_t n) const;
    AccountRef getLoginAccRef() const;
    // The login account when it is logged in, else the first logged-in account.
    AccountRef getLoginedAccRef() const;
    // Every account not logged in, in id order.
    std::vector<AccountRef> getLogoutAccRefs() const;
    // The login account's trade server: where new accounts connect by default.
    TradeServerInfoPtr getDefTradeServerInfo() const;
    size_t getAccCount() const;
    size_t getNoGroupAccCount() const;

    // ---- groups ----
    AccGroupRef getAccGroupRefByID(uint32_t id) const;
    AccGroupRef getAccGroupRefByName(std::wstring_view name) const;
    bool hasAccGroup(std::wstring_view name) const { return getAccGroupRefByName(name) != nullptr; }
    AccGroupRef getAccGroupRefByIndex(size_t n) const;
    // Its place in name order; -1, with a record, when the group is not held.
    int32_t getAccGroupIndex(const AccGroupRef& group) const;
    size_t getAccGroupCount() const;

    // The account of that id, else the group of that id, else null.
    std::shared_ptr<SelAccGroupBase> getSelRefByID(uint32_t id) const;
    SelAccGroup getSelAccGroup(const SelAccGroupKeyView& key) const;
    // Accounts whose display-name initials contain the text, then (when asked)
    // groups whose search key does.
    SelKeys findSelKeysByName(std::wstring_view text, bool withGroups) const;

    // ---- changes ----
    void addAcc(const AccountRef& account, const AccGroupRef& group);
    // Empty on success, else why not.
    std::wstring delAcc(const AccountRef& account);
    // A group of that name (cut to 31 code units): the one held, else a new one.
    AccGroupRef newAccGroup(std::wstring_view name);
    void delAccGroup(const AccGroupRef& group);
    void setAccGroupName(const AccGroupRef& group, std::wstring_view name);
    std::wstring setAccToGroup(const AccountRef& account, const AccGroupRef& group);
    void setAccsToGroup(const std::vector<AccountRef>& accounts, const AccGroupRef& group);
    // The previous login account is released on a pool worker.
    void setLoginAcc(AccountRef account);

    // ---- default selection ----
    // True when the default changed; 1030 follows.
    bool setDefSelAccGroup(const SelAccGroup& selection);
    SelAccGroup getDefSelAccGroup() const;
    SelAccGroupKey getDefSelKey() const;
    // The default account's id; the login account's when a group is the default.
    AccKey getDefSelAccKey() const;
    // At start-up: the loaded key, else the fallback, else the first account.
    void loadDefSelAccGroup(const SelAccGroup& fallback);
    // User ids of the accounts deleted since the start.
    std::set<std::string> getDeletedUserIDs() const;

    // ---- loading ----
    // Start-up after the program login: installs the login account, loads
    // the stored accounts and groups, then the default selection.
    void load(const AccountRef& login);
    // Groups, accounts, the default key and the counter from the attached
    // store; the login account's row applies to the login account itself.
    void loadAccsFromFile(const AccountRef& login);

    // ---- start and stop of all accounts ----
    // Starts the login of every account; disabled ones and those logged in
    // already stay as they are.
    void login();
    // Stops every account's connection.
    void stop();
    // The shutdown's part: every account winds up its strategy orders, then stop.
    void exit();
    // After a resume from sleep: every account drops its library instance and
    // connects again after the reconnect pause.
    void reconnectAll();

    // Empties the lists, the login account and the default handle; the last
    // references go outside the lock. The default key, the deleted user ids
    // and the counter stay.
    void clear();

    // ---- roots restored at start-up that wait for the trader ----
    // The strategy roots neither finished nor stopped, and the paused
    // account and group roots with rules (restored ones come back paused and
    // send nothing until resumed). Resumed each outside the lists' locks (a
    // root's lock comes first).
    void resumeRoots();
    // Stops an account or group root (a row the start-up page drops).
    static void stopRoot(RootSmartOrderBase& root);
    std::vector<std::shared_ptr<RootSmartOrderBase>> getRootsToResume() const;
    bool hasRootsToResume() const;
    void clearStrategyOrders();

    // ---- the files of a normal shutdown (AccountMgrStore.cpp) ----
    // "Accounts.json" (scrambled, private) and "SPLs.json" in the login
    // account's folder; a failure keeps the previous file, with a record.
    void save() const;
    void saveSPLs() const;
    // ---- stop-profit/loss watchers of every account ----
    // Read from the store, not started; true when any account received one.
    bool loadSPLs();
    void startSPLs();
    // Account by account in id order.
    std::vector<StopProfitLossRef> getSPLs() const;
    void clearSPLs();

    // The catalogue's code tables were downloaded: from the own quote server
    // (true) or the trade front's instrument list of the day (false), which
    // may be the last thing the accounts' positions wait for.
    void onCodesUpdated(bool fromQuoteServer);

private:
    struct Wired {};
    // The accounts, copied under the shared lock.
    std::vector<AccountRef> copyAccs() const;
    // One account's part of getRootsToResume.
    static std::vector<std::shared_ptr<RootSmartOrderBase>> rootsToResumeOf(const AccountBase& account);
    // Paused, unfinished, with rules: what a restored root is until resumed.
    static bool waitsForResume(const RootSmartOrderBase& root);
    // The process's manager: the source of the default trade server, of the
    // login account for the instrument download and of the account texts.
    explicit AccountMgr(Wired);

    AccGroupRef getAccGroupRefByIDUnsafe(uint32_t id) const;
    AccGroupRef getAccGroupRefByNameUnsafe(std::wstring_view name) const;
    void _addAccUnsafe(const AccountRef& account);
    void _addAccToNoGroupUnsafe(const AccountRef& account);
    void _removeAccFromNoGroupUnsafe(const AccountRef& account);
    void _removeAccUnsafe(const AccountRef& account);
    void _addAccGroup(const AccGroupRef& group);
    // Changes the default under the exclusive lock; the caller notifies after
    // releasing it when this answers true.
    bool _setDefSelAccGroup(const SelAccGroup& selection);
    // After a change of the default, outside the lock: 1030 to the windows, and
    // the store writes the key with its next save.
    void notifyDefSelChanged(const SelAccGroup& selection);
    static void post(uint32_t eventId);
    static void queueAcc(const AccountRef& account);
    static void queueGroup(const AccGroupRef& group);

    static std::atomic<LocalData*> s_store;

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
    LocalData* m_store = nullptr;  // the store this manager serves the hooks of
    bool m_wired = false;
};
