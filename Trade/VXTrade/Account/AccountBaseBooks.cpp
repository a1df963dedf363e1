// The account's side of its books: order reports, order answers, trades and
// trade answers, detail and combination-detail answers go into the position
// suit on the library's thread. Until the positions are generated a report is
// only booked; the routing of a ready account's reports up the order tree is
// the order registry's.

#include "Halvane/Logs/Logs.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"

namespace {

constexpr uint32_t kEventOrderLists = 1051;
constexpr uint32_t kEventTrades = 1057;

bool hasError(const CThostFtdcRspInfoField* info) { return info && info->ErrorID != 0; }

}  // namespace

void AccountBase::OnRtnOrder(CTP_677::CThostFtdcOrderField* p) {
    TradeBase::OnRtnOrder(p);
    if (!p) return;  // the binding wrote its record
    if (p->OrderSubmitStatus != '0' && p->OrderSubmitStatus != '3' && p->OrderSubmitStatus != '4') VX_ASSERT_FAIL();
    if (p->BrokerOrderSeq == 0) VX_ASSERT_FAIL();
    if (p->OrderStatus == '2' || p->OrderStatus == '4') VX_ASSERT_FAIL();
    onRtnOrder(*p);
}

void AccountBase::OnRspQryOrder(CTP_677::CThostFtdcOrderField* p, CThostFtdcRspInfoField* info, int requestId,
                                bool isLast) {
    TradeBase::OnRspQryOrder(p, info, requestId, isLast);
    if (!hasError(info) && p) {
        if (p->BrokerOrderSeq == 0) VX_ASSERT_FAIL();
        if (p->OrderStatus == '2' || p->OrderStatus == '4') VX_ASSERT_FAIL();
        onRtnOrder(*p);
    }
    if (isLast) postEvent(kEventOrderLists);
}

void AccountBase::onRtnOrder(const CTP_677::CThostFtdcOrderField& rec) {
    const OrderInfos::Booked booked = m_suit.onRtnOrder(rec);
    if (!booked.record || !isReady()) return;
    queryMoney();
    if (booked.record->offsetFlag > '0' || booked.record->swapOrder) queryPositions();
    postEvent(kEventOrderLists);
}

void AccountBase::onTradeReturn(CTP_677::CThostFtdcTradeField* trade) {
    if (trade) onRtnTrade(*trade);
}

void AccountBase::onQueriedTrade(CTP_677::CThostFtdcTradeField* trade, CThostFtdcRspInfoField* info, int requestId,
                                 bool isLast) {
    onRspQryTrade(trade, info, requestId, isLast);
}

void AccountBase::onRtnTrade(const CTP_677::CThostFtdcTradeField& trade) {
    onTraded(trade);
    if (isReady()) queryPositions();
    postEvent(kEventTrades);
}

void AccountBase::onRspQryTrade(const CTP_677::CThostFtdcTradeField* trade, CThostFtdcRspInfoField* info,
                                int requestId, bool isLast) {
    (void)requestId;
    if (hasError(info)) return;
    if (trade) onTraded(*trade);
    if (!isLast) return;
    if (isReady()) queryPositions();
    postEvent(kEventTrades);
}

void AccountBase::onTraded(const CTP_677::CThostFtdcTradeField& trade) {
    if (TradedInfoPtr booked = m_suit.onTraded(trade)) onTradeBooked(booked);
}

void AccountBase::OnRspQryInvestorPositionDetail(CTP_677::CThostFtdcInvestorPositionDetailField* p,
                                                 CThostFtdcRspInfoField* info, int requestId, bool isLast) {
    TradeBase::OnRspQryInvestorPositionDetail(p, info, requestId, isLast);
    m_suit.onRspQryDetailPosition(hasError(info) ? nullptr : p, isLast);
}

void AccountBase::OnRspQryInvestorPositionCombineDetail(CTP_677::CThostFtdcInvestorPositionCombineDetailField* p,
                                                        CThostFtdcRspInfoField* info, int requestId, bool isLast) {
    TradeBase::OnRspQryInvestorPositionCombineDetail(p, info, requestId, isLast);
    if (p && !hasError(info)) m_suit.combDPositions().onQryData(*p);
    if (!isLast) return;
    std::lock_guard lock(m_suit.mutex());
    m_suit.setQueriesDoneUnsafe(true);
    m_suit.doGenerateUnsafe();
}
