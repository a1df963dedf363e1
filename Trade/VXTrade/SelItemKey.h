#pragma once
// The item a trading window has selected (an instrument, a position, a spread
// position or a spread detail position), shared by the windows of one message group.

#include <cstdint>

#include "Trade/VXTrade/ArbPosKey.h"
#include "Trade/VXTrade/PosKey.h"
#include "VXQuotation/CodeInfo.h"

class SelItemKey {
public:
    enum Kind : int32_t { KindNone = 0, KindCode = 3, KindArbDPos = 6, KindArbPos = 7 };

    // The selection seen as a spread position key: an empty hedge list counts as
    // one speculation leg.
    class ArbView final : public ArbPosKeyView {
    public:
        explicit ArbView(const SelItemKey& key) : key_(key) {}
        const char* getTradeCode() const override;
        CodeKey getTradeCodeKey() const override { return key_.code.getTradeCodeKey(); }
        DirectionType getDirection() const override { return key_.direction; }
        size_t getHedgeTypeCount() const override;
        HedgeType getHedgeType(size_t leg) const override;
        size_t getAccKeyCount() const override { return key_.accounts.size(); }
        AccKeyPtr getAccKey(size_t leg) const override;

    private:
        const SelItemKey& key_;
        mutable std::string code_;  // trade code of a quote key, kept for the pointer
    };

    SelItemKey() = default;

    // Clears; an instrument makes it kind 3 with that position's direction and hedge flag.
    SelItemKey& operator=(const PosKey& pos);
    // Clears; an instrument makes it kind 7 with the key's hedge flags and accounts.
    void setArbPosKey(const ArbPosKeyView& key);
    void clear();

    friend bool operator==(const SelItemKey& a, const SelItemKey& b);

    // Against a position or detail position: 0 when direction, instrument or
    // first hedge flag differ, else 1 for kind 3 and 2 for other kinds.
    int compare(const PosKey& pos) const;
    // Against a spread position: 0 when anything differs, else 1 for kind 7, 2 otherwise.
    int compare(const ArbPosKeyView& pos) const;

    // Instrument, direction and first hedge flag ('1' when there is none).
    PosKey getPosKey() const;
    void setHedgeType(HedgeType hedge) { hedges.assign(1, hedge); }
    HedgeType getFirstHedge() const { return hedges.empty() ? HedgeType::Speculation : hedges.front(); }
    // Number of hedge flags; a record when it is neither 1 nor the number of accounts.
    size_t getLegCount() const;
    CodeInfoPtr getCodeInfo() const { return code.getCodeInfo(); }
    ArbView arbPosKeyView() const { return ArbView(*this); }

    int32_t kind = KindNone;
    CodeKey code;
    DirectionType direction{};
    int32_t detailId = 0;
    HedgeTypes hedges;
    AccKeys accounts;
};
