#pragma once
// The price combo over 对手价, 最新价, 挂单价 and 停板价 (with a typed price as
// type 3): the spread panel's and the condition-order editor's. Instantiated
// once, in its own file.

#include "Halvane/Controls/CmbPriceBaseT.h"

extern template class CmbPriceBaseT<2, 5, 4, 9>;
using CmbPrice2549 = CmbPriceBaseT<2, 5, 4, 9>;
