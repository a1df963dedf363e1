#pragma once
// Spread positions: the legs of a spread detail position, the detail
// positions that spread orders build, and the spread positions summing them.

#include "Trade/VXTrade/Position/ArbDPosInfo.h"
#include "Trade/VXTrade/Position/ArbDPosLegInfo.h"
#include "Trade/VXTrade/Position/ArbPosInfo.h"
