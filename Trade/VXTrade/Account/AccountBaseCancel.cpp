// Cancels of exchange orders: one order-action request with the delete flag,
// named by exchange and order-system id, straight to the library under the
// API lock (never behind queued queries).

#include <mutex>

#include "Halvane/Logs/Logs.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/TradeRequest.h"

std::wstring AccountBase::doCancelOrder(const OrderInfo& order, int32_t logType) {
    if (order.status == OrderStatus::AllTraded || order.status == OrderStatus::Canceled ||
        order.status == OrderStatus::Rejected) {
        Logs::getInstance().logError(logType, logSource(), L"[{}]撤单失败：该委托无法撤单", order.orderKey);
        return kCannotCancelText;
    }
    CTP_677::CThostFtdcInputOrderActionField rec;
    trade_request::fillRecord(rec, *this, trade_request::Fill::Common);
    order.fillOrderAction(rec);
    rec.RequestID = 0;
    rec.ActionFlag = '0';
    int result;
    {
        std::lock_guard lock(apiLock());
        TraderApi* api = getApiUnsafe();
        if (!api) {
            Logs::getInstance().addErrorText(logType, logSource(), kNotLogined);
            return kNotLogined;
        }
        result = api->ReqOrderAction(&rec, 0);
    }
    orderLog().logCancelOrder(rec, result);
    if (result != 0) {
        Logs::getInstance().addErrorText(logType, logSource(), kCancelSendFailedText);
        return kCancelSendFailedText;
    }
    Logs::getInstance().addLog(logType, logSource(), L"撤单：委托号{}", order.orderKey);
    return {};
}

std::wstring AccountBase::cancelOrderByOrderKey(int32_t orderKey, int32_t logType) {
    const std::shared_ptr<OrderInfo> order = m_suit.orders().getOrderInfo(orderKey);
    if (!order) {
        Logs::getInstance().logError(logType, logSource(), L"[{}]撤单失败：没有找到委托信息", orderKey);
        return kOrderNotFoundText;
    }
    return doCancelOrder(*order, logType);
}
