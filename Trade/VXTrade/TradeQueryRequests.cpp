/*
 * Builds the queries about one instrument and the settlement statement, and lets TradeBase queue
 * them. A query either gets its record filled in its constructor or fills it in complete() when it
 * is sent. Answers and time-outs come back through onRspData and onTimeout, which pass them to an
 * optional callback. The TradeBase methods return whether the request was queued, and a refusal by
 * the queue is logged under the request's kind.
 */
#include "Trade/VXTrade/TradeQueryRequests.h"

#include <regex>

#include "Halvane/Logs/Logs.h"

#include "Trade/VXTrade/TradeBase.h"
#include "VXQuotation/CodeInfos.h"

namespace {

// A free function because its result is an argument of the base constructor, which runs before any
// member exists. Fields not set here stay zero.
CTP_677::CThostFtdcQryMaxOrderVolumeField maxVolumeRecord(const std::string& tradeCode, char direction,
                                                           char offsetFlag, char hedgeFlag) {
    CTP_677::CThostFtdcQryMaxOrderVolumeField rec{};
    trade_request::copyText(rec.InstrumentID, tradeCode.c_str(), 80);
    rec.Direction = direction;
    rec.OffsetFlag = offsetFlag;
    rec.HedgeFlag = hedgeFlag;
    return rec;
}

CTP_677::CThostFtdcQryOptionInstrTradeCostField tradeCostRecord(const std::string& tradeCode, char hedgeFlag) {
    CTP_677::CThostFtdcQryOptionInstrTradeCostField rec{};
    trade_request::copyText(rec.InstrumentID, tradeCode.c_str(), 80);
    rec.HedgeFlag = hedgeFlag;
    return rec;
}

}  // namespace

ReqQueryMaxOrderVolumeRequest::ReqQueryMaxOrderVolumeRequest(const std::string& tradeCode, char direction,
                                                             char offsetFlag, char hedgeFlag, Callback callback)
    : TradeRequestTN(maxVolumeRecord(tradeCode, direction, offsetFlag, hedgeFlag)), m_callback(std::move(callback)) {
    // Still queued: the broker answers an empty code with an error the user sees.
    VX_ASSERT(!tradeCode.empty());
}

void ReqQueryMaxOrderVolumeRequest::onRspData(void* record, CThostFtdcRspInfoField* info, bool isLast) {
    (void)isLast;
    // Runs for each answer record, not only the last; the final false tells the callback that this
    // is no time-out.
    if (m_callback) m_callback(static_cast<CTP_677::CThostFtdcQryMaxOrderVolumeField*>(record), info, false);
}

void ReqQueryMaxOrderVolumeRequest::onTimeout() {
    // A time-out has neither record nor error info, so the callback must check the flag before
    // using either pointer.
    if (m_callback) m_callback(nullptr, nullptr, true);
}

// Looks the trade code up at sending time, so it reflects what the key resolves to then and not
// when the request was queued.
void ReqQryInstrumentMarginRateRequest::complete(Record& rec) {
    // A quote key is read through its trade key; empty when there is none.
    const TradeCodeKey* trade = m_key ? m_key.getTradeCodeKey().asTradeCodeKey() : nullptr;
    const char* code = trade ? trade->getTradeCode() : nullptr;
    trade_request::copyText(rec.InstrumentID, code, 80);
    rec.HedgeFlag = m_hedge;
}

ReqQryOptionInstrTradeCostRequest::ReqQryOptionInstrTradeCostRequest(const std::string& tradeCode, char hedgeFlag)
    : TradeRequestTN(tradeCostRecord(tradeCode, hedgeFlag)) {
    // An empty code is recorded here, but the request is still built and queued.
    VX_ASSERT(!tradeCode.empty());
}

ReqQrySettlementInfoRequest::ReqQrySettlementInfoRequest(const char* tradingDay, Callback callback)
    : m_callback(std::move(callback)) {
    // Takes its own copy, as the request may be sent after the caller's text is gone; 8 characters
    // leave room for the terminator.
    trade_request::copyText(m_tradingDay, tradingDay, 8);
}

void ReqQrySettlementInfoRequest::onRspData(void* record, CThostFtdcRspInfoField* info, bool isLast) {
    // The base call comes first so that the last piece is already part of m_text when the callback
    // gets it.
    TradeTextRequest::onRspData(record, info, isLast);
    if (isLast && m_callback) m_callback(static_cast<CTP_677::CThostFtdcSettlementInfoField*>(record), m_text, false);
}

MaxOrderVolumeInfo makeMaxOrderVolumeInfo(const CTP_677::CThostFtdcQryMaxOrderVolumeField& rec) {
    MaxOrderVolumeInfo info;
    info.rec = rec;
    // The field may be filled to its end without a terminator, so the length is bounded by its
    // size.
    std::string_view code(rec.InstrumentID, strnlen(rec.InstrumentID, sizeof rec.InstrumentID));
    info.key = CodeInfos::getInstance().getTradeCodeKey(code);
    return info;
}

// The whole code must match: "m2405-C-3000" and "cu2405C70000" give 236, while "rb2405" has no C
// or P after its digits and gives 234. The pattern is static, so it is compiled once.
int commissionRateKind(std::string_view tradeCode) {
    static const std::regex option("([a-zA-Z]{1,3})([0-9]{3,4})-*[C,P]-*([0-9.])*");
    return std::regex_match(tradeCode.begin(), tradeCode.end(), option) ? 236 : 234;
}

// Passes `added` through unchanged, so callers can log and return in one expression.
bool TradeBase::logIfRefused(int kind, bool added) {
    if (!added) Logs::getInstance().addErrorText(kind, logSource(), kSendFailed);
    return added;
}

bool TradeBase::queryCommissionRate(const std::string& tradeCode) {
    // Still queued with an empty code: the broker's refusal reaches the user.
    VX_ASSERT(!tradeCode.empty());
    const int kind = commissionRateKind(tradeCode);
    // The kind picks the request class as well as the number a refusal is logged under, so the two
    // stay in step.
    if (kind == trade_requests::QryOptionInstrCommRate::kKind)
        return logIfRefused(kind, addRequest<trade_requests::QryOptionInstrCommRate>(tradeCode));
    return logIfRefused(kind, addRequest<trade_requests::QryInstrumentCommissionRate>(tradeCode));
}

bool TradeBase::queryMarginRate(const CodeKey& key, char hedgeFlag) {
    // Without a login nothing is queued and no refusal is logged.
    if (!isLogined()) return false;
    CodeInfoPtr info = key.getCodeInfo();
    // A key with no instrument info is not taken for an option and goes on to the margin-rate
    // query.
    if (info && (info->commodityType & CT_OPTION)) {
        // Options are margined by their trade cost.
        const TradeCodeKey* trade = key.getTradeCodeKey().asTradeCodeKey();
        // The option query needs the code now, as its record is filled in the constructor; the
        // margin-rate request below takes the key itself.
        std::string code = trade ? trade->getTradeCode() : "";
        return logIfRefused(ReqQryOptionInstrTradeCostRequest::kKind,
                      addRequest<ReqQryOptionInstrTradeCostRequest>(code, hedgeFlag));
    }
    return logIfRefused(ReqQryInstrumentMarginRateRequest::kKind,
                  addRequest<ReqQryInstrumentMarginRateRequest>(key, hedgeFlag));
}

bool TradeBase::queryMaxOrderVolume(const std::string& tradeCode, char direction, char offsetFlag, char hedgeFlag) {
    return logIfRefused(ReqQueryMaxOrderVolumeRequest::kKind,
                  addRequest<ReqQueryMaxOrderVolumeRequest>(tradeCode, direction, offsetFlag, hedgeFlag));
}
