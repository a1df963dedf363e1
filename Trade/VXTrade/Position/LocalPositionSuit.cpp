/*
 * Takes an account's order, trade, exercise and detail reports and carries their effect on to its
 * positions. Until generation, orders and trades are only booked; doGenerateUnsafe then builds the
 * positions from combinations, details and live orders and replays the booked trades. From then on
 * a trade first releases its order's freeze, then goes through details, combinations and positions
 * in onTradedToPositionsUnsafe, the same path the replay uses. Collection locks are taken in short
 * scopes so that no two overlap here.
 */
#include "Trade/VXTrade/Position/LocalPositionSuit.h"

#include <cmath>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXBase.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Position/DPosInfoBase.h"
#include "Trade/VXTrade/Position/RecordFields.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/CodeInfos.h"

namespace {

bool isValidAmount(double v) { return isValidNumber(v); }

}  // namespace

void LocalPositionSuit::postPositionsChanged() const { m_account.postEvent(kMsgPositionsChanged); }

OrderInfos::Booked LocalPositionSuit::onRtnOrder(const CTP_677::CThostFtdcOrderField& rec) {
    std::lock_guard lock(m_mutex);
    OrderInfos::Booked booked = m_orders.onRtnOrder(rec);
    if (!booked.record) {
        VX_ASSERT_FAIL();
        return {0, booked.isNew, nullptr};
    }
    // Before generation the change is left out on purpose: generateUnsafe freezes the whole live
    // volume of each closing order, so applying it here as well would count it twice.
    if (isGenerated() && booked.record->offsetFlag > '0' && booked.frozenChange != 0) {
        // changeFrozenByOrder takes no lock itself, unlike the other position updates called from
        // this class.
        std::unique_lock positions(m_positions.lock());
        m_positions.changeFrozenByOrder(*booked.record, booked.frozenChange);
    }
    return booked;
}

TradedInfoPtr LocalPositionSuit::onTraded(const CTP_677::CThostFtdcTradeField& rec) {
    std::lock_guard lock(m_mutex);
    std::shared_ptr<OrderInfo> order = m_orders.getOrderInfo(rec.BrokerOrderSeq);
    if (!order) VXLOG_WARN("onRtnTrade({}): no order info", records::text(rec.TradeID));
    // Read before onTrade, which may lower the live volume. A live volume of 5 before and 3 after
    // gives a frozenChange of -2, which releases 2 lots.
    const int32_t liveBefore = order ? order->getLiveVolume() : 0;
    TradedInfoPtr trade = m_trades.onTrade(rec, order);
    if (!trade || !isGenerated()) return nullptr;
    {
        // This scope ends before the positions are locked, keeping to one collection lock at a
        // time.
        std::unique_lock totals(m_trades.lock());
        m_trades.onTotalTradedUnsafe(trade);
    }
    // The fill ends the freeze of the volume it closes before it closes it,
    // whether or not the order's report has counted it yet.
    const int32_t frozenChange = order ? order->getLiveVolume() - liveBefore : 0;
    // Without an order the change is 0, so order is not null inside. Were the volume closed first,
    // a position with 5 lots, all frozen, would after a fill of 2 show 3 held against 5 frozen and
    // be recorded as wrong.
    if (frozenChange != 0 && order->offsetFlag > '0') {
        std::unique_lock positions(m_positions.lock());
        m_positions.changeFrozenByOrder(*order, frozenChange);
    }
    onTradedToPositionsUnsafe(trade, order);
    postPositionsChanged();
    return trade;
}

// An opening fill creates its detail, adds it to the leg's position and, for trade type '4', also
// to a combination. A closing fill is matched against the details first, because the position
// rebuilds its averages from them; the pieces then tell which combinations shrink.
void LocalPositionSuit::onTradedToPositionsUnsafe(const TradedInfoPtr& trade, const std::shared_ptr<OrderInfo>& order) {
    if (!trade) {
        VX_ASSERT_FAIL();
        return;
    }
    const char* id = trade->tradeID.c_str();
    if (trade->offsetFlag == '0') {
        LocalDPosInfoPtr detail = m_dposInfos.onOpenTraded(*trade);
        if (!detail) return;
        if (detail->openDate != TradeDates::getInstance().getCurTradingDay()) VX_ASSERT_FAIL();
        m_positions.onOpenTraded(detail, detail->getVolume());
        if (trade->tradeType != '4') return;
        if (!order) {
            VX_ASSERT_FAIL();
            return;
        }
        if (tradeCodeOf(order->codeKey).find('&') == std::string::npos) {
            VXLOG_WARN("onTradedToPositionsUnsafe({}): open not combo order", id);
            return;
        }
        auto [increase, leg, comb] = m_combDPositions.onOpenTraded(detail, *trade, *order);
        if (comb) m_positions.onCombDPosInfoUpdated(comb, static_cast<int32_t>(increase));
        return;
    }
    if (trade->offsetFlag < '0') VX_ASSERT_FAIL();
    const std::vector<LocalDPosInfos::ClosedPiece> pieces = m_dposInfos.onCloseTraded(*trade);
    uint64_t closed = 0;
    for (const LocalDPosInfos::ClosedPiece& piece : pieces) {
        if (!piece.detail) VX_ASSERT_FAIL();
        closed += piece.volume;
        if (!piece.leg) continue;
        auto [comb, change] = m_combDPositions.onCloseTraded(piece.detail, piece.leg, piece.volume);
        if (!comb) VXLOG_WARN("onTradedToPositionsUnsafe({}): close not combo order", id);
        else if (change != 0) m_positions.onCombDPosInfoUpdated(comb, change);
    }
    // No detail gave up volume, so the position stays as it is too.
    if (closed == 0) return;
    if (auto close = std::dynamic_pointer_cast<TradedInfoClose>(trade)) m_positions.onCloseTraded(*close);
    else VX_ASSERT_FAIL();
}

// The checks only record what looks odd; the record is handed to the details whatever they find.
// The finishing call stands outside the null test, so an answer without records still ends the
// query.
void LocalPositionSuit::onRspQryDetailPosition(const CTP_677::CThostFtdcInvestorPositionDetailField* rec,
                                               bool isLast) {
    if (isGenerated()) VX_ASSERT_FAIL();
    if (rec) {
        const uint32_t today = TradeDates::getInstance().getCurTradingDay();
        const std::string_view code = records::text(rec->InstrumentID);
        const int32_t openDate = records::readDate(records::text(rec->OpenDate));
        if (!isNumericText(rec->TradeID) || !isNumericText(rec->OpenDate)) VX_ASSERT_FAIL();
        if (code.find('&') != std::string_view::npos) VX_ASSERT_FAIL();
        // Kept all the same: the catalogue may learn the instrument later.
        if (!CodeInfos::getInstance().getTradeCodeKey(code).getCodeInfo()) VX_ASSERT_FAIL();
        if (rec->TradeType != '0' && rec->TradeType != '4') VX_ASSERT_FAIL();
        const int32_t recordDay = records::readDate(records::text(rec->TradingDay));
        // The previous settlement price matters only for lots opened before the record's trading
        // day.
        if (openDate != recordDay && !isValidAmount(rec->LastSettlementPrice)) VX_ASSERT_FAIL();
        if (recordDay != static_cast<int32_t>(today)) VX_ASSERT_FAIL();
        if (rec->CloseVolume != 0 && m_trades.size() == 0) VX_ASSERT_FAIL();
        m_dposInfos.onQryData(*rec);
    }
    if (isLast) m_dposInfos.onReceiveFinishing();
}

void LocalPositionSuit::doGenerateUnsafe() {
    // Returns without effect while a condition is missing, so it can be called again after each
    // step of the start-up. Once generated, it does nothing.
    if (isGenerated() || !m_queriesDone || !CodeInfos::getInstance().isTradeCodesOfToday()) return;
    for (const CombDPosInfoPtr& comb : m_combDPositions.getAll()) {
        if (!comb) {
            VX_ASSERT_FAIL();
            continue;
        }
        comb->checkFullLegs();
        if (comb->calcPosVolA() != comb->calcPosVolB()) VX_ASSERT_FAIL();
        m_positions.onCombDPosInfoUpdated(comb, static_cast<int32_t>(comb->calcPosVolume()));
    }
    {
        // Both snapshots are taken before the positions are locked, so no second collection lock
        // is needed under it. The block must close before the replay, whose position updates take
        // that lock themselves.
        const std::vector<LocalDPosInfoPtr> details = m_dposInfos.getAll();
        const std::vector<OrderInfoPtr> orders = m_orders.getOrderInfos();
        std::unique_lock positions(m_positions.lock());
        m_positions.generateUnsafe(details, orders);
    }
    // The replay moves volumes only; the freezes were already set from the volume the orders still
    // have live.
    m_trades.replayUnsafe(m_orders, [this](const TradedInfoPtr& trade, const std::shared_ptr<OrderInfo>& order) {
        onTradedToPositionsUnsafe(trade, order);
    });
    postPositionsChanged();
    m_account.onInitialized();
    // Set last, so a thread that reads isGenerated() without the mutex finds the replay finished.
    m_generated.store(true);
}

ExecOrderInfoPtr LocalPositionSuit::onExecOrder(const CTP_677::CThostFtdcExecOrderField& rec) {
    std::lock_guard lock(m_mutex);
    auto [record, change] = m_execOrders.onExecOrder(rec);
    if (!record || !isGenerated()) return nullptr;
    // Takes the positions lock inside, so none is held here.
    if (record->isExercise()) m_positions.onExecOrder(*record, change);
    return record;
}

// Runs without the suit mutex and reaches the exercise records only; no position moves.
void LocalPositionSuit::onOptionSelfClose(const CTP_677::CThostFtdcOptionSelfCloseField& rec) {
    m_execOrders.onOptSelfClose(rec);
}

void LocalPositionSuit::queryDetailPositionUnsafe() {
    m_dposInfos.clear();
    m_combDPositions.clear();
    // Generation adds to whatever the lists hold, so a position left over would be counted on top
    // of its details.
    if (m_positions.getCount(LocalPositions::kAll) != 0) VX_ASSERT_FAIL();
}

void LocalPositionSuit::clear() {
    std::lock_guard lock(m_mutex);
    // Both flags fall before the books are emptied, so the next generation has to wait for new
    // queries.
    m_queriesDone = false;
    m_generated.store(false);
    m_orders.clear();
    m_trades.clear();
    m_execOrders.clear();
    m_combDPositions.clear();
    m_dposInfos.clear();
    m_positions.clear();
}
