// An account's position query with its single-flight rule and the broker
// links of its answer, the maximum-order-volume answer, the settlement
// statement and the automatic-confirmation decision, and the position reads
// of the grids and panels.
//
// Threads: queryPositions from any thread; the answers on the library's
// thread; the before-send and request-failed hooks on the request worker.

#include <string.h>

#include <algorithm>
#include <mutex>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "Trade/VXTrade/Position/PosInfoBase.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "Trade/VXTrade/TradeQueryRequests.h"

namespace {

// A null info counts as success, just as ErrorID 0 does; only a record with a nonzero id is an
// error.
bool hasError(const CThostFtdcRspInfoField* info) { return info && info->ErrorID != 0; }

}  // namespace

// ---- the position query ----

void AccountBase::queryPositions() {
    // Calls made while a query is in flight only set a flag, so three of them still lead to a
    // single follow-up query, which onPositionsReceived starts once the current answer is
    // complete.
    std::lock_guard lock(m_posQueryLock);
    if (m_posQueryInFlight) {
        m_posQueryAgain = true;
        return;
    }
    m_posQueryInFlight = true;
    _queryPositionUnsafe();
}

// The caller holds m_posQueryLock and has already set m_posQueryInFlight. The collection of the
// previous answer must be gone by now.
void AccountBase::_queryPositionUnsafe() {
    if (!m_posQueryInFlight) VX_ASSERT_FAIL();
    if (m_posCollection) VX_ASSERT_FAIL();
    // On success the in-flight mark stays set until onPositionsReceived clears it. On failure no
    // answer will come to do that, so it is cleared here; otherwise every later queryPositions
    // would only set the flag and wait.
    if (addRequest<trade_requests::QryInvestorPosition>()) return;
    m_posQueryInFlight = false;
    Logs::getInstance().addErrorText(trade_requests::QryInvestorPosition::kKind, logSource(), kSendFailed);
}

void AccountBase::OnRspQryInvestorPosition(CTP_677::CThostFtdcInvestorPositionField* p,
                                           CThostFtdcRspInfoField* info, int requestId, bool isLast) {
    TradeBase::OnRspQryInvestorPosition(p, info, requestId, isLast);
    std::shared_ptr<positions::PositionLists<AccPosInfo>> collection;
    {
        // The shared pointer is copied under the lock and keeps the collection alive, so the row
        // can be added after the lock is released.
        std::lock_guard lock(m_posQueryLock);
        // An answer of an earlier send of the query.
        if (requestId != m_posQueryRequestId) return;
        collection = m_posCollection;
    }
    if (!hasError(info) && p) {
        if (p->PositionDate == THOST_FTDC_PSD_History && p->TodayPosition != 0) VX_ASSERT_FAIL();
        // A row is dropped only when both volumes are zero. With Position 0 and YdPosition 3 it is
        // still added.
        if (!collection) VX_ASSERT_FAIL();
        else if (p->Position != 0 || p->YdPosition != 0) AccPosInfo::addPosInfo(*collection, *this, *p);
    }
    if (!isLast) return;
    // Rows gather in the collection and reach the account's positions only with the last one, as
    // one complete list.
    if (collection) {
        auto list = std::make_shared<LocalPositions::BrokerList>();
        {
            std::shared_lock lock(collection->lock());
            const auto& all = collection->listUnsafe(0);
            list->assign(all.begin(), all.end());
        }
        // Keys must rise strictly, so two neighbours with the same key trip the check too.
        // Starting at 1 lets an empty or one-entry list pass.
        for (size_t i = 1; i < list->size(); ++i)
            if (PosKey::compare(*(*list)[i - 1], *(*list)[i]) >= 0) VX_ASSERT_FAIL();
        m_suit.positions().onPositionReceived(list);
    }
    {
        // The collection is released before onPositionsReceived runs, because a follow-up query
        // started there asserts that none is left. The block ends first since that method takes
        // the same lock itself.
        std::lock_guard lock(m_posQueryLock);
        if (requestId == m_posQueryRequestId) {
            m_posCollection.reset();
            m_posQueryRequestId = 0;
        } else {
            VX_ASSERT_FAIL();
        }
    }
    onPositionsReceived();
    if (const std::shared_ptr<AccGroup> group = getGroup()) group->onAccPositionsReceived(*this);
    postEvent(kMsgPositionsQueried);
}

void AccountBase::onPositionsReceived() {
    std::lock_guard lock(m_posQueryLock);
    // With a repeat wanted, the in-flight mark stays set straight through to the next query, so no
    // other thread can start one in between. The flag is cleared first, so calls arriving during
    // the follow-up can ask for yet another.
    if (m_posQueryAgain) {
        m_posQueryAgain = false;
        _queryPositionUnsafe();
    } else {
        m_posQueryInFlight = false;
    }
}

// ---- the maximum order volume ----

void AccountBase::OnRspQryMaxOrderVolume(CTP_677::CThostFtdcQryMaxOrderVolumeField* p, CThostFtdcRspInfoField* info,
                                         int requestId, bool isLast) {
    TradeBase::OnRspQryMaxOrderVolume(p, info, requestId, isLast);
    if (!isLast) VX_ASSERT_FAIL();
    if (hasError(info)) return;  // the request queue reports it
    if (!p) {
        VX_ASSERT_FAIL();
        return;
    }
    // The answer carries the account's type and id, because the event's payload is an untyped
    // pointer.
    auto answer = std::make_shared<MaxOrderVolumeInfo>(makeMaxOrderVolumeInfo(*p));
    answer->fromType = getType();
    answer->fromId = getID();
    postEvent(kMsgMaxOrderVolume, std::shared_ptr<const void>(std::move(answer)));
}

// ---- the settlement ----

bool AccountBase::isSettlementConfirmedAutomatically() const {
    // Two independent grounds: the setting together with at least one rule in the list, or any
    // entry in the account's stop-profit-loss set, which counts even with the setting off. The
    // rules' lock is released before the second is read.
    if (Configs::getInstance().isAutoConfirmSettlement()) {
        ConditionRules& rules = ConditionRules::getInstance();
        std::shared_lock lock(rules.lock());
        if (!rules.getRulesUnsafe(ConditionRules::kRules).empty()) return true;
    }
    return stopProfitLosses().size() > 0;
}

void AccountBase::OnRspQrySettlementInfo(CTP_677::CThostFtdcSettlementInfoField* p, CThostFtdcRspInfoField* info,
                                         int requestId, bool isLast) {
    TradeBase::OnRspQrySettlementInfo(p, info, requestId, isLast);
    if (!p) return;
    std::lock_guard lock(m_settlementLock);
    // The text arrives in pieces and is joined in order of arrival. strnlen bounds the read by the
    // field size, so a piece that fills the field without a terminator is taken whole.
    m_settlementText.append(p->Content, strnlen(p->Content, sizeof p->Content));
}

// Returns a copy made under the lock, so a piece appended later does not alter what the caller
// holds.
std::string AccountBase::getSettlementText() const {
    std::lock_guard lock(m_settlementLock);
    return m_settlementText;
}

// ---- position reads ----

size_t AccountBase::getPosInfoCount(int listType) const { return m_suit.positions().getCount(listType); }

// Nothing is locked between this call and getPosInfoCount, so the list may have changed since the
// count was read.
LocalPosInfoPtr AccountBase::getPosInfoByIndex(int listType, size_t index) const {
    return m_suit.positions().getPosInfoByIndex(listType, index);
}

int AccountBase::getPosInfoIndex(int listType, const PosKey& key) const {
    return m_suit.positions().getIndex(listType, key);
}

size_t AccountBase::getDPosInfoCount(int listType) const { return m_suit.dposInfos().getDPosInfoCount(listType); }

LocalDPosInfoPtr AccountBase::getDPosInfoByIndex(int listType, size_t index) const {
    return m_suit.dposInfos().getDPosInfoByIndex(listType, index);
}

LocalPosInfoPtr AccountBase::getPosInfo(const PosKey& key) const { return m_suit.positions().getPosInfo(key); }

std::vector<LocalPosInfoPtr> AccountBase::getPosInfoBases(const CodeKey& code, char hedgeFlag) const {
    return m_suit.positions().getPosInfoBases(code, hedgeFlag);
}

void AccountBase::getPositionCodeKeys(CodeKeySet& keys) const { m_suit.positions().getCodeKeys(keys); }

void AccountBase::closeAllPosition(int listType, PriceType priceType) {
    // The positions' lock is let go before the first order starts.
    for (InsertOrderInfoEx& order : m_suit.positions().closeAll(listType, priceType))
        TradeOrders::startOrder(order, kLogUserCloseAll);
}

MoneyInfo::Sums AccountBase::calcMoneySums() const {
    MoneyInfo::Sums sums;
    // std::tie assigns by position, so the names must follow the order of the returned tuple.
    // Positions and trades are read in two separate calls, so a trade booked in between may show
    // in only one of them.
    std::tie(sums.optionMarketValue, sums.floatingProfit, sums.calcPositionProfit) = m_suit.positions().calcMoneyInfo();
    std::tie(sums.calcCloseProfit, sums.premium) = m_suit.trades().calcMoney();
    return sums;
}
