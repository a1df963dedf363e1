#pragma once
// One broker's CTP trading service as the trade-server file describes it, with
// its front addresses. A connection that wants to log in asks for a live
// address: it gets the fastest front that answered, or, while none has
// answered yet, a ticket under which it is called back when one does.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "Halvane/Configure/TradeServerInfo/CTPAddrs.h"

class JObj;

class TradeServerInfo : public CTPAddrs, public std::enable_shared_from_this<TradeServerInfo> {
public:
    // Called with the server when a front answered; true when the waiter is
    // satisfied, false to be called again after the next pass.
    using LiveAddrCallback = std::function<bool(const std::shared_ptr<TradeServerInfo>&)>;

    // One element of the file's "Servers" array.
    explicit TradeServerInfo(const JObj& record);
    ~TradeServerInfo() override;

    const std::wstring& getName() const { return m_name; }
    const std::wstring& getDll() const { return m_dll; }
    const std::string& getAppId() const { return m_appId; }
    const std::string& getAuthCode() const { return m_authCode; }
    const std::string& getBrokerId() const { return m_brokerId; }
    const std::string& getBrokerName() const { return m_brokerName; }  // system code page
    const std::string& getProductInfo() const { return m_productInfo; }  // system code page
    bool isAsset() const { return m_isAsset; }

    // (0, fastest live front) when one is known; else starts a pass and answers
    // (ticket, none) with the callback registered under the ticket; (0, none)
    // with an "assert" record for a server without fronts.
    std::pair<uint32_t, CTPAddrPtr> getLiveAddr(LiveAddrCallback callback);
    void removeWaiter(uint32_t ticket);
    void cancelWait(uint32_t ticket) { removeWaiter(ticket); }

    // Removes that front (the same object) from the live list.
    void dropLiveAddr(const CTPAddrPtr& addr);
    // Live fronts, the slowest first.
    std::vector<CTPAddrPtr> getLiveAddrs() const;

    // The front the user chose: the first whose text equals exactly, else none.
    void setSelectedAddr(const char* text);
    CTPAddrPtr getSelectedAddr() const;

    // Guards the live list, the waiters and the selection.
    std::shared_mutex& lock() const { return m_lock; }

protected:
    void onPingsFinished() override;
    void onPingSuccess(const CTPAddrPtr& addr) override;

private:
    using Waiters = std::map<uint32_t, LiveAddrCallback>;

    // Takes every waiter out to be called outside the lock.
    Waiters takeWaitersUnsafe();
    // Calls the taken waiters in ticket order outside the lock; answers the
    // unsatisfied ones.
    Waiters callWaiters(Waiters taken);
    // Files the unsatisfied waiters into `into`, leaving out those cancelled
    // while they were being called; `taken` lists the tickets of that call.
    void settleUnsafe(const std::vector<uint32_t>& taken, Waiters again, Waiters& into);
    void retryWaiters();

    std::wstring m_name;
    std::wstring m_dll;
    std::string m_appId;
    std::string m_authCode;
    std::string m_brokerId;
    std::string m_brokerName;
    std::string m_productInfo;
    bool m_isAsset = false;

    mutable std::shared_mutex m_lock;
    std::vector<CTPAddrPtr> m_liveAddrs;  // slowest first, fastest last
    uint32_t m_lastTicket = 0;
    Waiters m_waiters;
    Waiters m_retryWaiters;  // unsatisfied at a pass end, back after the pause
    std::map<uint32_t, bool> m_calling;  // tickets being called; true: cancelled meanwhile
    CTPAddrPtr m_selectedAddr;
    Timer m_retryTimer;  // last: stopped before the rest goes
};

using TradeServerInfoPtr = std::shared_ptr<TradeServerInfo>;

// A connection's hold on the live address of its trade server.
class TradeServerAddr {
public:
    using LiveAddrCallback = TradeServerInfo::LiveAddrCallback;

    TradeServerAddr() = default;
    explicit TradeServerAddr(TradeServerInfoPtr server);
    ~TradeServerAddr();
    TradeServerAddr(const TradeServerAddr&) = delete;
    TradeServerAddr& operator=(const TradeServerAddr&) = delete;

    // A new server cancels a pending ticket and forgets the address.
    void setServer(TradeServerInfoPtr server);
    TradeServerInfoPtr getServer() const;
    CTPAddrPtr getAddr() const;
    uint32_t getTicket() const;

    // Cancels a pending ticket, then asks the server for a live address and
    // keeps what it answers. True when an address or a ticket is held after.
    // False without a server.
    bool request(LiveAddrCallback callback);
    bool chooseAddr(LiveAddrCallback callback) { return request(std::move(callback)); }

    // Takes the held address out of the server's live list and forgets it, so
    // the next request gets the next fastest.
    void dropAddr();
    void releaseAddr() { dropAddr(); }

    // Cancels a pending ticket and forgets server and address.
    void release();

private:
    void cancelTicketUnsafe();

    mutable std::shared_mutex m_lock;  // before the server's lock
    TradeServerInfoPtr m_server;
    CTPAddrPtr m_addr;
    uint32_t m_ticket = 0;
};

// The name the trade gateway uses for the same handle.
using TradeServerLink = TradeServerAddr;
