#pragma once
// Keys of spread positions: the view through which spread orders, panels,
// selections and positions are compared as keys, and the stored key.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Trade/VXTrade/TradeDataType.h"
#include "Trade/VXTrade/TradeType.h"
#include "VXQuotation/CodeKey.h"

using HedgeTypes = std::vector<HedgeType>;

// A spread position seen as a key: spread instrument, direction, and per leg a
// hedge flag and an account.
class ArbPosKeyView : public ItemTradeKeyView {
public:
    virtual DirectionType getDirection() const = 0;
    virtual size_t getHedgeTypeCount() const = 0;
    // 0 when the leg is out of range.
    virtual HedgeType getHedgeType(size_t leg) const = 0;
    virtual size_t getAccKeyCount() const = 0;
    // Null when the leg is out of range.
    virtual AccKeyPtr getAccKey(size_t leg) const = 0;

protected:
    ~ArbPosKeyView() = default;
};

// Three-way: code text, direction, hedge lists (shorter first, then flag by
// flag), account lists (shorter first, then by id). A null account writes a record.
int compareArbPosKey(const ArbPosKeyView& a, const ArbPosKeyView& b);

// Strict order of spread positions and of anything seen as their key. The
// lists it orders never hold empty references: one met writes a record and
// sorts first.
struct LessArbPosKey {
    bool operator()(const ArbPosKeyView& a, const ArbPosKeyView& b) const { return compareArbPosKey(a, b) < 0; }
    template <class A, class B>
    bool operator()(const std::shared_ptr<A>& a, const std::shared_ptr<B>& b) const {
        if (!a || !b) return nullFirst(a != nullptr, b != nullptr);
        return compareArbPosKey(*a, *b) < 0;
    }
    template <class B>
    bool operator()(const ArbPosKeyView& a, const std::shared_ptr<B>& b) const {
        if (!b) return nullFirst(true, false);
        return compareArbPosKey(a, *b) < 0;
    }
    template <class A>
    bool operator()(const std::shared_ptr<A>& a, const ArbPosKeyView& b) const {
        if (!a) return nullFirst(false, true);
        return compareArbPosKey(*a, b) < 0;
    }

private:
    static bool nullFirst(bool hasA, bool hasB);
};

// A spread instrument with a direction and the per-leg hedge flags and
// accounts the spread order panel is about to use, seen as a position key.
class ArbCodePosKeyView final : public ArbPosKeyView {
public:
    ArbCodePosKeyView(const CodeKey& code, DirectionType direction, const HedgeTypes& hedges, const AccKeys& accounts)
        : code_(code), direction_(direction), hedges_(hedges), accounts_(accounts) {}
    const char* getTradeCode() const override;
    CodeKey getTradeCodeKey() const override { return code_.getTradeCodeKey(); }
    DirectionType getDirection() const override { return direction_; }
    size_t getHedgeTypeCount() const override { return hedges_.size(); }
    HedgeType getHedgeType(size_t leg) const override { return leg < hedges_.size() ? hedges_[leg] : HedgeType{}; }
    size_t getAccKeyCount() const override { return accounts_.size(); }
    AccKeyPtr getAccKey(size_t leg) const override { return leg < accounts_.size() ? accounts_[leg] : nullptr; }

private:
    const CodeKey& code_;
    DirectionType direction_;
    const HedgeTypes& hedges_;
    const AccKeys& accounts_;
};

class ArbPosKey : public ArbPosKeyView {
public:
    ArbPosKey() = default;
    explicit ArbPosKey(const ArbPosKeyView& view);
    ArbPosKey(CodeKey code, DirectionType direction, HedgeTypes hedges, AccKeys accounts)
        : code(std::move(code)), direction(direction), hedges(std::move(hedges)), accounts(std::move(accounts)) {}
    ArbPosKey(const ArbPosKey&) = default;
    ArbPosKey& operator=(const ArbPosKey&) = default;
    virtual ~ArbPosKey() = default;

    const char* getTradeCode() const override;
    CodeKey getTradeCodeKey() const override { return code.getTradeCodeKey(); }
    DirectionType getDirection() const override { return direction; }
    size_t getHedgeTypeCount() const override { return hedges.size(); }
    HedgeType getHedgeType(size_t leg) const override { return leg < hedges.size() ? hedges[leg] : HedgeType{}; }
    size_t getAccKeyCount() const override { return accounts.size(); }
    AccKeyPtr getAccKey(size_t leg) const override { return leg < accounts.size() ? accounts[leg] : nullptr; }

    friend bool operator==(const ArbPosKey& a, const ArbPosKey& b) { return compareArbPosKey(a, b) == 0; }
    friend bool operator<(const ArbPosKey& a, const ArbPosKey& b) { return compareArbPosKey(a, b) < 0; }
    struct Hash {
        size_t operator()(const ArbPosKey& k) const;
    };

    CodeKey code;
    DirectionType direction{};
    HedgeTypes hedges;
    AccKeys accounts;
};
