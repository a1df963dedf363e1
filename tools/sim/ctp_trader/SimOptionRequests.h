#pragma once
// Exercise and self-close requests share one report shape: the exchange's
// fields, an execution result that stays pending ('n') until the exchange
// settles or a cancel ends it, and cancels by exchange and system id or by
// front, session and reference. Everything here runs under the broker's mutex.

#include <string>
#include <vector>

#include <fmt/format.h>

#include "tools/sim/ctp_trader/SimBroker.h"
#include "tools/sim/ctp_trader/SimReplies.h"

namespace simctp {

// The first report of a request the broker took: the request's volume and
// hedge, submitted, result pending.
template <class Rec, class Input>
void stampSubmitted(Rec& rec, const Input& in, int requestId, const SimSession& s,
                    const CTP_677::CThostFtdcInstrumentField& inst, const std::string& tradingDay, int settlementId,
                    const std::string& clock) {
    rec.Volume = in.Volume;
    rec.HedgeFlag = in.HedgeFlag;
    rec.RequestID = requestId;
    setText(rec.BrokerID, s.brokerId);
    setText(rec.InvestorID, s.userId);
    setText(rec.InstrumentID, textOf(inst.InstrumentID));
    setText(rec.ExchangeInstID, textOf(inst.InstrumentID));
    setText(rec.UserID, s.userId);
    setText(rec.ExchangeID, textOf(inst.ExchangeID));
    setText(rec.ClientID, s.userId);
    setText(rec.TradingDay, tradingDay);
    rec.SettlementID = settlementId;
    setText(rec.InsertDate, tradingDay);
    setText(rec.InsertTime, clock);
    rec.FrontID = s.frontId;
    rec.SessionID = s.sessionId;
    rec.ExecResult = THOST_FTDC_OER_NoExec;
    rec.OrderSubmitStatus = THOST_FTDC_OSS_InsertSubmitted;
    setText(rec.StatusMsg, gbk("已提交"));
}

// The returns of a request the exchange takes: submitted, then accepted under
// its system id (right-aligned as exchanges send it), still pending.
template <class Rec, size_t S, size_t L>
std::vector<Reply> acceptRequest(Rec& rec, char (Rec::*sysId)[S], char (Rec::*localId)[L], int seq,
                                 const char* callback, const char* acceptedUtf8) {
    auto report = [&] { return toInvestor(recordReply(callback, 0, rec), textOf(rec.BrokerID), textOf(rec.InvestorID)); };
    setText(rec.*localId, fmt::format("{:>12}", seq));
    std::vector<Reply> out{report()};
    rec.OrderSubmitStatus = THOST_FTDC_OSS_Accepted;
    setText(rec.*sysId, fmt::format("{:>12}", seq));
    setText(rec.StatusMsg, gbk(acceptedUtf8));
    out.push_back(report());
    return out;
}

// A cancel of one of the investor's requests: the cancelled return for every
// session of the investor, or the front's refusal as the answer `answer`
// (unknown request, one already ended, an action other than delete).
template <class Rec, class Action, size_t S, size_t R>
std::vector<Reply> cancelRequest(std::vector<Rec>& recs, const SimSession& s, const Action& req, int requestId,
                                 const char* answer, const char* report, char (Rec::*sysId)[S], char (Rec::*ref)[R],
                                 char (Action::*reqSysId)[S], char (Action::*reqRef)[R], const std::string& clock) {
    auto refuse = [&](int errorId, const char* utf8) {
        Reply rsp = recordReply(answer, requestId, req);
        rsp.errorId = errorId;
        rsp.text = gbk(utf8);
        return std::vector<Reply>{rsp};
    };
    if (req.ActionFlag != THOST_FTDC_AF_Delete) return refuse(SimBroker::kBadField, "CTP:报单字段有误");
    std::string sys = textOf(req.*reqSysId), exchange = textOf(req.ExchangeID), reference = textOf(req.*reqRef);
    for (Rec& rec : recs) {
        if (textOf(rec.BrokerID) != s.brokerId || textOf(rec.InvestorID) != s.userId) continue;
        bool bySys = !sys.empty() && textOf(rec.*sysId) == sys && textOf(rec.ExchangeID) == exchange;
        bool byRef = sys.empty() && !reference.empty() && rec.FrontID == req.FrontID && rec.SessionID == req.SessionID &&
                     textOf(rec.*ref) == reference;
        if (!bySys && !byRef) continue;
        if (rec.ExecResult != THOST_FTDC_OER_NoExec)
            return refuse(SimBroker::kCancelFinished, "CTP:报单已全成交或已撤销，不能再撤");
        rec.ExecResult = THOST_FTDC_OER_Canceled;
        setText(rec.CancelTime, clock);
        setText(rec.StatusMsg, gbk("已撤单"));
        return {toInvestor(recordReply(report, 0, rec), s.brokerId, s.userId)};
    }
    return refuse(SimBroker::kCancelNotFound, "CTP:撤单找不到相应报单");
}

// Every request of the session's investor, filtered as a query asks.
template <class Rec, class Query>
std::vector<Rec> requestsOf(const std::vector<Rec>& recs, const SimSession& s, const Query& q) {
    std::string instrument = textOf(q.InstrumentID), exchange = textOf(q.ExchangeID);
    std::vector<Rec> out;
    for (const Rec& rec : recs) {
        if (textOf(rec.BrokerID) != s.brokerId || textOf(rec.InvestorID) != s.userId) continue;
        if (!instrument.empty() && textOf(rec.InstrumentID) != instrument) continue;
        if (!exchange.empty() && textOf(rec.ExchangeID) != exchange) continue;
        out.push_back(rec);
    }
    return out;
}

}  // namespace simctp
