/*
 * Fills a selection key from a position or a spread position and tells whether another position
 * matches it, comparing instruments through CodeKey::isSameCode. Both setters clear first, so a
 * source without an instrument leaves an empty selection of kind 0. The spread comparison reads
 * its own side through ArbView, which holds only a reference to the key and must not outlive it.
 */
#include "Trade/VXTrade/SelItemKey.h"

#include "Include/VXLog.h"

// The pointer refers to code_, so it holds until the next call on this view or the view's end.
const char* SelItemKey::ArbView::getTradeCode() const {
    code_ = tradeCodeOf(key_.code);
    return code_.c_str();
}

size_t SelItemKey::ArbView::getHedgeTypeCount() const { return key_.hedges.empty() ? 1 : key_.hedges.size(); }

HedgeType SelItemKey::ArbView::getHedgeType(size_t leg) const {
    // A leg past the end gives a value-initialised flag, not an error.
    if (key_.hedges.empty()) return leg == 0 ? HedgeType::Speculation : HedgeType{};
    return leg < key_.hedges.size() ? key_.hedges[leg] : HedgeType{};
}

AccKeyPtr SelItemKey::ArbView::getAccKey(size_t leg) const {
    return leg < key_.accounts.size() ? key_.accounts[leg] : nullptr;
}

SelItemKey& SelItemKey::operator=(const PosKey& pos) {
    clear();
    if (pos.code) {
        kind = KindCode;
        code = pos.code;
        direction = pos.direction;
        hedges.assign(1, pos.hedge);
    }
    return *this;
}

void SelItemKey::setArbPosKey(const ArbPosKeyView& key) {
    clear();
    CodeKey k = key.getTradeCodeKey();
    if (!k) return;
    kind = KindArbPos;
    code = k;
    direction = key.getDirection();
    for (size_t i = 0, n = key.getHedgeTypeCount(); i < n; ++i) hedges.push_back(key.getHedgeType(i));
    for (size_t i = 0, n = key.getAccKeyCount(); i < n; ++i) accounts.push_back(key.getAccKey(i));
}

void SelItemKey::clear() {
    kind = KindNone;
    code = CodeKey();
    direction = DirectionType{};
    detailId = 0;
    hedges.clear();
    accounts.clear();
}

bool operator==(const SelItemKey& a, const SelItemKey& b) {
    return a.kind == b.kind && CodeKey::isSameCode(a.code, b.code) && a.direction == b.direction &&
           a.detailId == b.detailId && a.hedges == b.hedges && compareAccKeys(a.accounts, b.accounts) == 0;
}

int SelItemKey::compare(const PosKey& pos) const {
    if (direction != pos.direction || !CodeKey::isSameCode(code, pos.code) || getFirstHedge() != pos.hedge)
        return 0;
    return kind == KindCode ? 1 : 2;
}

int SelItemKey::compare(const ArbPosKeyView& pos) const {
    ArbView self(*this);
    if (direction != pos.getDirection() || !CodeKey::isSameCode(code, pos.getTradeCodeKey())) return 0;
    if (self.getHedgeTypeCount() != pos.getHedgeTypeCount()) return 0;
    // Legs are matched by index, so the same flags in another order do not match.
    for (size_t i = 0; i < self.getHedgeTypeCount(); ++i)
        if (self.getHedgeType(i) != pos.getHedgeType(i)) return 0;
    if (accounts.size() != pos.getAccKeyCount()) return 0;
    // Accounts match by id, so two different key objects of one account are equal.
    for (size_t i = 0; i < accounts.size(); ++i)
        if (accountIdOf(accounts[i]) != accountIdOf(pos.getAccKey(i))) return 0;
    return kind == KindArbPos ? 1 : 2;
}

PosKey SelItemKey::getPosKey() const { return PosKey(code, direction, getFirstHedge()); }

size_t SelItemKey::getLegCount() const {
    // Without flags and accounts this passes and the count is 0, while ArbView then reports one
    // leg.
    VX_ASSERT(hedges.size() == 1 || hedges.size() == accounts.size());
    return hedges.size();
}
