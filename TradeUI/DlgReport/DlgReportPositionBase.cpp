/*
 * Turns the selected position into orders for the quick actions, and answers which positions and
 * instruments a selection holds. The percentage closes, reverse and lock each find the position,
 * fix a volume, build the order through quickOrder and hand it to startOrderConfirm. Close-all
 * builds no order here and calls the account or group directly. A selection is either an account
 * or a group, so the lookups try toAccount first and toAccGroup second.
 */
#include "TradeUI/DlgReport/DlgReportPositionBase.h"

#include <cmath>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/MsgGroup.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "Trade/VXTrade/Position/PosInfoBase.h"
#include "Trade/VXTrade/Strategy/OrderRuleReverse.h"
#include "TradeUI/DlgTrade/DlgOrderConfirm.h"
#include "TradeUI/DlgTrade/DlgTradeConfirm.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"

namespace {

// Whatever is not '0' yields '0'.
char opposite(char direction) { return direction == '0' ? '1' : '0'; }

void errorBox(VXUIBase* view, const wchar_t* text) { showError(orderBoxParent(view), text); }

}  // namespace

void installPositionLookup() {
    MsgGroup::setPositionLookup([](const SelAccGroup& owner, const PosKey& key) {
        const std::shared_ptr<SelAccGroupBase>& target = owner.get();
        if (!target) return false;
        std::shared_ptr<PosInfoBase> position;
        if (const std::shared_ptr<Account> acc = target->toAccount()) position = acc->getPosInfo(key);
        else if (const std::shared_ptr<AccGroup> group = target->toAccGroup()) position = group->getPosInfo(key);
        // A position record may remain with both volumes at zero; it does not count as held.
        return position && position->tdVolume + position->ydVolume > 0;
    });
}

// The result is also empty when a group has no totals yet.
CodeKeySet positionCodesOf(const SelAccGroup& selection) {
    CodeKeySet keys;
    const std::shared_ptr<SelAccGroupBase>& target = selection.get();
    if (!target) return keys;
    if (const std::shared_ptr<Account> acc = target->toAccount()) {
        acc->positionSuit().positions().getCodeKeys(keys);
    } else if (const std::shared_ptr<AccGroup> group = target->toAccGroup()) {
        if (const auto totals = group->getTotals()) totals->getCodeKeys(keys);
    }
    return keys;
}

// With 5 held, 30 % is 1.5 and gives 2, and 50 % is 2.5 and gives 3. With 1 held, 30 % rounds to 0
// and is raised to 1. That minimum would also turn a total of 0 into 1, so callers must rule out
// an empty position first.
int32_t DlgReportPositionBase::percentVolume(int32_t total, int32_t percent) {
    const auto volume = static_cast<int32_t>(std::lround(static_cast<double>(total) * percent / 100.0));
    return volume < 1 ? 1 : volume;
}

InsertOrderInfoEx DlgReportPositionBase::quickOrder(const PosInfoBase& position, const SelAccGroup& target,
                                                    char offsetFlag, int32_t volume, uint8_t priceType) {
    InsertOrderInfoEx order(position.code, target);
    // Closing, reversing and locking all trade against the held direction; what tells them apart
    // is the offset flag, the volume and any rule added afterwards.
    order.direction = opposite(static_cast<char>(position.direction));
    order.offsetFlag = offsetFlag;
    order.hedgeFlag = static_cast<char>(position.hedge);
    order.volume = volume;
    order.priceType = static_cast<PriceType>(priceType);
    order.orderCondition = OrderConditionType::GFD;
    order.timeCondition = '3';
    order.volumeCondition = '1';
    return order;
}

// target is filled before the checks, so the caller builds its order for the same selection the
// position was found in. A null result has already been reported in a box, and callers just
// return.
std::shared_ptr<PosInfoBase> DlgReportPositionBase::selectedPosition(SelAccGroup& target) {
    target = getSelAccGroup();
    if (!target) {
        errorBox(actionView(), kNoAccount);
        return nullptr;
    }
    const PosKey key = getSelItemKey().getPosKey();
    std::shared_ptr<PosInfoBase> position;
    if (const std::shared_ptr<Account> acc = target.get()->toAccount()) position = acc->getPosInfo(key);
    else if (const std::shared_ptr<AccGroup> group = target.get()->toAccGroup()) position = group->getPosInfo(key);
    if (!position) errorBox(actionView(), kNoPosition);
    return position;
}

void DlgReportPositionBase::onBtnAllClose(uint8_t priceType) {
    const SelAccGroup target = getSelAccGroup();
    if (!target) {
        VX_ASSERT_FAIL();
        return;
    }
    // With the setting off the question is skipped and closing starts at once.
    if (Configs::getInstance().isConfirmPositionQuickOrder() &&
        !showOrderConfirmLinesEx(kCloseAllTitle, actionView(), kCloseAllQuestion))
        return;
    if (const std::shared_ptr<Account> acc = target.get()->toAccount())
        acc->closeAllPosition(m_closeAllList, static_cast<PriceType>(priceType));
    else if (const std::shared_ptr<AccGroup> group = target.get()->toAccGroup())
        group->closeAllPosition();
}

void DlgReportPositionBase::onBtnClose100(uint8_t priceType) { closePercent(kLogUserClose100, priceType); }
void DlgReportPositionBase::onBtnClose50(uint8_t priceType) { closePercent(kLogUserClose50, priceType); }
void DlgReportPositionBase::onBtnClose30(uint8_t priceType) { closePercent(kLogUserClose30, priceType); }

void DlgReportPositionBase::closePercent(uint32_t logType, uint8_t priceType) {
    SelAccGroup target;
    const std::shared_ptr<PosInfoBase> position = selectedPosition(target);
    if (!position) return;
    // Today's and earlier volume together are the base of the percentage, not the available volume
    // that lock uses.
    const int32_t total = position->tdVolume + position->ydVolume;
    if (total <= 0) {
        errorBox(actionView(), kNoVolume);
        return;
    }
    int32_t percent = 100;
    if (logType == kLogUserClose30) percent = 30;
    else if (logType == kLogUserClose50) percent = 50;
    else if (logType != kLogUserClose100) VX_ASSERT_FAIL();
    InsertOrderInfoEx order = quickOrder(*position, target, '1', percentVolume(total, percent), priceType);
    TradeOrders::startOrderConfirm(actionView(), order, logType);
}

void DlgReportPositionBase::onBtnReverse(uint8_t priceType) {
    const SelAccGroup target = getSelAccGroup();
    if (!target) {
        errorBox(actionView(), kNoAccount);
        return;
    }
    // This check supplies both the position and the volume, so selectedPosition is not needed;
    // available.position may be read only once the result has tested true.
    const CloseAvailable available =
        checkCloseAvailable(kReverseLabel, actionView(), target, getSelItemKey().getPosKey());
    if (!available) return;
    InsertOrderInfoEx order = quickOrder(*available.position, target, '0', available.volume, priceType);
    // The order itself is built like a lock, with offset flag '0'; the added rule, carrying the
    // configured reverse mode, makes it a reversal.
    order.rules.addRule(std::make_shared<OrderRuleReverse>(Configs::getInstance().getReverseMode()));
    TradeOrders::startOrderConfirm(actionView(), order, kLogUserReverse);
}

void DlgReportPositionBase::onBtnLock(uint8_t priceType) {
    SelAccGroup target;
    const std::shared_ptr<PosInfoBase> position = selectedPosition(target);
    if (!position) return;
    // The available volume can be zero while the position is not, hence an error text of its own.
    const int32_t volume = position->getAvailable();
    if (volume <= 0) {
        errorBox(actionView(), kNoAvailable);
        return;
    }
    InsertOrderInfoEx order = quickOrder(*position, target, '0', volume, priceType);
    TradeOrders::startOrderConfirm(actionView(), order, kLogUserLock);
}
