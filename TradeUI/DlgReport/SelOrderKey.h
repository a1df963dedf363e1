#pragma once
// The identity of a selected order row of the group order grids: an exchange
// order of one member account (kind 1, its local order id) or a group order
// (kind 2, its root id), with the account or group that owns it. Kept as a
// key, the selection follows its order across reloads and expansions.

#include <cstdint>
#include <memory>

#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "VXQuotation/CodeKey.h"

struct SelOrderKey {
    enum Kind : int32_t { kNone = 0, kAccountOrder = 1, kGroupOrder = 2 };
    int32_t kind = kNone;
    int32_t id = 0;
    SelAccGroup owner;

    bool empty() const { return kind == kNone || id == 0; }
    friend bool operator==(const SelOrderKey& a, const SelOrderKey& b) {
        return a.kind == b.kind && a.id == b.id && a.owner.get() == b.owner.get();
    }
    // The instrument record and hedge flag of the order the key names; false
    // (nothing changed) when it is not found.
    bool getCodeInfoAndHedgeType(CodeInfoPtr& info, char& hedge) const;
};
