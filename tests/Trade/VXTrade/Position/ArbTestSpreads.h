#pragma once
// Spread instruments and spread orders as tests make them: a spread over
// legs with their accounts and ratios registered in the catalogue, and the
// facts of a spread order over its legs.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Order/ArbSmartOrder.h"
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

// A spread order over the spread's legs, one account a leg, at price 10.
inline std::shared_ptr<ArbSmartOrder> makeSpreadOrder(int32_t id, const ArbCodeInfo& arb, char offset,
                                                      DirectionType direction, int32_t volume,
                                                      const std::vector<AccKeyPtr>& accounts) {
    ArbSmartOrder::Params p;
    p.id = id;
    p.code = arb.getCodeKey();
    p.direction = direction;
    p.offsetFlag = offset;
    p.volume = volume;
    p.price = 10;
    p.createTime = 1718150000;
    for (uint32_t i = 0; i < arb.getLegCount(); ++i)
        p.legs.push_back({i < accounts.size() ? accounts[i] : nullptr, HedgeType::Speculation, arb.getLegScale(i)});
    return std::make_shared<ArbSmartOrder>(std::move(p));
}

}  // namespace arbtest
