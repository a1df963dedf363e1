#pragma once
// One step of a compound key's hash: a part's hash mixed into the running
// seed (the usual golden-ratio mix), shared by the position and order keys.

#include <cstddef>

inline void hashCombine(size_t& seed, size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }
