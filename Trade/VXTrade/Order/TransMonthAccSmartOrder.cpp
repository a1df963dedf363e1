#include "Trade/VXTrade/Order/TransMonthAccSmartOrder.h"

#include "Trade/VXTrade/Account/AccountBase.h"

CodeInfoPtr TransMonthAccSmartOrder::Row::getCodeInfo() const {
    const CodeKey& code = m_order.getTradeCode();
    return code ? code->getCodeInfo() : nullptr;
}

TransMonthAccSmartOrder::TransMonthAccSmartOrder(const InsertOrderInfoEx& request, uint32_t logType)
    : AccSmartOrder(request, logType) {}

TransMonthAccSmartOrder::TransMonthAccSmartOrder(const JValue& obj) : AccSmartOrder(obj) {}

bool TransMonthAccSmartOrder::start_rw(const StartParam& param) {
    (void)param;
    setFlags(kWaitTrigger);
    return true;
}

void TransMonthAccSmartOrder::stop_rw() {
    if (getChild()) getChild()->stop_rw();
    if (isEnd_s()) return;
    clearFlags(kWaitTrigger);
    setFlags(kFinished | kCancelled);
    onFinished_rw();
}

void TransMonthAccSmartOrder::onFinished_rw() {
    AccSmartOrder::onFinished_rw();
    const std::shared_ptr<AccountBase> acc = getAccRef();
    if (!acc) return;
    const AccountBase::OrderListKey key{AccountBase::OrderListKey::kMonthRoll, getID(), getCreateTime()};
    acc->onOrderKeyChanging(key, key, m_row);
    acc->postEvent(AccountBase::kEventOrders);
}

std::shared_ptr<TransMonthAccSmartOrder::Row> TransMonthAccSmartOrder::getRowRef() {
    auto self = std::static_pointer_cast<TransMonthAccSmartOrder>(shared_from_this());
    return std::shared_ptr<Row>(self, &m_row);
}

PosKey TransMonthAccSmartOrder::getPosKey() const {
    const InsertOrderInfo& info = getInsertOrderInfo();
    // An opening order holds its own side; a closing one the opposite side.
    const char dir = info.offsetFlag == '0' ? info.direction : (info.direction == '1' ? '0' : '1');
    CodeKey code = getTradeCode();
    if (const TradeCodeKey* key = code.asTradeCodeKey(); key && key->text().find('&') != std::string_view::npos)
        code = key->getLegTradeCodeKey(0);
    return PosKey(code, static_cast<DirectionType>(dir), static_cast<HedgeType>(info.hedgeFlag));
}

int32_t TransMonthAccSmartOrder::getReservedVolume() const {
    return (getFlags() & kWaitTrigger) ? getInsertOrderInfo().volume : 0;
}
