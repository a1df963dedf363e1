#include "Trade/VXTrade/Order/ArbSmartOrderParts.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include <fmt/xchar.h>

#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXBase.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Order/ArbSmartOrder.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/VXQuotation.h"
#include "VXUtility/Json/Json.h"

namespace {

char invert(char direction) { return direction == '0' ? '1' : (direction == '1' ? '0' : direction); }

std::wstring legText(uint32_t index, const wchar_t* text) { return fmt::format(L"{}腿：{}", toLegSymW(index), text); }

constexpr const wchar_t* kLegVolumeOutOfRange = L"下单数量超出范围";

// A spread that the user deleted still resolves while something holds it.
std::shared_ptr<ArbCodeInfo> liveSpread(const SmartOrderBase& node) {
    std::shared_ptr<ArbCodeInfo> arb = node.getArbCode();
    return arb && !arb->isDeleted() ? arb : nullptr;
}

// The last leg's price: solved from the formula with the other legs bound,
// on the tick by side and within the limits. Absent (with a record) when
// there is no instrument record or no real solution.
std::optional<double> lastLegPrice(const ArbLegSmartOrder& leg, const ArbFormula& bound, uint32_t index, double target,
                                   const QuoteData& quote) {
    if (!leg.getCodeInfo()) {
        VX_ASSERT_FAIL();
        return std::nullopt;
    }
    const std::optional<double> solved = solveLastLegPrice(bound, index, target);
    if (!solved) {
        VX_ASSERT_FAIL();
        return std::nullopt;
    }
    return roundLegPrice(*solved, leg.getInsertOrderInfo().direction, quote.getPriceTick(), quote.upperLimitPrice,
                         quote.lowerLimitPrice);
}

}  // namespace

// ---- part ----

ArbSmartOrderPart::ArbSmartOrderPart(ArbSmartOrder* root, const SmartOrderRef& parent)
    : SmartOrdersBase(parent), m_root(root) {}

ArbSmartOrderPart::ArbSmartOrderPart(ArbSmartOrder* root, const SmartOrderRef& parent, const JValue& obj)
    : SmartOrdersBase(parent, obj), m_root(root) {}

bool ArbSmartOrderPart::genOrder_rw(ArbSmartOrder& root, const RulePackage& package, const QuoteDataPtr& quote) {
    const std::shared_ptr<ArbCodeInfo> arb = getArbCode();
    if (!arb) {
        VX_ASSERT_FAIL();
        return false;
    }
    const InsertOrderInfo& part = getInsertOrderInfo();
    ArbSmartOrder::LegBuilds builds;
    const uint32_t count = root.getLegBuilds(builds);
    for (uint32_t i = 0; i < count; ++i) {
        const AccKeyPtr& acc = builds[i].account;
        const AccountRef account = acc ? AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(acc->getAccountID()))
                                       : nullptr;
        if (!account) {
            logErrorText(kLogGenSpread, legText(i, L"获取账号信息失败"));
            return false;
        }
        account->prefetchSend();
        const CodeKey legCode = arb->getLegKey(i);
        const QuoteDataPtr legQuote = quote ? quote->getLegData(static_cast<int>(i)) : nullptr;
        if (!legCode || !legQuote) {
            logErrorText(kLogGenSpread, legText(i, L"获取行情数据失败"));
            return false;
        }
        InsertOrderInfo info = part;
        info.direction = part.direction == '1' ? invert(arb->getLegDirType(i)) : arb->getLegDirType(i);
        info.hedgeFlag = builds[i].hedgeFlag;
        const OrderConditionType condition = builds[i].orderCondition;
        if (condition != OrderConditionType::None) {
            info.timeCondition = getTimeType(condition);
            info.volumeCondition = getVolumeType(condition);
        }
        const uint32_t ratio = std::max(1u, arb->getLegScale(i));
        // Ratio × volume can pass 32 bits: counted in 64, and a leg beyond
        // what an order can carry stops the whole spread before any leg goes.
        const int64_t legVolume = static_cast<int64_t>(ratio) * part.volume;
        if (legVolume > std::numeric_limits<int32_t>::max()) {
            logErrorText(kLogGenSpread, legText(i, kLegVolumeOutOfRange));
            return false;
        }
        info.volume = static_cast<int32_t>(legVolume);
        info.price = legQuote->getOppPrice(info.direction);
        info.priceType = PriceType::Limit;
        if (!isValidSPLPrice(info.price)) {
            logErrorText(kLogGenSpread, legText(i, L"获取对手价失败"));
            return false;
        }
        const std::shared_ptr<ArbLegSmartOrder> leg =
            root.newArbLegSmartOrder(shared_from_this(), i, ratio, *acc, legCode, info);
        if (!leg) {
            VX_ASSERT_FAIL();
            return false;
        }
        if (!leg->genOrder_rw(package)) return false;
        addOrder(leg);
    }
    return true;
}

bool ArbSmartOrderPart::cancelOrder_rw(uint32_t logType) {
    const bool all = SmartOrdersBase::cancelOrder_rw(logType);
    CompanyMsgCenter::getInstance()._post(kMsgSpreadOrdersChanged);
    return all;
}

std::optional<int32_t> ArbSmartOrderPart::getFrozenVolume_rs() const {
    uint32_t spreads = std::numeric_limits<uint32_t>::max();
    for (const SmartOrderRef& child : getOrders().orders()) {
        const auto* leg = dynamic_cast<const ArbLegSmartOrder*>(child.get());
        if (!leg) {
            VX_ASSERT_FAIL();
            continue;
        }
        const std::optional<int32_t> frozen = leg->getFrozenVolume_rs();
        if (!frozen) return std::nullopt;
        spreads = std::min(spreads, static_cast<uint32_t>(*frozen));
    }
    return static_cast<int32_t>(spreads);
}

bool ArbSmartOrderPart::loadLegs(const JValue& obj) {
    const JValue legs = obj.get("obs0");
    if (!legs.isArr()) return true;
    for (const JValue legObj : JArr(legs)) {
        const uint32_t type = legObj.get("o0").toUInt(0);
        std::shared_ptr<ArbLegSmartOrder> leg;
        if (type == ArbLegSmartOrder::kType) leg = std::make_shared<ArbLegSmartOrder>(m_root, shared_from_this(), legObj);
        else if (type == ArbLegSmartOrderPriority::kType)
            leg = std::make_shared<ArbLegSmartOrderPriority>(m_root, shared_from_this(), legObj);
        if (!leg) {
            VX_ASSERT_FAIL();
            return false;
        }
        leg->loadOrder(*leg, legObj);
        addOrder(leg);
    }
    return true;
}

// ---- legs together ----

bool ArbSmartOrderPartNoPriority::doOrder_rw(uint32_t logType) {
    const std::vector<SmartOrderRef> children = getOrders().orders();
    if (!updatePriceUnsafe(children)) return false;
    bool any = false, refused = false;
    for (const SmartOrderRef& child : children) {
        if (!dynamic_cast<ArbLegSmartOrder*>(child.get())) continue;
        if (child->doOrder_rw(logType)) any = true;
        else refused = true;
    }
    if (refused) VX_ASSERT_FAIL();
    return any;
}

bool ArbSmartOrderPartNoPriority::updatePriceUnsafe(const std::vector<SmartOrderRef>& children) {
    if (!liveSpread(*this)) {
        logErrorText(kLogCustomSpread, L"自定义套利已删除");
        return false;
    }
    std::optional<ArbFormula> formula = m_root ? m_root->getFormula() : std::nullopt;
    if (!formula) {
        VX_ASSERT_FAIL();
        return false;
    }
    formula->clearSymbolValues();
    const double target = m_root->getPrice();
    for (size_t p = 0; p < children.size(); ++p) {
        const uint32_t index = static_cast<uint32_t>(p);
        auto* leg = dynamic_cast<ArbLegSmartOrder*>(children[p].get());
        if (!leg) {
            VX_ASSERT_FAIL();
            return false;
        }
        const CodeKey key = leg->getTradeCodeKey();
        if (!key) {
            logErrorText(kLogCustomSpread, legText(index, L"获取代码失败"));
            return false;
        }
        const QuoteDataPtr quote = VXQuotation::getInstance().getQuoteData(key);
        if (!quote) {
            logErrorText(kLogCustomSpread, legText(index, L"获取行情数据失败"));
            return false;
        }
        double price = 0;
        if (p + 1 < children.size()) {
            price = quote->getOppPrice(leg->getInsertOrderInfo().direction);
        } else {
            const std::optional<double> solved = lastLegPrice(*leg, *formula, index, target, *quote);
            if (!solved) return false;
            price = *solved;
        }
        if (!isValidSPLPrice(price)) {
            logErrorText(kLogCustomSpread, legText(index, L"无效的价格"));
            return false;
        }
        leg->insertOrderInfo().price = price;
        formula->setLegValue(index, price);
    }
    return true;
}

// ---- priority leg first ----

bool ArbSmartOrderPartPriority::doOrder_rw(uint32_t logType) {
    const std::optional<uint32_t> prio = m_root ? m_root->getPriorityLeg() : std::nullopt;
    const SmartOrderRef child = prio ? getOrders().at(*prio) : nullptr;
    auto* leg = dynamic_cast<ArbLegSmartOrder*>(child.get());
    if (!leg) {
        VX_ASSERT_FAIL();
        return false;
    }
    const QuoteDataPtr quote = VXQuotation::getInstance().getQuoteData(leg->getTradeCodeKey());
    if (!quote) {
        logErrorText(kLogGenSpread, legText(*prio, L"获取行情失败"));
        return false;
    }
    leg->insertOrderInfo().price = quote->getOppPrice(leg->getInsertOrderInfo().direction);
    return leg->doOrder_rw(logType);
}

void ArbSmartOrderPartPriority::onRtnTrade_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade) {
    SmartOrdersBase::onRtnTrade_rw(child, final, trade);
    if (child.getType() != ArbLegSmartOrderPriority::kType) VX_ASSERT_FAIL();
    auto* reporting = dynamic_cast<ArbLegSmartOrder*>(&child);
    const std::optional<uint32_t> prio = m_root ? m_root->getPriorityLeg() : std::nullopt;
    if (!reporting || !prio) {
        VX_ASSERT_FAIL();
        return;
    }
    setFlags(kTraded);
    if (reporting->getLegIndex() != *prio) return;
    // No order after a cancel: the fill stays in the leg, the spread detail
    // shows the missing legs and the repair order completes them. A paused
    // spread (every restored one) sends nothing either: its resume follows
    // what the leg filled meanwhile.
    const uint8_t action = m_root->getRootAction();
    if (action == RootSmartOrderBase::kStopped || action == RootSmartOrderBase::kPaused ||
        (m_root->getFlags() & kCancelled))
        return;
    followPriorityLeg_rw(*reporting, *prio);
}

bool ArbSmartOrderPartPriority::resume_rw(uint32_t logType) {
    if (!SmartOrdersBase::resume_rw(logType)) return false;
    const std::optional<uint32_t> prio = m_root ? m_root->getPriorityLeg() : std::nullopt;
    const SmartOrderRef child = prio ? getOrders().at(*prio) : nullptr;
    const auto* leg = dynamic_cast<const ArbLegSmartOrder*>(child.get());
    if (!leg) {
        VX_ASSERT_FAIL();
        return false;
    }
    // Fills of the priority leg while the spread was paused or the program
    // was down: the other legs follow them now. Follow-ups already at the
    // broker (working or filled) count, so none goes out twice.
    if (leg->getTradedVolume() > 0 && !(m_root->getFlags() & kCancelled)) followPriorityLeg_rw(*leg, *prio);
    return true;
}

void ArbSmartOrderPartPriority::followPriorityLeg_rw(const ArbLegSmartOrder& reporting, uint32_t prio) {
    const uint32_t spreads = static_cast<uint32_t>(reporting.getTradedVolume()) / std::max(1u, reporting.getRatio());
    const double target = m_root->getPrice();
    const std::shared_ptr<ArbCodeInfo> arb = getArbCode();
    std::optional<ArbFormula> formula = m_root->getFormula();
    if (!arb || !formula) {
        VX_ASSERT_FAIL();
        return;
    }
    formula->clearSymbolValues();
    // The other legs are priced against the order price of the priority leg,
    // so a better fill does not move them.
    formula->setLegValue(prio, reporting.getInsertOrderInfo().price);
    const std::vector<SmartOrderRef> children = getOrders().orders();
    size_t last = children.size();
    for (size_t j = children.size(); j-- > 0;)
        if (j != prio) {
            last = j;
            break;
        }
    for (size_t j = 0; j < children.size(); ++j) {
        if (j == prio) continue;
        const uint32_t index = static_cast<uint32_t>(j);
        auto* leg = dynamic_cast<ArbLegSmartOrderPriority*>(children[j].get());
        if (!leg || !arb->getLegKey(index)) {
            VX_ASSERT_FAIL();
            return;
        }
        const QuoteDataPtr quote = VXQuotation::getInstance().getQuoteData(arb->getLegKey(index));
        if (!quote) {
            // Also at a resume before the leg's first quote came: no fault.
            logErrorText(kLogGenSpread, legText(index, L"获取行情失败"));
            return;
        }
        double price = quote->getOppPrice(leg->getInsertOrderInfo().direction);
        if (j == last) {
            const std::optional<double> solved = lastLegPrice(*leg, *formula, index, target, *quote);
            if (!solved) return;
            price = *solved;
        }
        if (!isValidSPLPrice(price)) {
            VX_ASSERT_FAIL();
            return;
        }
        formula->setLegValue(index, price);
        if (!leg->adjustOrderToArbVol_rw(spreads, price)) return;
    }
}

// ---- leg nodes ----

ArbLegSmartOrder::ArbLegSmartOrder(ArbSmartOrder* root, const SmartOrderRef& part, uint32_t legIndex, uint32_t ratio,
                                   const AccKey& account, CodeKey legCode, const InsertOrderInfo& info)
    : AccSmartOrderBase(part, info, account.getAccountID()),
      m_legCode(std::move(legCode)),
      m_root(root),
      m_legIndex(legIndex),
      m_ratio(std::max(1u, ratio)) {}

ArbLegSmartOrder::ArbLegSmartOrder(ArbSmartOrder* root, const SmartOrderRef& part, const JValue& obj)
    : AccSmartOrderBase(part, obj), m_legCode(CodeInfos::getInstance().loadTradeCodeKey(JObj(obj))), m_root(root) {
    if (const JValue alo = obj.get("alo0"); alo.isArr()) {
        JArr a(alo);
        m_legIndex = static_cast<uint32_t>(a.get(0).toUInt(0));
        m_ratio = std::max<uint32_t>(1u, static_cast<uint32_t>(a.get(1).toUInt(1)));
    }
}

void ArbLegSmartOrder::save_rr(JObjMut& obj) const {
    AccSmartOrderBase::save_rr(obj);
    JArrMut alo = obj.addArr("alo0");
    alo.addUInt(m_legIndex);
    alo.addUInt(m_ratio);
    if (const TradeCodeKey* key = m_legCode.asTradeCodeKey()) key->saveTo(obj);
}

std::optional<int32_t> ArbLegSmartOrder::getFrozenVolume_rs() const {
    const std::optional<int32_t> frozen = AccSmartOrderBase::getFrozenVolume_rs();
    if (!frozen) return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(*frozen) / m_ratio);
}

void ArbLegSmartOrder::onRtnOrderRoute_rw(SmartOrderBase& child, FinalOrderBase& final, const OrderInfo& report) {
    AccSmartOrderBase::onRtnOrderRoute_rw(child, final, report);
    if (m_root) m_root->onLegFinalOrder_rw(*this, final, report);
}

void ArbLegSmartOrder::onRtnTradeRoute_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade) {
    // The spread counts the fill before it goes up the tree: a follow-up the
    // fill sends writes the tree to the journal, which must hold the count
    // beside the final order that knows the trade (a restart routes a known
    // trade no second time). The spread positions book it after the tree
    // took it: an opening settles once the order has ended.
    if (m_root) m_root->countLegTrade_rw(*this, trade);
    AccSmartOrderBase::onRtnTradeRoute_rw(child, final, trade);
    if (m_root) m_root->onLegFinalTraded_rw(*this, trade);
}

bool ArbLegSmartOrderPriority::genOrder_rw(const RulePackage& package) {
    const std::optional<uint32_t> prio = arbRoot() ? arbRoot()->getPriorityLeg() : std::nullopt;
    if (prio && *prio == getLegIndex()) return ArbLegSmartOrder::genOrder_rw(package);
    setOrder(std::make_shared<ArbLegSmartOrdersPriority>(shared_from_this()));
    if (!getChild()) {
        VX_ASSERT_FAIL();
        return false;
    }
    return true;
}

bool ArbLegSmartOrderPriority::adjustOrderToArbVol_rw(uint32_t spreads, double price) {
    auto followUps = std::dynamic_pointer_cast<ArbLegSmartOrdersPriority>(getChild());
    if (!followUps) {
        VX_ASSERT_FAIL();
        return false;
    }
    return followUps->adjustOrderToArbVol_rw(spreads, price);
}

// ---- follow-ups ----

bool ArbLegSmartOrdersPriority::cancelOrder_rw(uint32_t logType) {
    if (getOrderCount() > 0 || isEnd_s()) return SmartOrdersBase::cancelOrder_rw(logType);
    // Nothing was ever sent for this leg: it ends with the cancel, or its
    // part would wait for it for ever.
    setFlags(kCancelled | kFinished);
    if (const SmartOrderRef& parent = getParent()) parent->onSubOrderFinishedRoute_rw(*this, 0, {});
    return true;
}

int32_t ArbLegSmartOrdersPriority::getOrderedVolume() const {
    int32_t ordered = 0;
    for (const SmartOrderRef& child : getOrders().orders()) {
        if (!child) {
            VX_ASSERT_FAIL();
            continue;
        }
        ordered += child->getInsertOrderInfo().volume;
    }
    return ordered;
}

bool ArbLegSmartOrdersPriority::adjustOrderToArbVol_rw(uint32_t spreads, double price) {
    auto* leg = dynamic_cast<ArbLegSmartOrder*>(getParent().get());
    if (!leg || !leg->arbRoot()) {
        VX_ASSERT_FAIL();
        return false;
    }
    // In 64 bits: the leg was built within 32, but the product of a count
    // and a ratio is not bounded by the type.
    const int64_t target = static_cast<int64_t>(spreads) * leg->getRatio();
    const int64_t ordered = getOrderedVolume();
    if (ordered >= target) return true;
    if (target - ordered > std::numeric_limits<int32_t>::max()) {
        VX_ASSERT_FAIL();
        return false;
    }
    // The priority leg's next fill may come after every follow-up sent so
    // far has ended, and this leg with them: it works again until the new
    // order ends, so that its part, and the spread, do not end meanwhile.
    if (isEnd_s()) {
        clearFlags(kFinished | kAllTraded);
        leg->clearFlags(kFinished | kAllTraded);
    }
    InsertOrderInfo info = getInsertOrderInfo();
    info.price = price;
    info.volume = static_cast<int32_t>(target - ordered);
    const SmartOrderRef order = leg->arbRoot()->getRulePackage().newOneChildOrder(*leg, 0, shared_from_this(), info);
    if (!order) {
        VX_ASSERT_FAIL();
        return false;
    }
    addOrder(order);
    return order->doOrder_rw(kLogUserSpreadOrder);
}
