/*
 * Resolves a stored selection key to its order at the moment of the call, through the owning
 * account or the owning group.
 */
#include "TradeUI/DlgReport/SelOrderKey.h"

#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Order/GroupSmartOrder.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/OrderInfos.h"
#include "VXQuotation/CodeInfo.h"

bool SelOrderKey::getCodeInfoAndHedgeType(CodeInfoPtr& info, char& hedge) const {
    if (empty() || !owner) return false;
    if (kind == kAccountOrder) {
        // The kind decides what id means: here a local order id within one account, below a group
        // order's root id.
        const std::shared_ptr<Account> account = owner.get()->toAccount();
        const OrderInfoPtr order = account ? account->positionSuit().orders().getOrderInfo(id) : nullptr;
        if (!order) return false;
        info = order->getCodeInfo();
        hedge = order->hedgeFlag;
        return true;
    }
    const std::shared_ptr<AccGroup> group = owner.get()->toAccGroup();
    const GroupSmartOrderRef order = group ? group->groupOrders().findOrder(id) : nullptr;
    if (!order) return false;
    const CodeKey code = order->getTradeCodeKey();
    // An order without a trade code still counts as found, so the result is true with a null info,
    // and callers must test info before using it.
    info = code ? code.getCodeInfo() : nullptr;
    hedge = order->getInsertOrderInfo().hedgeFlag;
    return true;
}
