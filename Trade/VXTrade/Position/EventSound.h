#pragma once
// The event sounds the books request: 0 order reported, 1 order refused,
// 2 order cancelled, 4 trade, 10 a spread
// detail position missing a leg. One seam, so that the books name the player in
// one place.

#include <cstdint>

namespace event_sound {

inline constexpr int32_t kOrderReported = 0;
inline constexpr int32_t kOrderRefused = 1;
inline constexpr int32_t kOrderCancelled = 2;
inline constexpr int32_t kTrade = 4;
// A spread detail position missing a leg.
inline constexpr int32_t kArbMissingLeg = 10;

void play(int32_t slot);

}  // namespace event_sound
