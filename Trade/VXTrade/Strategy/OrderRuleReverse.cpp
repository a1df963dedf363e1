#include "Trade/VXTrade/Strategy/OrderRuleReverse.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include <fmt/xchar.h>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"
#include "Trade/VXTrade/Position/LocalPosInfo.h"
#include "Trade/VXTrade/Strategy/RulePackage.h"
#include "VXUtility/Json/Json.h"

namespace {

constexpr const char* kReverseTypeKey = "ReverseType";

const wchar_t* reverseTypeText(uint8_t type) {
    switch (type) {
    case OrderRuleReverse::kCloseFirst: return L"平仓优先";
    case OrderRuleReverse::kOpenFirst: return L"开仓优先";
    default: return nullptr;
    }
}

// Nodes below the leg that carry their own copy of the parameters (split
// parts, close parts) were built with the old price: they take the new one.
void passPriceDown(SmartOrderBase& node, double price, PriceType priceType) {
    SmartOrderRef child;
    if (auto* container = dynamic_cast<SmartOrdersBase*>(&node)) {
        for (const SmartOrderRef& one : container->getOrders().orders()) {
            if (!one) continue;
            InsertOrderInfo& info = one->getInsertOrderInfo();
            info.price = price;
            info.priceType = priceType;
            passPriceDown(*one, price, priceType);
        }
        return;
    }
    if (auto* carrier = dynamic_cast<OneChildSmartOrderBaseT<SmartOrderExBase>*>(&node)) child = carrier->getChild();
    if (!child) return;
    InsertOrderInfo& info = child->getInsertOrderInfo();
    info.price = price;
    info.priceType = priceType;
    passPriceDown(*child, price, priceType);
}

// Lots of the position a close of these parameters would close.
int32_t closableLots(const SmartOrderBase& node, const InsertOrderInfo& info) {
    const std::shared_ptr<AccountBase> acc = node.getAccRef();
    const CodeKey code = node.getTradeCodeKey();
    if (!acc || !code) return 0;
    const char side = info.direction == '0' ? '1' : '0';
    const PosKey key(code, static_cast<DirectionType>(side), static_cast<HedgeType>(info.hedgeFlag));
    const LocalPosInfoPtr pos = acc->getPosInfo(key);
    return pos ? std::max(0, pos->getTdAvailable()) + std::max(0, pos->getYdAvailable()) : 0;
}

uint8_t readReverseType(const JValue& obj) {
    const JValue v = obj.get(kReverseTypeKey);
    return v.isUInt() ? static_cast<uint8_t>(v.toUInt()) : OrderRuleReverse::kCloseFirst;
}

}  // namespace

// ---- OrderRuleReverse ----

OrderRuleReverse::OrderRuleReverse(uint8_t reverseType_) : OrderRuleBaseType(L"Reverse"), reverseType(reverseType_) {}

OrderRuleReverse::OrderRuleReverse(const JValue& obj) : OrderRuleBaseType(obj), reverseType(readReverseType(obj)) {}

OrderRuleReverse::OrderRuleReverse(const OrderRuleReverse& source, CloneOf from)
    : OrderRuleBaseType(from), reverseType(source.reverseType) {}

OrderRuleRef OrderRuleReverse::clone() const {
    return std::shared_ptr<OrderRuleReverse>(new OrderRuleReverse(*this, CloneOf{*this}));
}

void OrderRuleReverse::save(JObjMut& obj) const {
    OrderRuleBase::save(obj);
    obj.addUInt(kReverseTypeKey, reverseType);
}

void OrderRuleReverse::getDescribe(std::wstring& text) const {
    const wchar_t* name = reverseTypeText(reverseType);
    if (!name) VX_ASSERT_FAIL();
    text += L"反手：";
    if (name) text += name;
}

std::shared_ptr<SmartOrderBase> OrderRuleReverse::newOrder(const std::shared_ptr<SmartOrderBase>& parent,
                                                           InsertOrderInfo& info, bool& error,
                                                           const OrderRuleRef& self) {
    (void)error;
    (void)self;
    if (reverseType == kOpenFirst) {
        info.offsetFlag = '0';
        return std::make_shared<ReverseOrderOpenFirst>(parent);
    }
    if (reverseType != kCloseFirst) VX_ASSERT_FAIL();
    info.offsetFlag = '1';
    return std::make_shared<ReverseOrderCloseFirst>(parent);
}

// ---- ReverseOrderBase ----

const wchar_t* ReverseOrderBase::legName(char offsetFlag) { return offsetFlag == '0' ? L"开仓" : L"平仓"; }

bool ReverseOrderBase::appendLegs_rw(AccSmartOrderBase& accNode, const RulePackage& package, size_t ruleIndex,
                                     char first, char second) {
    appendOrder_rw(accNode, package, ruleIndex, first);
    appendOrder_rw(accNode, package, ruleIndex, second);
    return true;
}

std::shared_ptr<OneChildSmartOrderEx> ReverseOrderBase::appendOrder_rw(AccSmartOrderBase& accNode,
                                                                       const RulePackage& package, size_t ruleIndex,
                                                                       char offsetFlag) {
    const InsertOrderInfo& info = getInsertOrderInfo();
    if (info.volume == 0) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    InsertOrderInfo leg = info;
    leg.offsetFlag = offsetFlag;
    // Without a position the close would only be refused, and the queue
    // would wait behind it for ever: the reverse becomes a plain opening.
    std::shared_ptr<OneChildSmartOrderEx> made;
    if (offsetFlag == '0' || closableLots(*this, leg) > 0)
        made = package.newOneChildOrder(accNode, ruleIndex, shared_from_this(), leg);
    if (!made) {
        // Not a memory fault: a leg without a chain (a close without a
        // position) is left out, and the user is told which one.
        logErrorText(static_cast<int32_t>(getLogType()), fmt::format(L"反手：{}单生成失败", legName(offsetFlag)));
        return nullptr;
    }
    addOrder(made);
    return made;
}

bool ReverseOrderBase::repriceLeg_rw(SmartOrderBase& leg) {
    const wchar_t* failure = leg.updatePrice(true);
    if (!failure) {
        const InsertOrderInfo& info = leg.getInsertOrderInfo();
        passPriceDown(leg, info.price, info.priceType);
        return true;
    }
    // updatePrice told the user why; this says what it means for the order.
    const char offset = leg.getInsertOrderInfo().offsetFlag;
    logErrorText(static_cast<int32_t>(getLogType()), fmt::format(L"反手：{}单定价失败，已终止", legName(offset)));
    setFlags(static_cast<uint16_t>(kError | kFinished));
    return false;
}

bool ReverseOrderBase::doNextOrder_rw(const SmartOrderRef& child, uint32_t logType) {
    if (!child) {
        VX_ASSERT_FAIL();
        return false;
    }
    // Only a running root sends: after a stop the second leg never goes out,
    // and a paused root starts it (priced then) when it resumes.
    const std::shared_ptr<RootSmartOrderBase> root = getRootRef();
    if (!root || root->getRootAction() != RootSmartOrderBase::kRunning) return false;
    // The climb that brought the first leg's last trade takes the finished
    // reverse up to its parent.
    if (!repriceLeg_rw(*child)) return false;
    return AllTradedQueueSmartOrdersBase::doNextOrder_rw(child, logType);
}

bool ReverseOrderBase::resume_rw(uint32_t logType) {
    const int32_t current = getCurrentIndex();
    if (current > 0) {
        const SmartOrderRef leg = getOrders().at(static_cast<size_t>(current));
        if (leg && !leg->hasSentOrder_s() && !leg->isEnd_s() && !repriceLeg_rw(*leg)) {
            // No report will climb for a leg that never went out: finish here.
            onFinished_rw();
            if (const SmartOrderRef& parent = getParent()) parent->onSubOrderFinishedRoute_rw(*this, 0, {});
            return true;
        }
    }
    return AllTradedQueueSmartOrdersBase::resume_rw(logType);
}
