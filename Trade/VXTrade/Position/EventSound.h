#pragma once
// The event sounds the books request: 0 order reported, 1 order refused,
// 2 order cancelled, 4 trade. One seam, so that the books name the player in
// one place.

#include <cstdint>

namespace event_sound {

inline constexpr int32_t kOrderReported = 0;
inline constexpr int32_t kOrderRefused = 1;
inline constexpr int32_t kOrderCancelled = 2;
inline constexpr int32_t kTrade = 4;

void play(int32_t slot);

}  // namespace event_sound
