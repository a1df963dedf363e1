#pragma once
// Spread instruments and spread orders as tests make them: a spread over
// legs with their accounts and ratios registered in the catalogue, and the
// facts of a spread order over its legs.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Halvane/Logs/LogTypes.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Order/ArbSmartOrder.h"
#include "Trade/VXTrade/Order/ArbSmartOrderParts.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/ArbFormula.h"
#include "VXQuotation/CodeInfos.h"

namespace arbtest {

struct SpreadLeg {
    CodeKey code;
    int32_t accountId;
    uint32_t ratio = 1;
};

// Registers a spread of the legs (hedge flag speculation) with its formula.
inline std::shared_ptr<ArbCodeInfo> registerSpread(const std::wstring& name, const std::vector<SpreadLeg>& legs,
                                                   const wchar_t* formula) {
    auto arb = std::make_shared<ArbCodeInfo>();
    arb->name = name;
    for (size_t i = 0; i < legs.size(); ++i)
        arb->setLegInfo(static_cast<uint32_t>(i), legs[i].code, legs[i].accountId, '1', legs[i].ratio);
    ArbFormulaCheck check;
    std::wstring error, warnings;
    EXPECT_TRUE(check.validate(formula, static_cast<uint32_t>(legs.size()), error, warnings)) << to_utf8String(error);
    EXPECT_TRUE(arb->setFormula(check, static_cast<uint32_t>(legs.size())));
    std::unique_lock lock(CodeInfos::getInstance().spreadLock());
    EXPECT_TRUE(CodeInfos::getInstance().addArbCodeUnsafe(arb));
    return arb;
}

// A tree is released before it goes; the tests' nodes go with their last reference.
inline void releaseAndDelete(SmartOrderBase* node) {
    if (!node->isReleased()) node->release();
    delete node;
}

// A spread order over the spread's legs, one account a leg, at price 10.
inline std::shared_ptr<ArbSmartOrder> makeSpreadOrder(const ArbCodeInfo& arb, char offset, DirectionType direction,
                                                      int32_t volume, const std::vector<AccKeyPtr>& accounts) {
    ArbInsertOrderInfoEx request;
    request.code = arb.getCodeKey();
    request.direction = static_cast<char>(direction);
    request.offsetFlag = offset;
    request.volume = volume;
    request.price = 10;
    for (uint32_t i = 0; i < arb.getLegCount(); ++i)
        request.legs.push_back({AccKey(i < accounts.size() && accounts[i] ? accounts[i]->getAccountID() : 0), '1'});
    return std::shared_ptr<ArbSmartOrderNoPriority>(new ArbSmartOrderNoPriority(request), releaseAndDelete);
}

// Makes the order's tree answer this frozen volume: an order waiting for its
// trigger freezes its whole volume, one built but unanswered an unknown one.
inline void freeze(ArbSmartOrder& order, FrozenVolume frozen) {
    if (frozen.known) {
        order.insertOrderInfo().volume = frozen.volume;
        order.setFlags(SmartOrderBase::kWaitTrigger);
    } else {
        order.clearFlags(SmartOrderBase::kWaitTrigger);
    }
}

// A leg node as the spread positions see it: only its index.
inline std::shared_ptr<ArbLegSmartOrder> legNode(uint32_t leg) {
    InsertOrderInfo info;
    info.volume = 1;
    return std::shared_ptr<ArbLegSmartOrder>(new ArbLegSmartOrder(nullptr, nullptr, leg, 1, AccKey(0), CodeKey(), info),
                                             releaseAndDelete);
}

// A leg repair order of the account on the spread position `key`.
inline std::shared_ptr<RCArbSmartOrder> makeRCOrder(const ArbPosKeyView& key, const std::shared_ptr<Account>& account,
                                                    const CodeKey& leg) {
    InsertOrderInfoEx request(leg, SelAccGroup(account));
    request.direction = '0';
    request.offsetFlag = '0';
    request.volume = 1;
    return std::shared_ptr<RCArbSmartOrder>(new RCArbSmartOrder(&key, request, kLogUserSpreadFillLeg),
                                            releaseAndDelete);
}

}  // namespace arbtest
