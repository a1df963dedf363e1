#pragma once
// The common base of a trading account and an account group, and the handle
// that windows, orders and rules hold to name the one they work for. Both are
// always owned by shared pointers (the account manager's lists hold them).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "Trade/VXTrade/Account/SelAccGroupKey.h"
#include "VXQuotation/CodeKey.h"

class Account;
class AccGroup;
class MoneyInfo;

class SelAccGroupBase : public SelAccGroupKeyView, public std::enable_shared_from_this<SelAccGroupBase> {
public:
    explicit SelAccGroupBase(uint32_t id) : m_id(id) {}
    SelAccGroupBase(const SelAccGroupBase&) = delete;
    SelAccGroupBase& operator=(const SelAccGroupBase&) = delete;

    uint32_t getID() const override { return m_id.load(std::memory_order_relaxed); }
    virtual bool isLogined() const = 0;
    virtual std::wstring getShowName() const = 0;
    virtual const MoneyInfo& getMoneyInfo() const = 0;
    // The default selection moved to (true) or away from (false) this object.
    virtual void setDefSelected(bool selected) = 0;
    // Asks for the maximum order volume of a trade code (an account sends the
    // query, a group asks its members); the answers arrive as 1034.
    virtual bool queryMaxOrderVolume(const std::string& tradeCode, char direction, char offsetFlag,
                                     char hedgeFlag) = 0;
    // The same for an instrument handle, as an opening order; false, with a
    // record, when the instrument has no trade key.
    bool queryMaxOrderVolume(const CodeKey& code, char direction, char hedgeFlag);

    // The object itself when it is of that kind, else null.
    std::shared_ptr<Account> toAccount();
    std::shared_ptr<AccGroup> toAccGroup();

protected:
    // Loading an account reads its id from the stored form.
    void setID(uint32_t id) { m_id.store(id, std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> m_id;
};

// Whether an instrument can be traded now: null and the trading day it trades
// for, or the reason it cannot and 0. The day is the current trading day, or
// the next trading day of its market when its session group has no trading
// left after the product's current status began. Used before an order outside
// trading hours and before condition orders and watchers take their day.
// `sessionFlags` names what must still lie ahead today: bit 0 the last call
// auction, bit 1 the last continuous session (the default).
std::pair<const wchar_t*, int32_t> checkTradeCode(const CodeKey& code, uint32_t sessionFlags = 2);

// A copyable handle on an account or group; copies share the object.
class SelAccGroup : public SelAccGroupKeyView {
public:
    SelAccGroup() = default;
    explicit SelAccGroup(std::shared_ptr<SelAccGroupBase> ref) : m_ref(std::move(ref)) {}
    SelAccGroup(const SelAccGroup&) = default;
    SelAccGroup& operator=(const SelAccGroup&) = default;

    int32_t getType() const override { return m_ref ? m_ref->getType() : kNone; }
    uint32_t getID() const override { return m_ref ? m_ref->getID() : 0; }
    const std::shared_ptr<SelAccGroupBase>& get() const { return m_ref; }
    explicit operator bool() const { return m_ref != nullptr; }

private:
    std::shared_ptr<SelAccGroupBase> m_ref;
};
