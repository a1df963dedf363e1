#pragma once
// Payloads of the push connection's registration frames (frame type 184):
// "1=<count>|2=<market>|3=<code>...|7=<kind>". Kinds: 0 replace the server's
// list, 1 add, 2 remove; kind 3 (remove all) is the fixed payload "|7=3".
// A frame is closed once its payload passed 4000 bytes or its count passed
// 990, so re-registering a long watch list takes few frames and every frame
// stays far below the protocol's payload limit.
//
// A key without a quote-side key is left out. A key whose code text is empty
// is left out with a record: written, it would end the server's reading of
// the frame early while the count says more.

#include <string>
#include <vector>

#include "VXQuotation/VXQuoteHandler.h"

namespace PushRegFrames {

constexpr size_t kCloseAfterBytes = 4000;
constexpr int kCloseAfterCount = 990;
constexpr int kKindReplace = 0;
constexpr int kKindAdd = 1;
constexpr int kKindRemove = 2;
constexpr int kKindRemoveAll = 3;

// Every payload for the keys, in the set's order; one payload (count 0) for a
// non-empty set of which no key can be written, none for an empty set.
std::vector<std::string> build(int kind, const CodeKeySet& keys);
// The payload of "remove every instrument".
std::string removeAll();

}  // namespace PushRegFrames
