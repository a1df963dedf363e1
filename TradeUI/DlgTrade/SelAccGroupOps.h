#pragma once
// What the order forms ask of the window group's account or account group,
// answered alike for both kinds: positions, the latest cancellable order, the
// cancels and the rate records. An empty selection answers nothing. Each call
// takes the account's or group's own shared lock; UI thread callers only hold
// the results for one click.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Trade/VXTrade/Account/AccRateCaches.h"
#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "Trade/VXTrade/PosKey.h"
#include "Trade/VXTrade/TradeDataType.h"

class PosInfoBase;

std::shared_ptr<PosInfoBase> selPosition(const SelAccGroup& selection, const PosKey& key);
std::vector<std::shared_ptr<PosInfoBase>> selPositions(const SelAccGroup& selection, const CodeKey& code,
                                                       char hedgeFlag);
// Today's plus yesterday's volume of the position; 0 without one.
int32_t selPosVolume(const SelAccGroup& selection, const PosKey& key);
// Kind 0 when there is no cancellable order of the instrument.
OrderKeyEx selLastRevocableOrder(const SelAccGroup& selection, const CodeKey& code);
// Empty on success, else why not.
std::wstring selCancelOrder(const SelAccGroup& selection, const OrderKeyEx& key, int32_t logType);
// False when there was no order to cancel.
bool selCancelCodeOrders(const SelAccGroup& selection, const CodeKey& code, int32_t logType);
// Never blocks: a rate not cached yet answers null and is asked for (1035, 1036).
MarginRatePtr selMarginRate(const SelAccGroup& selection, const CodeKey& code, char hedgeFlag);
CommissionRatePtr selCommissionRate(const SelAccGroup& selection, const CodeKey& code);
