#pragma once
// Rebuilds saved trees: each node's class from its type code "o0", made
// shared, its keys read by its JSON constructor; the parent walks further
// down. Final orders that come back are filed again with their account so
// that the broker's reports find them.

#include <memory>

#include "Trade/VXTrade/Order/SmartOrderBase.h"

class AccSmartOrderBase;
class JValue;
class RootSmartOrderBase;

// The type code of a saved node: its first "o0", a non-negative integer, low
// 16 bits; anything else reads 0.
uint16_t readSmartOrderType(const JValue& obj);

// The node of the object's type code below `parent` (children not read).
SmartOrderRef _newSmartOrder(AccSmartOrderBase& root, const SmartOrderRef& parent, const JValue& obj);
// _newSmartOrder, then a final order is filed with its account.
SmartOrderRef newSmartOrder(AccSmartOrderBase& root, const SmartOrderRef& parent, const JValue& obj);
// An account root and its whole tree from its ORDERS row; empty when the code
// names no account root or the tree is deeper than the loaders' limit. The
// result shares the root node's ownership.
std::shared_ptr<RootSmartOrderBase> loadOrder(const JValue& obj);
