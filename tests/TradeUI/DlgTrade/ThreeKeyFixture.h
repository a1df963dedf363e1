#pragma once
// The three-key panel headless over one account's books (OrderFormFixture).

#include "OrderFormFixture.h"
#include "TradeUI/DlgTrade/DlgTradeThree.h"

namespace threekey {

using orderform::Started;
using RecordingThree = orderform::RecordingForm<DlgSubTradeThree>;
using Frame = DlgTradeThreeT<RecordingThree>;
using ThreeKeyFixture = orderform::OrderFormFixture<Frame>;

}  // namespace threekey
