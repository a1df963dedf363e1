#pragma once
// The one gate every order of the order-entry panels and of the position grids'
// quick actions passes, and the questions before a reverse, a cancel or a
// re-pricing. Each function only answers whether the caller may go ahead and
// shows what the user must see; none of them sends, cancels or changes an order,
// except that an order refused outside trading hours may become a condition
// order here (the gate then answers false, so the caller sends nothing).
//
// The risk functions read the settings, the selection's money, positions,
// orders and rates and the quote snapshot at the moment they are called; they
// never show anything. UI thread only: the boxes are modal.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Trade/VXTrade/Order/CloseSmartOrders.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/PosKey.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "TradeUI/DlgTrade/MsgColorLines.h"

class AccountBase;
class CodeInfo;
class CodeInfoBase;
class GroupSmartOrder;
class OrderInfo;
class PosInfoBase;
class VXUIBase;

// ---- pre-order risk warnings ----

// What a close can be placed against: the position and the volume that counts.
struct CloseAvailable {
    std::shared_ptr<PosInfoBase> position;
    int32_t volume = 0;
    explicit operator bool() const { return position && volume > 0; }
};

// The position a close order would close; empty (after an error box over the
// view's window naming `operation`) when there is none or nothing to close.
// With "t11" on the whole position counts (pending closes are cancelled first),
// otherwise only what is not frozen.
CloseAvailable checkCloseAvailable(const wchar_t* operation, VXUIBase* view, const SelAccGroup& selection,
                                   const PosKey& key);
// The account limits that refuse an opening order outright, numbered lines;
// empty for a close or when nothing refuses.
MsgColorLines forbidOrderStr(const InsertOrderInfoEx& order);
// The margin-rate refusal numbered `lineNumber`, or empty.
std::wstring forbidMarginOccupiedRate(const InsertOrderInfoEx& order, size_t lineNumber);
// The warnings the user must consent to, numbered in the order of the checks
// under the heading "下单风控提示："; empty when there are none. `posDirection`
// is the direction of the position a close closes, 0 for an open.
MsgColorLines warnOrderStr(const InsertOrderInfoEx& order, bool open, char posDirection);

// The targets as the trader reads them: "17（移仓换月下单）、18", each order
// of a tree of this program with the name of what started the tree.
std::wstring closeCancelText(const AccountBase& account, const std::vector<CloseSmartOrders::CancelTarget>& targets);

// One account's part of a close: the lots it closes there and the pending
// closes its fitting cancels first ("t11"; none with it off or while the
// position's free lots hold the part), as the fitting will pick them.
struct CloseCancelPlan {
    std::shared_ptr<Account> account;
    PosKey posKey;
    int32_t volume = 0;
    std::vector<CloseSmartOrders::CancelTarget> targets;
};
// Every account a close of `order` closes in: the account, or each online
// member of a group with the share the group order will give it. None for an
// open, a swap or a month roll.
std::vector<CloseCancelPlan> closeCancelPlans(const InsertOrderInfoEx& order);
// The plans' targets as the trader reads them; a group's name their member
// ("u1：17（移仓换月下单）；u2：18"). Empty when nothing is cancelled.
std::wstring closeCancelText(const std::vector<CloseCancelPlan>& plans, bool group);

// ---- submission ----

// True when the panel may start the order now. `confirm` asks for the box even
// without warnings; `title` is the box's. A close of an account, or of a
// group's members, that must cancel pending orders first names them in the
// box; without a box it is refused. What the box named is all the order's start may cancel
// (CloseSmartOrders::consentToCancels), so the start must follow at once.
bool confirmInsertOrder(const wchar_t* title, VXUIBase* panel, const InsertOrderInfoEx& order, bool confirm);
// The same for a user spread ("!A…"): only instrument, volume and the box.
bool confirmArbInsertOrder(const wchar_t* title, VXUIBase* panel, const InsertOrderInfoEx& order, bool confirm);
// The month roll's gate: `close` closes the old month in the position's
// account, `open` opens the new one in the opening account, both of the same
// volume and without a price of their own; `spread` is the typed roll spread
// (INVALID_VALUE: none). The accounts and instruments are checked, the close
// against the position, the open against the account's limits and warnings;
// the confirmation naming both legs is always shown; then the trading hours
// of both months ("t13": a roll out of hours is refused, no condition order
// stands for it). True when the panel may start the roll.
bool confirmTransMonthOrder(const wchar_t* title, VXUIBase* panel, const InsertOrderInfoEx& close,
                            const InsertOrderInfoEx& open, double spread);
// Appends the description of one order leg; false (nothing appended) when the
// instrument is empty or no exchange instrument.
bool getConfirmString(MsgColorLines& lines, const SelAccGroup& selection, const CodeKey& code,
                      const InsertOrderInfo& order, int32_t volume, char offsetFlag);
// The description of a spread order under the spread's name.
void getArbConfirmString(MsgColorLines& lines, const CodeInfoBase& spread, const InsertOrderInfo& order,
                         int32_t volume);

// ---- reverse, cancel and change ----

// The quick reverse; `order` is its opening leg. The title is fixed. Its
// close leg's cancels of pending orders are named in the box, or without a
// box refused, as confirmInsertOrder's.
bool confirmReverse(const wchar_t* title, VXUIBase* view, const InsertOrderInfoEx& order, bool confirm);
// Cancelling the latest order of an instrument.
bool showConfirmCancelOrder(VXUIBase* view, const SelAccGroup& selection, const OrderKeyEx& key);
// Cancelling the selected orders of an order grid.
bool showConfirmCancelOrder(VXUIBase* view, const SelAccGroup& selection, const std::vector<OrderKeyEx>& keys);
bool showConfirmCancelAll(VXUIBase* view);
bool showConfirmChangePriceToOppo(VXUIBase* view, const std::shared_ptr<OrderInfo>& order);
// One order's line: "合约 {} 价格：{} " after the prefix (none: a new line),
// then direction, offset, volume and hedge.
void getOrderConfirmString(MsgColorLines& lines, const wchar_t* prefix, const CodeInfo& info, const OrderInfo& order);
// A group order's line, without a price.
void getSmartOrderConfirmString(MsgColorLines& lines, const CodeInfo& info, const GroupSmartOrder& order);
// "L17" for a group order's key, "17" for an account order's.
std::wstring orderKeyText(const OrderKeyEx& key);

// Installs the gate, the reverse question and the toolkit's error boxes as
// order entry's hooks.
void installOrderConfirmHooks();
