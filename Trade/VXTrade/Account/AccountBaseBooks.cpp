// The account's side of its books: trades and trade answers, detail and
// combination-detail answers go into the position suit on the library's
// thread. Order reports and the routing of a ready account's reports up the
// order tree are in AccountBaseRouting.cpp.

#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"

namespace {


bool hasError(const CThostFtdcRspInfoField* info) { return info && info->ErrorID != 0; }

}  // namespace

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
    postEvent(kMsgTradesChanged);
}

void AccountBase::onRspQryTrade(const CTP_677::CThostFtdcTradeField* trade, CThostFtdcRspInfoField* info,
                                int requestId, bool isLast) {
    (void)requestId;
    if (hasError(info)) return;
    if (trade) onTraded(*trade);
    if (!isLast) return;
    if (isReady()) queryPositions();
    postEvent(kMsgTradesChanged);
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
