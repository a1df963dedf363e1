#pragma once
// The UI message hub. Model code on any thread reports changes here; the UI
// thread takes the queued deliveries and hands them to the windows registered
// for their ids. Application ids (4097 to 4107) and plain events are coalesced:
// one id is pending at most once. Account and group events carry the key of
// the account or group they concern and are coalesced per id and key.
//
// Climbs a floor: the account events carry the account layer's handle
// (SelAccGroup, Trade/VXTrade/Account) so that the windows receive the object
// itself. Only its declaration is used here, no code of that library.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Who an account event concerns: kind 1 account, 2 group; 0 none.
struct MsgAccKey {
    int32_t kind = 0;
    int32_t id = 0;
    friend auto operator<=>(const MsgAccKey&, const MsgAccKey&) = default;
};

class AccountBase;
class SelAccGroup;
class SelAccGroupBase;

// One queued delivery for the UI thread.
struct MsgDelivery {
    uint32_t id = 0;
    MsgAccKey acc;                             // account events only
    std::shared_ptr<const std::wstring> text;  // 4097 with a text only
    // Account and group events: the object itself, alive until delivered.
    std::shared_ptr<SelAccGroupBase> accRef;
    // Account events with a payload (1034, 1035, 1036).
    std::shared_ptr<const void> payload;
};

class CompanyMsgCenter {
public:
    static constexpr uint32_t kAppMsgFirst = 4097;
    static constexpr uint32_t kAppMsgLast = 4107;
    static constexpr uint32_t kAppMsgText = 4097;
    static constexpr uint32_t kDefSelChanged = 1030;

    static CompanyMsgCenter& getInstance();

    CompanyMsgCenter() = default;
    CompanyMsgCenter(const CompanyMsgCenter&) = delete;
    CompanyMsgCenter& operator=(const CompanyMsgCenter&) = delete;

    // Application message 4097..4107, coalesced; any other id is an "assert".
    void post(uint32_t appMsgId);
    // An event id (1031 log record, 1032 error record, ...), coalesced.
    void _post(uint32_t eventId);
    // An event about the account or group of the handle, coalesced per id and
    // object while pending (1051, 1055, 1056, 1070 ...). An empty handle is an
    // "assert".
    void postAccGroupMsg(const SelAccGroup& sel, uint32_t eventId);
    // An account event with its payload; every post is delivered (1034
    // maximum order volume, 1035 margin rate, 1036 commission rate).
    void postAccEvent(const SelAccGroup& sel, uint32_t eventId, std::shared_ptr<const void> payload);
    // The default selected account or group changed: 1030.
    void onDefSelAccGroupChanged(const SelAccGroup& sel);
    // An account that was logged in lost or ended its trade connection: the
    // "断开连接" record, the status table drops it as a source, event 1069.
    // Defined with the accounts (Trade/VXTrade/Account/AccountLogout.cpp): it
    // needs the account and the status table, which sit above the hub.
    void onTradeAccLogouted(AccountBase& account);
    // Message 4097 with a text; every call is its own delivery.
    void postText(std::wstring_view text);

    // Called after each queued delivery, on the posting thread, outside the
    // hub's lock: the UI thread's wake-up (thread message 1025).
    void setWakeUp(std::function<void()> wake);

    // UI side: takes every queued delivery in posting order; their ids may be
    // posted again from now on.
    std::vector<MsgDelivery> takePending();

    // After stop nothing is queued any more.
    void stop();

    // A variety's trading status changed ('0' before trading ... '6' closed);
    // trading is set only when the variety started or stopped trading. Called
    // on a pool thread; the application registers the sounds and triggers.
    using TradeStatusFn =
        std::function<void(const std::string& varietyCode, char oldStatus, char newStatus, std::optional<bool> trading)>;
    void setTradeStatusHandler(TradeStatusFn fn);
    void onTradeStatusChanged(const std::string& varietyCode, char oldStatus, char newStatus,
                              std::optional<bool> trading);

private:
    // Queues unless coalesced away; true when queued.
    bool enqueue(MsgDelivery d, bool coalesce);

    std::mutex lock_;
    std::vector<MsgDelivery> queue_;
    std::set<std::pair<uint32_t, MsgAccKey>> pending_;  // coalescing marks
    std::shared_ptr<std::function<void()>> wake_;
    bool stopped_ = false;
    std::shared_ptr<TradeStatusFn> tradeStatus_;
};
