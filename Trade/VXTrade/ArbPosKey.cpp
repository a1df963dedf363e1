/*
 * Orders, copies and hashes spread position keys. Comparison works through the view alone, so a
 * panel's borrowed inputs and a stored key can be matched without building a second key. Equality
 * and ordering of stored keys rest on that one function, and the hash reads the same fields, so
 * equal keys get equal hashes.
 */
#include "Trade/VXTrade/ArbPosKey.h"

#include <cstring>
#include <functional>

#include "Include/HashCombine.h"
#include "Include/VXLog.h"

namespace {

template <class T>
int cmp3(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

int compareArbPosKey(const ArbPosKeyView& a, const ArbPosKeyView& b) {
    int c = std::strcmp(a.getTradeCode(), b.getTradeCode());
    if (c != 0) return c < 0 ? -1 : 1;
    if (a.getDirection() != b.getDirection())
        return cmp3(static_cast<uint8_t>(a.getDirection()), static_cast<uint8_t>(b.getDirection()));
    size_t nh = a.getHedgeTypeCount();
    // Lengths are settled first, so the loop can index both lists with one bound: a one-leg list
    // sorts before a two-leg list whatever its flags.
    if (nh != b.getHedgeTypeCount()) return cmp3(nh, b.getHedgeTypeCount());
    for (size_t i = 0; i < nh; ++i) {
        auto x = static_cast<uint8_t>(a.getHedgeType(i));
        auto y = static_cast<uint8_t>(b.getHedgeType(i));
        if (x != y) return cmp3(x, y);
    }
    size_t na = a.getAccKeyCount();
    if (na != b.getAccKeyCount()) return cmp3(na, b.getAccKeyCount());
    for (size_t i = 0; i < na; ++i) {
        int32_t x = accountIdOf(a.getAccKey(i));
        int32_t y = accountIdOf(b.getAccKey(i));
        if (x != y) return cmp3(x, y);
    }
    return 0;
}

ArbPosKey::ArbPosKey(const ArbPosKeyView& view) : code(view.getTradeCodeKey()), direction(view.getDirection()) {
    for (size_t i = 0, n = view.getHedgeTypeCount(); i < n; ++i) hedges.push_back(view.getHedgeType(i));
    for (size_t i = 0, n = view.getAccKeyCount(); i < n; ++i) accounts.push_back(view.getAccKey(i));
}

bool LessArbPosKey::nullFirst(bool hasA, bool hasB) {
    VX_ASSERT_FAIL();
    // Two nulls yield false both ways and so count as equivalent, which a strict order needs.
    return !hasA && hasB;
}

const char* ArbCodePosKeyView::getTradeCode() const {
    const TradeCodeKey* tk = code_.asTradeCodeKey();
    // An empty text stands in for a missing trade key because strcmp must not get null; such keys
    // tie on this field and sort before non-empty codes.
    return tk ? tk->getTradeCode() : "";
}

const char* ArbPosKey::getTradeCode() const {
    const TradeCodeKey* tk = code.asTradeCodeKey();
    return tk ? tk->getTradeCode() : "";
}

size_t ArbPosKey::Hash::operator()(const ArbPosKey& k) const {
    size_t seed = std::hash<std::string_view>()(k.getTradeCode());
    hashCombine(seed, static_cast<uint8_t>(k.direction));
    for (HedgeType h : k.hedges) hashCombine(seed, static_cast<uint8_t>(h));
    for (const AccKeyPtr& a : k.accounts) hashCombine(seed, std::hash<int32_t>()(a ? a->getAccountID() : 0));
    return seed;
}
