/*
 * Keeps one account's combinations in a set ordered by combination trade id and turns account
 * events into changes of them. Answer records and opening leg trades each become a leg that is
 * tied to its detail position and put into the combination of its id, which is created when the
 * first leg arrives. Closes are passed to the combination with the closed leg's side named first.
 * The trade handlers compare the combined volume before and after, so their callers learn the
 * change.
 */
#include "Trade/VXTrade/Position/CombDPositions.h"

#include <fmt/format.h>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Position/LocalDPosInfos.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/RecordFields.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "VXQuotation/CodeInfos.h"

bool CombDPositions::LessCombPosInfo_byCombID::operator()(const CombDPosInfoPtr& a, const CombDPosInfoPtr& b) const {
    if (!a || !b) {
        VX_ASSERT_FAIL();
        return a < b;
    }
    return a->combTradeID < b->combTradeID;
}

// Built from the order, not the trade, so both legs of one combination order get the same id and
// meet in one combination. An eight-digit day with sequence 42 gives C, the day and 00000042, 17
// characters; anything beyond 20 is cut.
std::string CombDPositions::makeCombTradeId(uint32_t tradingDay, int32_t orderSeq) {
    std::string id = fmt::format("C{}{:08d}", tradingDay, orderSeq);
    if (id.size() > 20) id.resize(20);
    return id;
}

CombDPosInfoPtr CombDPositions::_getCombDPosInfo(const std::string& combTradeId) const {
    if (combTradeId.empty()) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    for (const auto& comb : set_)  // few combinations per account
        if (comb && comb->combTradeID == combTradeId) return comb;
    return nullptr;
}

CombDPosInfoPtr CombDPositions::newCombDPosInfo(const std::string& combTradeId, const CombDPosInfo::LegPtr& leg) {
    if (combTradeId.empty() || !leg) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    if (_getCombDPosInfo(combTradeId)) VX_ASSERT_FAIL();
    // Starts with a single side filled, so its combined volume is 0 until addLeg supplies the
    // other.
    auto comb = std::make_shared<CombDPosInfo>(account_.getAccountID(), leg);
    set_.insert(comb);
    return comb;
}

void CombDPositions::onQryData(const CTP_677::CThostFtdcInvestorPositionCombineDetailField& rec) {
    auto leg = std::make_shared<CombLegDPosInfo>(rec);
    // The detail positions must be in place before the combination records arrive: a record
    // without its detail is logged and dropped.
    LocalDPosInfoPtr detail = details_.findExact(DPosKey(*leg, leg->openDate, leg->tradeID.c_str()));
    if (!detail) {
        VX_ASSERT_FAIL();
        VXLOG_WARN("combination {} finds no detail {} {}", leg->combTradeID, tradeCodeOf(leg->code),
                   leg->tradeID.c_str());
        return;
    }
    if (leg->combTradeID.empty()) {
        VX_ASSERT_FAIL();
        return;
    }
    if (detail->getLeg(leg->combTradeID)) {
        VX_ASSERT_FAIL();  // a repeated answer record
        return;
    }
    // A leg made from an answer record has no prices yet. Linking the detail copies them in,
    // before the leg joins a combination whose averages use them.
    leg->setDPosInfo(detail);
    if (auto comb = _getCombDPosInfo(leg->combTradeID)) comb->addLeg(leg);
    else newCombDPosInfo(leg->combTradeID, leg);
    detail->addCombDPosInfo(leg);
}

std::tuple<uint32_t, CombDPosInfo::LegPtr, CombDPosInfoPtr> CombDPositions::onOpenTraded(
    const std::shared_ptr<LocalDPosInfo>& detail, const TradedInfo& trade, const OrderInfo& order) {
    if (!detail) {
        VX_ASSERT_FAIL();
        return {0, nullptr, nullptr};
    }
    const std::string combCode = tradeCodeOf(order.codeKey);
    if (combCode.find('&') == std::string::npos) VX_ASSERT_FAIL();
    const std::string id = makeCombTradeId(trade.openDate, order.orderKey);
    // The leg traded in the order's own direction is the first one: for a buy order the bought leg
    // gets 0 and the sold leg 1.
    const int32_t legId = trade.tradeDirection == order.direction ? 0 : 1;
    // The whole volume of the detail goes into the combination.
    auto leg = std::make_shared<CombLegDPosInfo>(detail, id, combCode, legId, detail->getVolume());
    uint32_t increase = 0;
    CombDPosInfoPtr comb = _getCombDPosInfo(id);
    if (comb) {
        const uint32_t before = comb->calcPosVolume();
        comb->addLeg(leg);
        // The min keeps the unsigned difference from wrapping: 2 before and 5 after gives 3, while
        // 2 before and 1 after gives 0.
        increase = comb->calcPosVolume() - std::min(before, comb->calcPosVolume());
    } else {
        comb = newCombDPosInfo(id, leg);
        if (comb && comb->calcPosVolume() != 0) VX_ASSERT_FAIL();
    }
    detail->addCombDPosInfo(leg);
    return {increase, leg, comb};
}

std::pair<CombDPosInfoPtr, int32_t> CombDPositions::onCloseTraded(const std::shared_ptr<LocalDPosInfo>& detail,
                                                                  const CombDPosInfo::LegPtr& leg, uint32_t n) {
    if (!leg) return {nullptr, 0};
    if (!detail) {
        VX_ASSERT_FAIL();
        return {nullptr, 0};
    }
    CombDPosInfoPtr comb = _getCombDPosInfo(leg->combTradeID);
    if (!comb) {
        VX_ASSERT_FAIL();
        return {nullptr, 0};
    }
    const uint32_t before = comb->calcPosVolume();
    // The side the leg belongs to goes first, since that one is refilled and the other gives up
    // contracts.
    if (leg->legId != 0) comb->_onLegCloseTraded(comb->sideB(), comb->sideA(), leg, n);
    else comb->_onLegCloseTraded(comb->sideA(), comb->sideB(), leg, n);
    const uint32_t after = comb->calcPosVolume();
    if (after > before) VX_ASSERT_FAIL();
    // Converted to signed before subtracting: a combined volume going from 3 to 2 must return -1,
    // not a wrapped unsigned value.
    return {comb, static_cast<int32_t>(after) - static_cast<int32_t>(before)};
}
