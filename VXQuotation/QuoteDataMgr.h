#pragma once
// Market list of the own quote server and its fixed exchange table.

#include <cstdint>

// Narrow exchange code of a quote market id; the empty text for an unknown id.
const char* exchangeName(int32_t marketId);
