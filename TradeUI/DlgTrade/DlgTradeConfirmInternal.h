#pragma once
// What the confirmation files share and nobody else calls.

#include <memory>

#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "Trade/VXTrade/PosKey.h"

class PosInfoBase;

// The selection's position of a key: the account's own, or the group's total.
std::shared_ptr<PosInfoBase> _positionOf(const SelAccGroup& selection, const PosKey& key);
// The key of the position a close of that hedge flag closes.
PosKey _closeKey(const CodeKey& code, char hedgeFlag, char posDirection);
// The direction of the position an order of `direction` closes.
inline char _closedDirection(char direction) { return direction == '0' ? '1' : '0'; }
