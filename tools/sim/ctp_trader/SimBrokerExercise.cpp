// Exercise requests of option holders: checked against the long option
// position, reported pending when the exchange takes them, final when it
// settles them or when the holder cancels them first.

#include "tools/sim/ctp_trader/SimBroker.h"
#include "tools/sim/ctp_trader/SimOptionRequests.h"
#include "tools/sim/ctp_trader/SimReplies.h"

namespace simctp {

using namespace CTP_677;

// Each accepted request becomes one record in m_execOrders, and its ExecResult carries its state:
// while that is NoExec the request is pending and its lots count against the holder's long
// position. The insert handler does all its checks before building the record, so a refusal uses
// no sequence number and stores nothing. finishExercises later gives pending records their result,
// for self-close requests as well. finishExercises and execOrders lock m_mutex themselves, while
// the request handlers here read and change the same lists without locking.
std::vector<Reply> SimBroker::onExecOrderInsert(SimSession& s, const Request& r) {
    auto in = r.as<CThostFtdcInputExecOrderField>();
    auto refuse = [&](int errorId, const std::string& utf8) {
        return frontRefusal(s, "OnRspExecOrderInsert", "OnErrRtnExecOrderInsert", r.requestId, in, errorId, utf8);
    };
    std::string instrument = textOf(in.InstrumentID);
    const CThostFtdcInstrumentField* inst = instrumentUnsafe(instrument);
    if (!inst) return refuse(kNoInstrument, "CTP:找不到合约");
    // Dalian takes an abandon of volume 0 as "abandon every held lot".
    const bool wholeAbandon = in.Volume == 0 && in.ActionType == '2' && textOf(inst->ExchangeID) == "DCE";
    if (inst->ProductClass != THOST_FTDC_PC_Options || (in.Volume <= 0 && !wholeAbandon))
        return refuse(kBadField, "CTP:报单字段有误");
    int held = 0, pending = 0;
    // An unknown account leaves held at 0, so a positive volume is then refused below. Lots are
    // summed because one instrument can have several long lines, one per hedge flag.
    if (const SimAccount* a = findUnsafe(s.brokerId, s.userId))
        for (const SimPosition& p : a->positions)
            if (p.instrument == instrument && p.direction == THOST_FTDC_PD_Long) held += p.today + p.yesterday;
    // Pending requests do not reduce the position, so their lots are subtracted here: with 5 held
    // and 3 pending, a request for 3 is refused because 3 > 2.
    for (const auto& e : m_execOrders)
        if (textOf(e.InvestorID) == s.userId && textOf(e.InstrumentID) == instrument && e.ExecResult == THOST_FTDC_OER_NoExec)
            pending += e.Volume;
    if (in.Volume > held - pending) return refuse(kCloseOverPosition, "CTP:平仓量超过持仓量");

    CThostFtdcExecOrderField e{};
    stampSubmitted(e, in, r.requestId, s, *inst, m_tradingDay, m_settlementId, clockUnsafe());
    setText(e.ExecOrderRef, textOf(in.ExecOrderRef));
    e.OffsetFlag = in.OffsetFlag;
    e.ActionType = in.ActionType;
    e.PosiDirection = in.PosiDirection;
    e.ReservePositionFlag = in.ReservePositionFlag;
    e.CloseFlag = in.CloseFlag;
    e.BrokerExecOrderSeq = ++m_execSeq;
    // Taken by the exchange: pending until it settles.
    std::vector<Reply> out = acceptRequest(e, &CThostFtdcExecOrderField::ExecOrderSysID,
                                           &CThostFtdcExecOrderField::ExecOrderLocalID, e.BrokerExecOrderSeq,
                                           "OnRtnExecOrder", "执行宣告已报入");
    // The list keeps a copy, so anything written to e after this point would not reach cancels,
    // queries or settlement.
    m_execOrders.push_back(e);
    return out;
}

std::vector<Reply> SimBroker::onExecOrderAction(SimSession& s, const Request& r) {
    using E = CThostFtdcExecOrderField;
    using A = CThostFtdcInputExecOrderActionField;
    return cancelRequest(m_execOrders, s, r.as<A>(), r.requestId, "OnRspExecOrderAction", "OnRtnExecOrder",
                         &E::ExecOrderSysID, &E::ExecOrderRef, &A::ExecOrderSysID, &A::ExecOrderRef, clockUnsafe());
}

std::vector<Reply> SimBroker::finishExercises(char execResult) {
    std::lock_guard lock(m_mutex);
    std::vector<Reply> out;
    auto settle = [&](auto& requests, const char* callback) {
        for (auto& e : requests) {
            if (e.ExecResult != THOST_FTDC_OER_NoExec) continue;
            // Leaving NoExec is what ends the request: a second call skips it, and its lots no
            // longer count as pending.
            e.ExecResult = execResult;
            // Any result other than OK gets the failure text.
            setText(e.StatusMsg, gbk(execResult == THOST_FTDC_OER_OK ? "执行成功" : "执行失败"));
            out.push_back(toInvestor(recordReply(callback, 0, e), textOf(e.BrokerID), textOf(e.InvestorID)));
        }
    };
    settle(m_execOrders, "OnRtnExecOrder");
    settle(m_selfCloses, "OnRtnOptionSelfClose");
    return out;
}

std::vector<CThostFtdcExecOrderField> SimBroker::execOrders() const {
    std::lock_guard lock(m_mutex);
    return m_execOrders;
}

std::vector<Reply> SimBroker::onQryExecOrder(SimSession& s, const Request& r) {
    return rows(r.callback(), r.requestId, requestsOf(m_execOrders, s, r.as<CThostFtdcQryExecOrderField>()));
}

}  // namespace simctp
