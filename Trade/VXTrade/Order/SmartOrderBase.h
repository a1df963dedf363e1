#pragma once
// A node of the local order tree. A root stands for what the user asked for,
// inner nodes for a plan, every leaf is a final order standing for one
// exchange order at a time. Reports climb from a final order through the
// parent links to the root.
//
// Every node is made shared (its self reference is set) and owned by its
// parent; a child holds shared references to its parent and to its root part,
// so `release` must run on every node before its last owner lets go: it breaks
// the downward links. Everything that changes a tree runs under the root's
// lock held exclusively (the `_rw` suffix); the flags word is atomic so that
// grids and the account read it without the root lock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Halvane/Logs/LogTypes.h"
#include "Trade/VXTrade/FieldValue.h"
#include "VXQuotation/CodeKey.h"

class AccGroup;
class AccountBase;
class AccSmartOrderBase;
class ArbCodeInfo;
class FinalOrderBase;
class JObjMut;
class JValue;
class OrderInfo;
class RootSmartOrderBase;
class RulePackage;
class TradedInfo;
struct InsertOrderInfo;

class SmartOrderBase : public std::enable_shared_from_this<SmartOrderBase> {
public:
    // Status bits of the flags word; the high byte is the final orders' own.
    enum Flag : uint16_t {
        kError = 0x01,
        kAccepted = 0x02,
        kPlaced = 0x04,
        kCancelled = 0x08,
        kTraded = 0x10,
        kAllTraded = 0x20,
        kWaitTrigger = 0x40,
        kFinished = 0x80,
        kOrderTimeOut = 0x100,
        kCancelTimeOut = 0x200,
    };

    // A new node below `parent` (none for a root): a fresh id, the time now.
    explicit SmartOrderBase(const std::shared_ptr<SmartOrderBase>& parent);
    // A node rebuilt from its saved object: id, creation time and flags from it.
    SmartOrderBase(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj);
    virtual ~SmartOrderBase();
    SmartOrderBase(const SmartOrderBase&) = delete;
    SmartOrderBase& operator=(const SmartOrderBase&) = delete;

    // "o1", "o2", "o0", "o5".
    virtual void save_rr(JObjMut& obj) const;
    virtual uint16_t getType() const = 0;
    virtual void release();
    virtual bool isFinalOrder() const { return false; }
    virtual CodeKey getTradeCodeKey() const;
    virtual std::shared_ptr<AccountBase> getAccRef() const;
    // The parameters in force here: the parent's unless the node has its own.
    virtual InsertOrderInfo& getInsertOrderInfo();
    virtual const InsertOrderInfo& getInsertOrderInfo() const;
    // Resolves the parameters' price from the trade code's quote (an absent
    // price only, unless forced); a failure text is also written to the
    // user's log under the root's log type. Null on success.
    virtual const wchar_t* updatePrice(bool force);
    // The volume still held in the book below; empty when unknown.
    virtual std::optional<int32_t> getFrozenVolume_rs() const { return std::nullopt; }
    // Whether an exchange order below was ever sent (answered or not): such a
    // tree has orders working at the broker and must stay reachable.
    virtual bool hasSentOrder_s() const { return false; }

    virtual void onRtnOrder_rw(SmartOrderBase& child, FinalOrderBase& final, const OrderInfo& report);
    virtual void onRtnTrade_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade);
    virtual bool onSubOrderFinished_rw(SmartOrderBase& child, int errorId, std::wstring_view errorText);
    virtual void onFinished_rw() {}
    virtual void onRtnOrderRoute_rw(SmartOrderBase& child, FinalOrderBase& final, const OrderInfo& report);
    virtual void onRtnTradeRoute_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade);
    virtual void onOrderTimeOutRoute_rw(SmartOrderBase& child, FinalOrderBase& final);
    virtual void onSubOrderFinishedRoute_rw(SmartOrderBase& child, int errorId, std::wstring_view errorText);

    virtual bool doOrder_rw(uint32_t logType) = 0;
    virtual bool cancelOrder_rw(uint32_t logType) = 0;
    // Turns the open orders below into closing orders (cancelling opening
    // ones when asked); a node that cannot records an assertion and refuses.
    virtual bool changeOrderToClose_rw(bool cancelOpening, uint32_t logType);
    virtual void stop_rw() { cancelOrder_rw(kLogStrategyStop); }
    virtual void pause_rw() {}
    virtual bool resume_rw(uint32_t logType);
    // Turns what the node opened into closing orders (the flag and log type
    // passed on); a node that cannot close records an assertion.
    virtual void closeAll_rw(bool closeFlag, uint32_t logType);
    // Builds the node's children from the package's rules from `ruleIndex`
    // on; a node that builds none records an assertion and refuses.
    virtual bool genOrderEx_rw(AccSmartOrderBase& accNode, const RulePackage& package, size_t ruleIndex);
    // Rebuilds the children of a tree under an account node from the saved object.
    virtual bool loadOrder(AccSmartOrderBase& accNode, const JValue& obj);

    // A report column of the node: its id (24, 65, 8026), its creation time
    // (159 and 8027 time of day, 160 and 8062 date, 8019 both) and its status
    // (8030, from the flags); type 0 for other fields.
    virtual FieldValue getValue(int field) const;
    // The rendering of getValue in the cell; null when the field has no value here.
    virtual const wchar_t* getText(int field, ItemTextColor& cell) const;

    // The instrument record behind the trade code (any kind), and only an
    // exchange contract's; none when the code is empty or unknown.
    CodeInfoBasePtr getCodeInfoBase() const;
    CodeInfoPtr getCodeInfo() const;
    // The spread record of the root's trade code; none for another code.
    std::shared_ptr<ArbCodeInfo> getArbCode() const;
    // Stops the whole tree from inside a route (the caller holds the root
    // lock); the root action is left as it is.
    void stopRootOrderUnsafe();

    bool isEnd_s() const { return (getFlags() & kFinished) != 0; }
    virtual std::shared_ptr<RootSmartOrderBase> getRootRef() const { return m_root; }
    virtual int32_t getRootID() const;
    virtual uint32_t getLogType() const;
    // The close type of the root's rule package; 0 after a record without root.
    virtual uint8_t getCloseType() const;
    virtual std::shared_ptr<AccGroup> getAccGroupRef() const;

    int32_t getID() const { return m_id; }
    int64_t getCreateTime() const { return m_createTime; }
    uint16_t getFlags() const { return m_flags.load(std::memory_order_acquire); }
    void setFlags(uint16_t bits) { m_flags.fetch_or(bits, std::memory_order_acq_rel); }
    void clearFlags(uint16_t bits) { m_flags.fetch_and(static_cast<uint16_t>(~bits), std::memory_order_acq_rel); }
    // Copies a whole flags word (a node with one child takes its child's).
    void assignFlags(uint16_t word) { m_flags.store(word, std::memory_order_release); }
    bool isReleased() const { return m_released.load(std::memory_order_acquire); }
    const std::shared_ptr<SmartOrderBase>& getParent() const { return m_parent; }

    // Error record "[id:root]：[错误号{}]{}" under log type 102 for the node's account.
    void logErrorID(int errorId, std::wstring_view errorText) const;
    // The same prefix before a text of the caller's, as an error or ordinary record.
    void logErrorText(int32_t logType, std::wstring_view text) const;
    void logMsgText(int32_t logType, std::wstring_view text) const;

    // The next node id from the process-wide counter; never 0.
    static int32_t newOrderLID();

protected:
    void markReleased() { m_released.store(true, std::memory_order_release); }

private:
    std::wstring prefix() const;

    int32_t m_id;
    int64_t m_createTime;
    std::atomic<uint16_t> m_flags{0};
    std::shared_ptr<RootSmartOrderBase> m_root;
    std::shared_ptr<SmartOrderBase> m_parent;
    std::atomic<bool> m_released{false};
};

using SmartOrderRef = std::shared_ptr<SmartOrderBase>;
