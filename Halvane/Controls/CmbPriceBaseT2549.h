#pragma once
// The price combo over the spread panels' price types: 对手价, 最新价, 挂单价 and
// 停板价, read from the spread's computed quote.

#include "Halvane/Controls/CmbPriceBaseT.h"

using CmbPriceBaseT2549 = CmbPriceBaseT<2, 5, 4, 9>;
