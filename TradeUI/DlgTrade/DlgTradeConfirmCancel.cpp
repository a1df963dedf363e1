// The questions before cancelling orders and before re-pricing one at the
// opposite price. The existence and state checks of selected orders run even
// when the user switched the question off: they are no confirmation.

#include <fmt/xchar.h>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Frame/Report/PriceText.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/GroupOrders.h"
#include "Trade/VXTrade/Order/GroupSmartOrder.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/OrderInfos.h"
#include "Trade/VXTrade/TradeType.h"
#include "Trade/VXTrade/TradeViewType.h"
#include "TradeUI/DlgTrade/DlgOrderConfirm.h"
#include "TradeUI/DlgTrade/DlgTradeConfirm.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXQuotation/CodeInfo.h"

namespace {

// Turns a request to cancel or re-price orders into a yes or no; no order is changed here. The two
// showConfirmCancelOrder overloads branch on the selection's type, account orders being found by
// order ID and group orders by order LID, so a key must be of the kind its selection uses. A list
// of keys is checked as a whole before any question. Then a single key leads to a box describing
// that order, while several lead to one giving only their number.
void message(VXUIBase* view, const wchar_t* text) { showError(orderBoxParent(view), text); }

// Direction in its colour, then " {offset} {volume}手 {hedge}".
void addOrderTail(MsgColorLines& lines, char direction, char offsetFlag, int32_t volume, char hedgeFlag) {
    const TradeThemeColors colors = tradeThemeColors();
    lines.addColorText(toText(static_cast<DirectionType>(direction)), direction == '0' ? colors.up : colors.down);
    const std::wstring tail = fmt::format(L" {} {}手 {}", toText(static_cast<OCType>(offsetFlag)), volume,
                                          toText(static_cast<HedgeType>(hedgeFlag)));
    lines.addColorText(tail.c_str(), colors.neutral);
}

// Any status outside these three counts as still cancellable in checkCancelAccOrders.
bool isFinished(OrderStatus status) {
    return status == OrderStatus::AllTraded || status == OrderStatus::Canceled || status == OrderStatus::Rejected;
}

// Only an explicit Ok consents; every other way the box ends leaves the order alone.
bool askCancelOne(const wchar_t* title, VXUIBase* view, MsgColorLines lines, const OrderKeyEx& key) {
    DlgOrderConfirm box(title, orderBoxParent(view), std::move(lines), MsgColorLines(),
                        fmt::format(L"委托号：{}，请确认是否撤销该委托？", orderKeyText(key)));
    return box.run() == OrderBoxResult::Ok;
}

bool showConfirmCancelCount(VXUIBase* view, size_t count) {
    if (!Configs::getInstance().isConfirmCancel()) return true;
    return showOrderConfirmLinesEx(L"下单确认：撤单", view,
                                   fmt::format(L"请确认是否撤销选中的{}条合约的委托？", count).c_str());
}

// With the question switched off this answers true before the account or the order is looked up,
// so true alone doesn't prove that the order exists. The list path has established that beforehand
// in checkCancelAccOrders; the single-key overload comes here directly.
bool showConfirmCancelAccOrder(const wchar_t* title, VXUIBase* view, const std::shared_ptr<Account>& account,
                               const OrderKeyEx& key) {
    if (!Configs::getInstance().isConfirmCancel()) return true;
    if (!account) {
        message(view, L"该用户不存在");
        return false;
    }
    // Looked up again even after the list check, because the box needs the order's own data for
    // its line.
    const OrderInfoPtr order = account->positionSuit().orders().getOrderInfo(key.getOrderID());
    if (!order) {
        message(view, L"没有找到委托信息");
        return false;
    }
    const CodeInfoPtr info = order->getCodeInfo();
    if (!info) {
        message(view, L"没有找到合约信息");
        return false;
    }
    MsgColorLines lines;
    getOrderConfirmString(lines, nullptr, *info, *order);
    return askCancelOne(title, view, std::move(lines), key);
}

bool showConfirmCancelGroupOrder(VXUIBase* view, const std::shared_ptr<AccGroup>& group, const OrderKeyEx& key) {
    if (!Configs::getInstance().isConfirmCancel()) return true;
    if (!group) {
        message(view, L"该组不存在");
        return false;
    }
    const GroupSmartOrderRef order = group->groupOrders().findOrder(key.getOrderLID());
    if (!order) {
        message(view, L"没有找到委托信息");
        return false;
    }
    const CodeKey code = order->getTradeCodeKey();
    // An empty code key must not be dereferenced; it ends in the same message as an instrument
    // without info.
    const CodeInfoPtr info = code ? code->getCodeInfo() : nullptr;
    if (!info) {
        message(view, L"没有找到合约信息");
        return false;
    }
    MsgColorLines lines;
    getSmartOrderConfirmString(lines, *info, *order);
    return askCancelOne(L"下单确认：撤单", view, std::move(lines), key);
}

// All or nothing: the first unknown or finished order refuses the whole selection. With three keys
// whose second is already cancelled, the user sees one message, the third is never looked at and
// no question follows.
bool checkCancelAccOrders(VXUIBase* view, const std::shared_ptr<Account>& account, const std::vector<OrderKeyEx>& keys) {
    if (keys.empty()) {
        message(view, L"请选择要撤单的委托合约！");
        return false;
    }
    if (!account) return false;
    for (const OrderKeyEx& key : keys) {
        const OrderInfoPtr order = account->positionSuit().orders().getOrderInfo(key.getOrderID());
        if (!order) {
            message(view, L"未找到委托信息");
            return false;
        }
        if (isFinished(order->status)) {
            message(view, L"该委托已撤单/已终止/废单，请重新选择！");
            return false;
        }
    }
    // Reached only once every key has passed, so the setting that suppresses the question can't
    // suppress the checks above.
    if (keys.size() == 1) return showConfirmCancelAccOrder(L"下单确认：撤单", view, account, keys.front());
    return showConfirmCancelCount(view, keys.size());
}

// Only checks, unlike its account counterpart, which also asks: after true the caller still has to
// put the question.
bool checkCancelGroupOrders(VXUIBase* view, const std::shared_ptr<AccGroup>& group, const std::vector<OrderKeyEx>& keys) {
    if (keys.empty()) {
        message(view, L"请选择要撤单的委托合约！");
        return false;
    }
    if (!group) return false;
    for (const OrderKeyEx& key : keys) {
        const GroupSmartOrderRef order = group->groupOrders().findOrder(key.getOrderLID());
        if (!order) {
            message(view, L"未找到委托信息");
            return false;
        }
        // Group orders are judged by hasFinalOrder alone; the statuses in isFinished play no part
        // here.
        if (!order->hasFinalOrder()) {
            message(view, L"该委托不可撤，请重新选择");
            return false;
        }
    }
    return true;
}

}  // namespace

std::wstring orderKeyText(const OrderKeyEx& key) {
    // Every other kind of key falls through to the plain order ID.
    if (key.getKind() == OrderKeyEx::OrderLID) return fmt::format(L"L{}", key.getOrderLID());
    return fmt::format(L"{}", key.getOrderID());
}

void getOrderConfirmString(MsgColorLines& lines, const wchar_t* prefix, const CodeInfo& info, const OrderInfo& order) {
    std::wstring price = L"市价";
    if (order.priceType != PriceType::Market) {
        wchar_t buf[kPriceTextChars];
        // Stored in the string declared outside, since `buf` ends with this block.
        price = formatPriceText(buf, order.getPrice(), info.priceDecimals);
    }
    std::wstring head = fmt::format(L"合约 {} 价格：{} ", from_gbk(tradeCodeOf(info.tradeCodeKey)), price);
    // With the prefix "对" a market order's line starts "对合约 … 价格：市价 "; the trailing space
    // separates the price from the direction that addOrderTail puts on the same line.
    if (prefix) head.insert(0, prefix);
    lines.pushLine(std::move(head));
    addOrderTail(lines, order.direction, order.offsetFlag, order.volume, order.hedgeFlag);
}

void getSmartOrderConfirmString(MsgColorLines& lines, const CodeInfo& info, const GroupSmartOrder& order) {
    const InsertOrderInfo& params = order.getInsertOrderInfo();
    lines.pushLine(fmt::format(L"合约 {} ", from_gbk(tradeCodeOf(info.tradeCodeKey))));
    addOrderTail(lines, params.direction, params.offsetFlag, params.volume, params.hedgeFlag);
}

bool showConfirmCancelOrder(VXUIBase* view, const SelAccGroup& selection, const OrderKeyEx& key) {
    const std::shared_ptr<SelAccGroupBase>& target = selection.get();
    switch (selection.getType()) {
    case SelAccGroupKeyView::kAccount: return showConfirmCancelAccOrder(L"下单确认：撤最新", view, target->toAccount(), key);
    case SelAccGroupKeyView::kGroup: return showConfirmCancelGroupOrder(view, target->toAccGroup(), key);
    // A selection that is neither account nor group has no orders to look up, so the cancel is
    // refused.
    default: VX_ASSERT_FAIL(); return false;
    }
}

bool showConfirmCancelOrder(VXUIBase* view, const SelAccGroup& selection, const std::vector<OrderKeyEx>& keys) {
    const std::shared_ptr<SelAccGroupBase>& target = selection.get();
    switch (selection.getType()) {
    case SelAccGroupKeyView::kAccount: return checkCancelAccOrders(view, target->toAccount(), keys);
    case SelAccGroupKeyView::kGroup: {
        const std::shared_ptr<AccGroup> group = target->toAccGroup();
        // Must come before the questions, which answer true at once when the setting is off.
        if (!checkCancelGroupOrders(view, group, keys)) return false;
        if (keys.size() == 1) return showConfirmCancelGroupOrder(view, group, keys.front());
        return showConfirmCancelCount(view, keys.size());
    }
    default: VX_ASSERT_FAIL(); return false;
    }
}

bool showConfirmCancelAll(VXUIBase* view) {
    if (!Configs::getInstance().isConfirmCancel()) return true;
    return showOrderConfirmLinesEx(L"下单确认：全撤", view, L"请确认是否撤销全部委托？");
}

// A null order is refused even with the question off. That switch is isConfirmChangeOrder,
// separate from the isConfirmCancel used for cancels.
bool showConfirmChangePriceToOppo(VXUIBase* view, const std::shared_ptr<OrderInfo>& order) {
    if (!order) {
        VX_ASSERT_FAIL();
        return false;
    }
    if (!Configs::getInstance().isConfirmChangeOrder()) return true;
    const CodeInfoPtr info = order->getCodeInfo();
    if (!info) {
        message(view, L"未找到合约信息");
        return false;
    }
    MsgColorLines lines;
    // The line shows the order's present price, not the opposite price it would be changed to.
    getOrderConfirmString(lines, L"对", *info, *order);
    // The comma lets the order's line run on into the box's question, so both read as one
    // sentence: "对合约 … ，执行撤单后按对手价改单操作".
    lines.addColorText(L"，", tradeThemeColors().neutral);
    DlgOrderConfirm box(L"下单确认：按对手价改单", orderBoxParent(view), std::move(lines), MsgColorLines(),
                        L"执行撤单后按对手价改单操作，请确认是否继续下单？");
    return box.run() == OrderBoxResult::Ok;
}
