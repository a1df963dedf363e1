// Exercise requests of option holders: checked against the long option
// position, reported pending when the exchange takes them and final when it
// settles them.

#include <fmt/format.h>

#include "tools/sim/ctp_trader/SimBroker.h"
#include "tools/sim/ctp_trader/SimReplies.h"

namespace simctp {

using namespace CTP_677;

std::vector<Reply> SimBroker::onExecOrderInsert(SimSession& s, const Request& r) {
    auto in = r.as<CThostFtdcInputExecOrderField>();
    auto refuse = [&](int errorId, const std::string& utf8) {
        return frontRefusal(s, "OnRspExecOrderInsert", "OnErrRtnExecOrderInsert", r.requestId, in, errorId, utf8);
    };
    std::string instrument = textOf(in.InstrumentID);
    const CThostFtdcInstrumentField* inst = instrumentUnsafe(instrument);
    if (!inst) return refuse(kNoInstrument, "CTP:找不到合约");
    if (inst->ProductClass != THOST_FTDC_PC_Options || in.Volume <= 0) return refuse(kBadField, "CTP:报单字段有误");
    int held = 0, pending = 0;
    if (const SimAccount* a = findUnsafe(s.brokerId, s.userId))
        for (const SimPosition& p : a->positions)
            if (p.instrument == instrument && p.direction == THOST_FTDC_PD_Long) held += p.today + p.yesterday;
    for (const auto& e : m_execOrders)
        if (textOf(e.InvestorID) == s.userId && textOf(e.InstrumentID) == instrument && e.ExecResult == THOST_FTDC_OER_NoExec)
            pending += e.Volume;
    if (in.Volume > held - pending) return refuse(kCloseOverPosition, "CTP:平仓量超过持仓量");

    CThostFtdcExecOrderField e{};
    setText(e.BrokerID, s.brokerId);
    setText(e.InvestorID, s.userId);
    setText(e.InstrumentID, instrument);
    setText(e.ExchangeInstID, instrument);
    setText(e.ExecOrderRef, textOf(in.ExecOrderRef));
    setText(e.UserID, s.userId);
    e.Volume = in.Volume;
    e.RequestID = r.requestId;
    e.OffsetFlag = in.OffsetFlag;
    e.HedgeFlag = in.HedgeFlag;
    e.ActionType = in.ActionType;
    e.PosiDirection = in.PosiDirection;
    e.ReservePositionFlag = in.ReservePositionFlag;
    e.CloseFlag = in.CloseFlag;
    setText(e.ExchangeID, textOf(inst->ExchangeID));
    setText(e.ClientID, s.userId);
    setText(e.TradingDay, m_tradingDay);
    e.SettlementID = m_settlementId;
    setText(e.InsertDate, m_tradingDay);
    setText(e.InsertTime, clockUnsafe());
    e.FrontID = s.frontId;
    e.SessionID = s.sessionId;
    e.BrokerExecOrderSeq = ++m_execSeq;
    setText(e.ExecOrderLocalID, fmt::format("{:>12}", e.BrokerExecOrderSeq));
    e.ExecResult = THOST_FTDC_OER_NoExec;
    e.OrderSubmitStatus = THOST_FTDC_OSS_InsertSubmitted;
    setText(e.StatusMsg, gbk("已提交"));
    auto ret = [&] { return toInvestor(recordReply("OnRtnExecOrder", 0, e), s.brokerId, s.userId); };
    std::vector<Reply> out{ret()};
    // Taken by the exchange: pending until it settles.
    e.OrderSubmitStatus = THOST_FTDC_OSS_Accepted;
    setText(e.ExecOrderSysID, fmt::format("{:>12}", e.BrokerExecOrderSeq));
    setText(e.StatusMsg, gbk("执行宣告已报入"));
    out.push_back(ret());
    m_execOrders.push_back(e);
    return out;
}

std::vector<Reply> SimBroker::finishExercises(char execResult) {
    std::lock_guard lock(m_mutex);
    std::vector<Reply> out;
    for (auto& e : m_execOrders) {
        if (e.ExecResult != THOST_FTDC_OER_NoExec) continue;
        e.ExecResult = execResult;
        setText(e.StatusMsg, gbk(execResult == THOST_FTDC_OER_OK ? "执行成功" : "执行失败"));
        out.push_back(toInvestor(recordReply("OnRtnExecOrder", 0, e), textOf(e.BrokerID), textOf(e.InvestorID)));
    }
    return out;
}

std::vector<Reply> SimBroker::onQryExecOrder(SimSession& s, const Request& r) {
    std::vector<CThostFtdcExecOrderField> recs;
    for (const auto& e : m_execOrders)
        if (textOf(e.BrokerID) == s.brokerId && textOf(e.InvestorID) == s.userId) recs.push_back(e);
    return rows(r.callback(), r.requestId, recs);
}

}  // namespace simctp
