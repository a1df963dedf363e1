/*
 * Provides the context menu of the order grids and their cancel-all command. Before the menu
 * opens, getDisableMenuIDs works out from the selected orders which items to grey out, asking
 * checkToCondition about each conversion. Cancel-all ignores the selected rows and, once
 * confirmed, goes to the selected account or account group.
 */
#include "TradeUI/DlgReport/OrderGridBase.h"

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/OrderInfos.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "TradeUI/DlgTrade/DlgTradeConfirm.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/VXWnd.h"

namespace {

// Indexed by menu row, so the order must match the item constants such as kCancel and kToAuction.
constexpr const wchar_t* kMenuTexts[OrderGridBase::kMenuRows] = {
    L"撤单", L"全撤", L"按对手价格改单", L"", L"转为预埋单，手动发出", L"转为交易所集合竞价条件单",
    L"转为交易所连续交易条件单", L"", L"只显示期货合约", L"只显示期权合约", L"导出列表",
};

}  // namespace

void OrderGridBase::Menu::open(VXWnd* owner, int32_t listKind, std::set<int32_t> disabled) {
    setState(listKind, std::move(disabled));
    popupAtCursor(owner);
}

bool OrderGridBase::Menu::isItemChecked(int32_t row) {
    if (row == kFuturesOnly) return m_listKind == 1 || m_listKind == 7;
    if (row == kOptionsOnly) return m_listKind == 2 || m_listKind == 8;
    return false;
}

// Room for 12 full-width characters, the length of the two longest texts (the exchange condition
// order items). A longer text needs a larger factor.
int32_t OrderGridBase::Menu::getMaxTextWidth(VXFontRes* font) { return font ? 12 * font->getCJKCharSize().cx : 0; }

const wchar_t* OrderGridBase::Menu::getItemText(int32_t row, wchar_t*, int32_t) {
    if (row < 0 || row >= kMenuRows) {
        VX_ASSERT_FAIL();
        return L"";
    }
    return kMenuTexts[row];
}

// Gives the reason an order cannot be converted, or nullptr when it can. A month roll is refused
// for every item; a code holding '&', such as "SP a2405&a2409", is refused for the call auction
// alone.
const wchar_t* OrderGridBase::checkToCondition(int32_t item, const std::shared_ptr<Account>& account,
                                               const AccountBase::OrderListKey& key) {
    if (key.kind == AccountBase::OrderListKey::kMonthRoll) return L"不支持该操作";
    if (item != kToAuction) return nullptr;
    // A combination has no call auction of its own.
    const OrderInfoPtr order = account ? account->positionSuit().orders().getOrderInfo(key.id) : nullptr;
    if (order && tradeCodeOf(order->codeKey).find('&') != std::string::npos) return L"套利不支持集合竞价";
    return nullptr;
}

std::set<int32_t> OrderGridBase::getDisableMenuIDs() {
    const SelAccGroup selection = orderSelection();
    const std::shared_ptr<Account> account = selection ? selection.get()->toAccount() : nullptr;
    if (!account) {
        VX_ASSERT_FAIL();
        return {};
    }
    const std::vector<AccountBase::OrderListKey> keys = selectedOrderKeys();
    // With no order selected, the items that act on single orders are disabled, while cancel-all,
    // the filters and the export stay usable.
    if (keys.empty()) return {kCancel, kOppoPrice, kToPreOrder, kToAuction, kToContinuous};
    std::set<int32_t> disabled;
    bool anyCancellable = false;
    // Conversions need every selected order to qualify, but cancelling needs just one. Of three
    // orders with one combination and one revocable, the auction item is disabled and kCancel
    // stays enabled.
    for (const AccountBase::OrderListKey& key : keys) {
        for (int32_t item : {kToPreOrder, kToAuction, kToContinuous})
            if (!disabled.count(item) && checkToCondition(item, account, key)) disabled.insert(item);
        int32_t id = key.id;
        if (key.kind != AccountBase::OrderListKey::kExchange) {
            VX_ASSERT_FAIL();
            id = 0;
        }
        const OrderInfoPtr order = account->positionSuit().orders().getOrderInfo(id);
        if (!order) {
            VX_ASSERT_FAIL();
            continue;
        }
        if (order->isRevocable()) anyCancellable = true;
    }
    if (!anyCancellable) disabled.insert({kCancel, kOppoPrice});
    return disabled;
}

void OrderGridBase::cancelAll(int32_t logType) { cancelAllOf(orderView(), orderSelection(), logType); }

void OrderGridBase::cancelAllOf(VXUIBase* view, const SelAccGroup& selection, int32_t logType) {
    if (!selection) {
        VX_ASSERT_FAIL();
        return;
    }
    // Asked before the target is looked at, so declining leaves every order untouched.
    if (!showConfirmCancelAll(view)) return;
    if (const std::shared_ptr<Account> account = selection.get()->toAccount()) {
        // Mode 1: the rows the user ticked are spared.
        account->cancelAllOrders(logType, true);
    } else if (const std::shared_ptr<AccGroup> group = selection.get()->toAccGroup()) {
        // A member's refusal is shown, as a single cancel's is.
        std::wstring refusal;
        group->cancelAllOrders(logType, &refusal);
        if (!refusal.empty()) showErrorEx(view, refusal.c_str());
    } else {
        VX_ASSERT_FAIL();
    }
}
