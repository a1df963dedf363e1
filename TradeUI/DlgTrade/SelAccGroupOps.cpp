/*
 * Forwards each request of the order forms to the selected account or account group. Every
 * function follows one path: refuse an empty selection (and, where it takes a code, an empty
 * code), try toAccount, then toAccGroup, and otherwise give the function's own "nothing" value.
 * The two kinds differ only in how they name orders: an account uses OrderListKey and a group
 * OrderKeyEx, so the two order functions translate between them in opposite directions.
 */
#include "TradeUI/DlgTrade/SelAccGroupOps.h"

#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Position/PosInfoBase.h"

// Null stands for an empty selection or code as well as for whatever the account or group answers
// with null, so a caller can't tell these apart.
std::shared_ptr<PosInfoBase> selPosition(const SelAccGroup& selection, const PosKey& key) {
    const std::shared_ptr<SelAccGroupBase>& target = selection.get();
    if (!target || !key.code) return nullptr;
    if (std::shared_ptr<Account> account = target->toAccount()) return account->getPosInfo(key);
    if (std::shared_ptr<AccGroup> group = target->toAccGroup()) return group->getPosInfo(key);
    return nullptr;
}

// The pointers are copied into a fresh vector in the order the account or group gives them, so the
// caller's list keeps the positions alive by itself. No selection or no code gives an empty list.
std::vector<std::shared_ptr<PosInfoBase>> selPositions(const SelAccGroup& selection, const CodeKey& code,
                                                       char hedgeFlag) {
    std::vector<std::shared_ptr<PosInfoBase>> out;
    const std::shared_ptr<SelAccGroupBase>& target = selection.get();
    if (!target || !code) return out;
    if (std::shared_ptr<Account> account = target->toAccount())
        for (auto& p : account->getPosInfoBases(code, hedgeFlag)) out.push_back(p);
    else if (std::shared_ptr<AccGroup> group = target->toAccGroup())
        for (auto& p : group->getPosInfoBases(code, hedgeFlag)) out.push_back(p);
    return out;
}

int32_t selPosVolume(const SelAccGroup& selection, const PosKey& key) {
    const std::shared_ptr<PosInfoBase> p = selPosition(selection, key);
    // A position with 3 of today and 2 of yesterday gives 5. An empty selection or code also gives
    // 0, because selPosition returns null for them.
    return p ? p->tdVolume + p->ydVolume : 0;
}

OrderKeyEx selLastRevocableOrder(const SelAccGroup& selection, const CodeKey& code) {
    const std::shared_ptr<SelAccGroupBase>& target = selection.get();
    if (!target || !code) return {};
    if (std::shared_ptr<Account> account = target->toAccount()) {
        const AccountBase::OrderListKey k = account->getLastRevocableOrderKey(code);
        // An id of 0 is the account's sign for no order. Otherwise the kind picks the number
        // space: kExchange becomes an OrderID and kMonthRoll an OrderLID, and a kind that is
        // neither gives the default key.
        if (k.id == 0) return {};
        if (k.kind == AccountBase::OrderListKey::kExchange) return OrderKeyEx(OrderKeyEx::OrderID, k.id);
        if (k.kind == AccountBase::OrderListKey::kMonthRoll) return OrderKeyEx(OrderKeyEx::OrderLID, k.id);
        return {};
    }
    if (std::shared_ptr<AccGroup> group = target->toAccGroup()) return group->getLastRevocableOrderKey(code);
    return {};
}

std::wstring selCancelOrder(const SelAccGroup& selection, const OrderKeyEx& key, int32_t logType) {
    const std::shared_ptr<SelAccGroupBase>& target = selection.get();
    // An empty text would read as success, so a missing selection must answer with the not-found
    // text.
    if (!target) return AccountBase::kOrderNotFoundText;
    if (std::shared_ptr<Account> account = target->toAccount()) {
        AccountBase::OrderListKey k;
        // This reverses the mapping in selLastRevocableOrder. Kind and id are chosen by the same
        // test and must stay in step, or the id would be looked up among the wrong orders; any
        // kind other than OrderID goes the kMonthRoll way.
        k.kind = key.getKind() == OrderKeyEx::OrderID ? AccountBase::OrderListKey::kExchange
                                                      : AccountBase::OrderListKey::kMonthRoll;
        k.id = key.getKind() == OrderKeyEx::OrderID ? key.getOrderID() : key.getOrderLID();
        return account->cancelOrder(k, logType);
    }
    if (std::shared_ptr<AccGroup> group = target->toAccGroup()) return group->cancelOrder(key, logType);
    return AccountBase::kOrderNotFoundText;
}

// False covers an empty selection or code too, not only an instrument without orders.
bool selCancelCodeOrders(const SelAccGroup& selection, const CodeKey& code, int32_t logType) {
    const std::shared_ptr<SelAccGroupBase>& target = selection.get();
    if (!target || !code) return false;
    if (std::shared_ptr<Account> account = target->toAccount()) return account->cancelCodeOrders(code, logType);
    if (std::shared_ptr<AccGroup> group = target->toAccGroup()) return group->cancelCodeOrders(code, logType);
    return false;
}

// Null may mean no selection, no code or a rate not there yet, so callers must treat it as unknown
// and not as a rate of zero.
MarginRatePtr selMarginRate(const SelAccGroup& selection, const CodeKey& code, char hedgeFlag) {
    const std::shared_ptr<SelAccGroupBase>& target = selection.get();
    if (!target || !code) return nullptr;
    if (std::shared_ptr<Account> account = target->toAccount()) return account->getMarginRate(code, hedgeFlag);
    if (std::shared_ptr<AccGroup> group = target->toAccGroup()) return group->getMarginRate(code, hedgeFlag);
    return nullptr;
}

// Unlike the margin rate, the commission rate is asked for by instrument alone, without a hedge
// flag.
CommissionRatePtr selCommissionRate(const SelAccGroup& selection, const CodeKey& code) {
    const std::shared_ptr<SelAccGroupBase>& target = selection.get();
    if (!target || !code) return nullptr;
    if (std::shared_ptr<Account> account = target->toAccount()) return account->queryCommissionRate(code);
    if (std::shared_ptr<AccGroup> group = target->toAccGroup()) return group->queryCommissionRate(code);
    return nullptr;
}
