#pragma once
// Spread orders as the spread positions see them: the facts of a running
// spread order (its spread instrument, direction and offset, volume, price,
// creation time, id, legs with their account, hedge flag and ratio), the set
// of spread detail positions it built or closed, and the frozen volume it
// holds against its spread position. The engine that sends the leg orders
// builds on these; here the facts are set by whoever creates the order.
//
// The root lock guards the leg list, the detail ids and the frozen volume.
// Operations ending in _s take it shared, _rs take it themselves (shared or
// exclusive as stated); getLegCountUnsafe expects the caller to hold it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <shared_mutex>
#include <vector>

#include "Trade/VXTrade/ArbPosKey.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "Trade/VXTrade/TradeType.h"
#include "VXQuotation/CodeKey.h"

class Account;
class ArbCodeInfo;
class JObjMut;

// Texts and colours of a spread position state (0 to 7).
namespace arb_state {
// "", "建仓中", "平仓中", "缺腿", "准备", "正常", "已删除", ""; above 7 a record and "".
const wchar_t* toText(uint8_t state);
// 1 blue, 3 orange, 6 grey, 2, 4 and 5 dark grey, opaque; others a record and 0.
uint32_t toColor(uint8_t state);
}  // namespace arb_state

// What a spread order's part answers about its frozen contracts: the volume
// and whether it is known yet.
struct FrozenVolume {
    int32_t volume = 0;
    bool known = false;
};

// One leg order of a spread order.
class ArbSmartOrderPart {
public:
    explicit ArbSmartOrderPart(uint32_t legIndex) : legIndex_(legIndex) {}
    uint32_t getLegIndex() const { return legIndex_; }

private:
    uint32_t legIndex_;
};

class ArbSmartOrder : public std::enable_shared_from_this<ArbSmartOrder> {
public:
    static constexpr int32_t kTypeNoPriority = 336;
    static constexpr int32_t kTypePriority = 337;

    struct Leg {
        AccKeyPtr account;
        HedgeType hedge = HedgeType::Speculation;
        uint32_t ratio = 1;
    };

    struct Params {
        int32_t id = 0;
        int32_t type = kTypeNoPriority;
        CodeKey code;  // the spread instrument
        DirectionType direction = DirectionType::Buy;
        char offsetFlag = '0';
        int32_t volume = 0;
        double price = 0;
        int64_t createTime = 0;  // seconds since 1970
        std::vector<Leg> legs;
    };

    explicit ArbSmartOrder(Params params);
    virtual ~ArbSmartOrder() = default;
    ArbSmartOrder(const ArbSmartOrder&) = delete;
    ArbSmartOrder& operator=(const ArbSmartOrder&) = delete;

    std::shared_mutex& rootLock() const { return rootLock_; }

    int32_t getID() const { return params_.id; }
    int32_t getType() const { return params_.type; }
    const CodeKey& getCodeKey() const { return params_.code; }
    DirectionType getDirection() const { return params_.direction; }
    char getOffsetFlag() const { return params_.offsetFlag; }
    bool isOpen() const { return params_.offsetFlag == '0'; }
    int32_t getVolume() const { return params_.volume; }
    double getPrice() const { return params_.price; }
    int64_t getCreateTime() const { return params_.createTime; }
    // The spread instrument's record; empty when the catalogue lacks it.
    std::shared_ptr<ArbCodeInfo> getArbCodeInfo() const;

    bool isEnd() const { return finished_.load(std::memory_order_acquire); }
    void setEnd(bool finished) { finished_.store(finished, std::memory_order_release); }
    bool isReleased() const { return released_.load(std::memory_order_acquire); }
    void release() { released_.store(true, std::memory_order_release); }

    uint32_t getLegCountUnsafe() const { return static_cast<uint32_t>(params_.legs.size()); }
    // Hedge flag, account and ratio of a leg; 0, null and 0 out of range.
    HedgeType getLegHedgeType(uint32_t leg) const;
    AccKeyPtr getLegAccKey(uint32_t leg) const;
    uint32_t getLegScale(uint32_t leg) const;
    // The leg position's direction: the spread instrument's leg direction,
    // swapped for a sell that opens or a buy that closes; 0 (with a record)
    // without the spread instrument.
    char getLegPosDirType_s(uint32_t leg) const;

    // The smallest detail id recorded, 0 when none; a record when the order
    // does not open.
    int32_t getOpenArbDPosID_rs() const;
    // Records the id of the detail position this opening order builds; a
    // record when the order does not open or already has one.
    void setOpenArbDPosID_rs(int32_t id);
    // Adds a detail position this closing order closed; a record when present.
    void addCloseArbDPosID_rs(int32_t id);
    std::set<int32_t> getArbDPosIDs_s() const;

    // The spread units this order holds frozen against its spread position.
    FrozenVolume getFrozenVolume_rs() const;
    void setFrozenVolume_rw(FrozenVolume frozen);

    // The root keys every stored order carries ("o0" type, "o1" id, "o2"
    // creation time); the engine's spread orders add their own. The caller
    // holds the root lock shared.
    virtual void save(JObjMut& obj) const;

    // A spread order has no single account: a record and nothing.
    virtual std::shared_ptr<Account> getAccRef() const;

    // This order seen as the key of the spread position it opens or closes:
    // a closing order addresses the position opposite to its direction.
    class KeyView final : public ArbPosKeyView {
    public:
        explicit KeyView(const ArbSmartOrder& order) : order_(order) {}
        const char* getTradeCode() const override;
        CodeKey getTradeCodeKey() const override { return order_.params_.code.getTradeCodeKey(); }
        DirectionType getDirection() const override;
        size_t getHedgeTypeCount() const override;
        HedgeType getHedgeType(size_t leg) const override;
        size_t getAccKeyCount() const override;
        AccKeyPtr getAccKey(size_t leg) const override;

    private:
        const ArbSmartOrder& order_;
    };
    KeyView arbPosKeyView() const { return KeyView(*this); }

private:
    const Params params_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> released_{false};
    mutable std::shared_mutex rootLock_;
    std::set<int32_t> dposIds_;
    FrozenVolume frozen_;
};

using ArbSmartOrderRef = std::shared_ptr<ArbSmartOrder>;

// An order of one account in one leg instrument, placed against a spread
// position to fill its missing legs or close what a leg runs ahead by.
class RCArbSmartOrder final : public ArbSmartOrder {
public:
    static constexpr int32_t kType = 344;

    RCArbSmartOrder(Params params, std::shared_ptr<Account> account, ArbPosKey key);

    std::shared_ptr<Account> getAccRef() const override { return account_; }
    const ArbPosKey& getArbPosKey() const { return key_; }

private:
    std::shared_ptr<Account> account_;
    ArbPosKey key_;
};
