#pragma once
// The confirmation a submission passes before order entry starts it: the
// account must be enabled and logged in, the instrument in its trading
// hours, and, when asked, the user confirms the order in a box titled by its
// origin. Only what the quick actions of the position grids need is here so
// far; the order-entry panels bring their own checks and texts.
//
// UI thread only: the boxes are modal.

#include <string>

#include "Trade/VXTrade/Order/InsertOrderInfo.h"

class SelAccGroupBase;
class VXUIBase;

// True when the order may go; a refusal was shown on the panel.
bool confirmInsertOrder(const wchar_t* title, VXUIBase* panel, const InsertOrderInfoEx& request, bool ask);
// The quick reverse's confirmation ("下单确认：快捷反手").
bool confirmReverse(VXUIBase* panel, const InsertOrderInfoEx& request, bool ask);
// Appends the confirmation line of an order: the account or group, then
// "合约 {} 价格：{} " and " {} {}手 {}" (direction, volume, offset).
void getConfirmString(std::wstring& text, const SelAccGroupBase* target, const CodeKey& code,
                      const InsertOrderInfo& info, int32_t volume, char offsetFlag);

// Installs these functions and the toolkit's error boxes as order entry's hooks.
void installOrderConfirmHooks();
