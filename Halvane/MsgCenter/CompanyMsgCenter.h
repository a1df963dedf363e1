#pragma once
// The UI message hub. Model code on any thread reports changes here; each
// report becomes one task on the UI thread's event queue, which hands the
// event to the windows of the message groups it concerns and then to the
// windows registered for its id. Application ids (4097 to 4107) and plain
// events are coalesced per id, account and group events per id and account
// or group, group notices per group and id: while one is pending, posting it
// again adds nothing. The task clears the mark before it delivers, so a post
// made during the delivery queues one more.
//
// Until a UI thread is attached (start-up, or a module that runs without a
// user interface) the tasks wait in the hub; attaching hands them over in
// posting order. The hub also runs the application-wide reactions: the switch
// to a new trading day, a change of an exchange trading status, the hand-over
// of a new default account selection to the groups, and an account's logout.
//
// This library sits below the catalogue, the accounts and the toolkit's
// windows in the module order, yet delivery and the reactions call into them
// (groups hold selections of instruments and accounts; the day switch resets
// the stores of the new day). The modules therefore form one declared cycle
// (see CMakeLists.txt).

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Halvane/MsgCenter/MsgIds.h"
#include "Halvane/MsgCenter/WndMsgCenter.h"
#include "VXCtrl/UIEvent.h"

class AccountBase;
struct Version;
class CodeKey;
class MsgGroup;
class SelAccGroup;
class SelAccGroupBase;
class UIThread;

// Who an account event concerns: kind 1 account, 2 group; 0 none.
struct MsgAccKey {
    int32_t kind = 0;
    int32_t id = 0;
    friend auto operator<=>(const MsgAccKey&, const MsgAccKey&) = default;
};

// What one queued delivery carries, as a module without a user interface
// takes it (takePending).
struct MsgDelivery {
    uint32_t id = 0;
    MsgAccKey acc;                             // account events only
    std::shared_ptr<const std::wstring> text;  // 4097 with a text only
    // Account and group events: the object itself, alive until delivered.
    std::shared_ptr<SelAccGroupBase> accRef;
    // Account answers with a record (1034, 1035, 1036).
    std::shared_ptr<const void> payload;
};

class CompanyMsgCenter {
public:
    static constexpr uint32_t kSoundMarketOpen = 5;
    static constexpr uint32_t kSoundMarketClose = 6;

    static CompanyMsgCenter& getInstance();

    // The constructing thread is the UI thread.
    CompanyMsgCenter();
    ~CompanyMsgCenter();
    CompanyMsgCenter(const CompanyMsgCenter&) = delete;
    CompanyMsgCenter& operator=(const CompanyMsgCenter&) = delete;

    // ---- posting, any thread ----
    // Application message 4097..4107, coalesced; any other id is an "assert".
    void post(uint32_t appMsgId);
    // An event id (1031 log record, 1032 error record, ...), coalesced.
    void _post(uint32_t eventId);
    // An event about the account or group of the handle, coalesced per id and
    // object while pending (1051, 1055, 1056, 1070 ...). An empty handle is an
    // "assert".
    void postAccGroupMsg(const SelAccGroup& sel, uint32_t eventId);
    // An account answer with its record; every post is delivered
    // (kMsgMaxOrderVolume, kMsgMarginRate, kMsgCommissionRate).
    void postAccGroupEvent(const SelAccGroup& sel, uint32_t eventId, std::shared_ptr<const void> payload);
    // Message 4097 with a text; every call is its own delivery.
    void postText(std::wstring_view text);
    // A group's change with its sender (null: none); not coalesced.
    void postWndMsg(uint32_t groupNo, uint32_t id, const void* sender);
    // A group's notice, coalesced per group and id (MsgGroup::postMsg).
    void postGroupMsg(uint32_t groupNo, uint32_t id);
    // The link selects an instrument from its own thread: the group takes it on
    // the UI thread, where its windows read the selection.
    void selGroupCode(uint32_t groupNo, const CodeKey& key);
    // The default selected account or group changed (the account manager): the
    // groups take it on the UI thread, where their windows read it, then 1030.
    void onDefSelAccGroupChanged(const SelAccGroup& selection);
    // An account that was logged in lost or ended its trade connection: the
    // "断开连接" record, the status table drops it as a source, event 1069.
    // Defined with the accounts (Trade/VXTrade/Account/AccountLogout.cpp).
    void onTradeAccLogouted(AccountBase& account);
    // Another instance (or this one's updater) installed a newer version: the
    // updater's version, the application's upgraded flag, the restart
    // question over the main window, then 1044. Defined with the application
    // object (Halvane/HalvaneAppPipe.cpp).
    void onNewVersionInstalled(const Version& version);

    // ---- the UI thread's queue ----
    // UI thread. Null detaches (tasks wait in the hub again).
    void attachUIThread(UIThread* ui);
    // A module without a user interface takes the waiting deliveries (in
    // posting order, unrun); their ids may be posted again from now on.
    std::vector<MsgDelivery> takePending();

    // ---- UI thread ----
    WndMsgCenter& wndMsgCenter() { return m_wndMsgCenter; }
    uint32_t getUIThreadID() const { return m_wndMsgCenter.getUIThreadID(); }
    void dispatchMsg(uint32_t id, const void* payload);
    void dispatchAccGroupMsg(const SelAccGroup& sel, uint32_t id, const void* payload);
    void onUserWndMsg(uint32_t groupNo, uint32_t id, const void* payload);

    // ---- groups ----
    // Group 0, created on first use.
    std::shared_ptr<MsgGroup> getGroup();
    // The group with that number, or null.
    std::shared_ptr<MsgGroup> findGroup(uint32_t groupNo) const;
    std::vector<std::shared_ptr<MsgGroup>> groups() const;

    // ---- reactions ----
    // Installs the trading-day switch with the trading-day keeper (start-up).
    void installReactions();
    // On the switch's own thread: the stores of the new day.
    void onTradingDayChanged(uint32_t newDay);
    // A variety's trading status changed ('0' before trading ... '6' closed);
    // trading is set only when the variety started or stopped trading. On a
    // pool thread: status triggers, then the opening or closing sound.
    void onTradeStatusChanged(const std::string& varietyCode, char oldStatus, char newStatus,
                              std::optional<bool> trading);
    // Observes status changes after the reaction (tests of the status table).
    using TradeStatusFn =
        std::function<void(const std::string& varietyCode, char oldStatus, char newStatus, std::optional<bool> trading)>;
    void setTradeStatusHandler(TradeStatusFn fn);

    // Shutdown: releases the groups and empties the registry. Posts are still
    // accepted and reach no window.
    void stop();

private:
    struct Held {
        MsgDelivery delivery;
        UIEvent task;
    };
    // Hands a task to the UI thread, or holds it until one is attached.
    void queue(MsgDelivery delivery, UIEvent task);
    static uint64_t groupMark(uint32_t groupNo, uint32_t id);
    void serveGroups(const std::vector<std::shared_ptr<MsgGroup>>& groups, WndMsgNotified& notified, uint32_t id,
                     const void* payload);

    std::mutex m_appLock;
    std::unordered_set<uint32_t> m_pendingApp;
    WndMsgCenter m_wndMsgCenter;
    mutable std::shared_mutex m_groupLock;
    std::vector<std::shared_ptr<MsgGroup>> m_groups;
    std::mutex m_groupEventLock;
    std::unordered_set<uint64_t> m_pendingGroup;
    static MsgAccKey accKey(const SelAccGroup& sel);

    std::mutex m_accLock;
    std::set<std::pair<uint32_t, MsgAccKey>> m_pendingAcc;

    // Guards the attached UI thread and the held tasks; held while a task is
    // handed over, so detaching waits for a hand-over in progress.
    std::mutex m_queueLock;
    UIThread* m_ui = nullptr;
    std::deque<Held> m_held;

    std::mutex m_statusLock;
    std::shared_ptr<TradeStatusFn> m_tradeStatus;
};
