// Self-close requests and requests for quote of option traders. A self-close
// request is reported pending when the exchange takes it and final when the
// exchange settles it or a cancel ends it. A request for quote the exchange
// takes gets no answer at all, as CTP's does: it shows up, accepted, in the
// for-quote query; a refused one gets the answer and the error return.

#include <fmt/format.h>

#include "tools/sim/ctp_trader/SimBroker.h"
#include "tools/sim/ctp_trader/SimOptionRequests.h"
#include "tools/sim/ctp_trader/SimReplies.h"

namespace simctp {

using namespace CTP_677;

namespace {

// Both kinds of request are checked first and refused through frontRefusal, but they part once
// taken. A self-close is stamped, accepted and kept in m_selfCloses, where a cancel, the query and
// finishExercises find it again. A request for quote is stored in m_forQuotes with its final
// status already set, and its handler returns no replies, even when the refusal armed by
// refuseNextForQuote is applied. Only refuseNextForQuote locks m_mutex here; the handlers use the
// shared state without locking.
constexpr char kForQuoteAccepted = 'b', kForQuoteRefused = 'c';

// Both ends are included, so a field left zeroed fails the test.
bool selfCloseFlag(char flag) { return flag >= '1' && flag <= '4'; }

}  // namespace

std::vector<Reply> SimBroker::onSelfCloseInsert(SimSession& s, const Request& r) {
    auto in = r.as<CThostFtdcInputOptionSelfCloseField>();
    auto refuse = [&](int errorId, const std::string& utf8) {
        return frontRefusal(s, "OnRspOptionSelfCloseInsert", "OnErrRtnOptionSelfCloseInsert", r.requestId, in, errorId,
                            utf8);
    };
    const CThostFtdcInstrumentField* inst = instrumentUnsafe(textOf(in.InstrumentID));
    if (!inst) return refuse(kNoInstrument, "CTP:找不到合约");
    // Unlike an exercise request, a self-close is not compared with the held position; only the
    // product class, a positive volume and the flag count.
    if (inst->ProductClass != THOST_FTDC_PC_Options || in.Volume <= 0 || !selfCloseFlag(in.OptSelfCloseFlag))
        return refuse(kBadField, "CTP:报单字段有误");

    CThostFtdcOptionSelfCloseField c{};
    stampSubmitted(c, in, r.requestId, s, *inst, m_tradingDay, m_settlementId, clockUnsafe());
    setText(c.OptionSelfCloseRef, textOf(in.OptionSelfCloseRef));
    c.OptSelfCloseFlag = in.OptSelfCloseFlag;
    // Numbered only after the checks and before acceptRequest, which is given this number.
    c.BrokerOptionSelfCloseSeq = ++m_selfCloseSeq;
    std::vector<Reply> out = acceptRequest(c, &CThostFtdcOptionSelfCloseField::OptionSelfCloseSysID,
                                           &CThostFtdcOptionSelfCloseField::OptionSelfCloseLocalID,
                                           c.BrokerOptionSelfCloseSeq, "OnRtnOptionSelfClose", "自对冲申请已报入");
    m_selfCloses.push_back(c);
    return out;
}

std::vector<Reply> SimBroker::onSelfCloseAction(SimSession& s, const Request& r) {
    using C = CThostFtdcOptionSelfCloseField;
    using A = CThostFtdcInputOptionSelfCloseActionField;
    return cancelRequest(m_selfCloses, s, r.as<A>(), r.requestId, "OnRspOptionSelfCloseAction", "OnRtnOptionSelfClose",
                         &C::OptionSelfCloseSysID, &C::OptionSelfCloseRef, &A::OptionSelfCloseSysID,
                         &A::OptionSelfCloseRef, clockUnsafe());
}

std::vector<Reply> SimBroker::onQrySelfClose(SimSession& s, const Request& r) {
    auto q = r.as<CThostFtdcQryOptionSelfCloseField>();
    std::vector<CThostFtdcOptionSelfCloseField> recs = requestsOf(m_selfCloses, s, q);
    std::string sysId = textOf(q.OptionSelfCloseSysID);
    // An empty system id means no filter; otherwise the investor's records are narrowed to that
    // one id.
    if (!sysId.empty())
        std::erase_if(recs, [&](const auto& c) { return textOf(c.OptionSelfCloseSysID) != sysId; });
    return rows(r.callback(), r.requestId, recs);
}

std::vector<Reply> SimBroker::onForQuoteInsert(SimSession& s, const Request& r) {
    auto in = r.as<CThostFtdcInputForQuoteField>();
    auto refuse = [&](int errorId, const std::string& utf8) {
        return frontRefusal(s, "OnRspForQuoteInsert", "OnErrRtnForQuoteInsert", r.requestId, in, errorId, utf8);
    };
    const CThostFtdcInstrumentField* inst = instrumentUnsafe(textOf(in.InstrumentID));
    if (!inst) return refuse(kNoInstrument, "CTP:找不到合约");
    if (inst->ProductClass != THOST_FTDC_PC_Options) return refuse(kBadField, "CTP:报单字段有误");
    std::string ref = textOf(in.ForQuoteRef);
    // A reference is a duplicate only within the same front and session: "7" sent twice by one
    // session is refused, while another session may use it too. Empty references never collide.
    // Stored requests with refused status still occupy their reference.
    for (const auto& q : m_forQuotes)
        if (!ref.empty() && q.FrontID == s.frontId && q.SessionID == s.sessionId && textOf(q.ForQuoteRef) == ref)
            return refuse(kDuplicateOrder, "CTP:不允许重复报单");

    CThostFtdcForQuoteField q{};
    setText(q.BrokerID, s.brokerId);
    setText(q.InvestorID, s.userId);
    setText(q.InstrumentID, textOf(inst->InstrumentID));
    setText(q.ExchangeInstID, textOf(inst->InstrumentID));
    setText(q.ForQuoteRef, ref);
    setText(q.UserID, s.userId);
    setText(q.ExchangeID, textOf(inst->ExchangeID));
    setText(q.ClientID, s.userId);
    setText(q.InsertDate, m_tradingDay);
    setText(q.InsertTime, clockUnsafe());
    q.FrontID = s.frontId;
    q.SessionID = s.sessionId;
    q.BrokerForQutoSeq = ++m_forQuoteSeq;
    // Right-aligned to 12 characters, so sequence 7 becomes eleven blanks and a 7.
    setText(q.ForQuoteLocalID, fmt::format("{:>12}", q.BrokerForQutoSeq));
    q.ForQuoteStatus = m_forQuoteRefusal ? kForQuoteRefused : kForQuoteAccepted;
    setText(q.StatusMsg, gbk(m_forQuoteRefusal ? *m_forQuoteRefusal : std::string("询价已接受")));
    // The armed refusal serves one request. It must be cleared after both the status and the text
    // have been read from it, or the record would show an accepted request.
    m_forQuoteRefusal.reset();
    m_forQuotes.push_back(q);
    return {};
}

std::vector<Reply> SimBroker::onQryForQuote(SimSession& s, const Request& r) {
    return rows(r.callback(), r.requestId, requestsOf(m_forQuotes, s, r.as<CThostFtdcQryForQuoteField>()));
}

// Arms a refusal for the next request for quote that passes the handler's own checks; one refused
// earlier leaves it armed. A second call before then replaces the text.
void SimBroker::refuseNextForQuote(const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_forQuoteRefusal = text;
}

}  // namespace simctp
