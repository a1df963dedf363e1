// The broker's answers to an account's money, rate, market-data, trading
// parameter and status queries, the bank-transfer returns, and the rate
// readers that never block. Every answer first goes to the in-flight request
// so that the queue moves on. All callbacks run on the library's thread.

#include <string.h>

#include <chrono>
#include <cmath>
#include <regex>
#include <string>

#include "Halvane/Logs/Logs.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Account/AccountTexts.h"
#include "Trade/VXTrade/TradeCodes/CTPCodesSocket.h"
#include "Trade/VXTrade/TradeCodes/CTPTradeStatuses.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "Trade/VXTrade/TradeQueryRequests.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteData.h"
#include "VXQuotation/VXQuotation.h"

namespace {

// A null info and an error id of 0 both count as success. After a true result info may be
// dereferenced; after a false one it may still be null.
bool hasError(const CThostFtdcRspInfoField* info) { return info && info->ErrorID != 0; }

// Reads at most N characters, so a field filled to its last byte, with no terminating zero,
// doesn't run into the next one.
template <size_t N>
std::string textOf(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// A broker rate must be a finite, non-negative number; anything else reads as
// absent, with a record, so that no margin or commission is computed from it.
void checkRate(double& rate) {
    // NaN, infinities and negative values fail here. Zero passes: it is a real rate, not a missing
    // one.
    if (std::isfinite(rate) && rate >= 0) return;
    VX_ASSERT_FAIL();
    rate = INVALID_VALUE;
}

// Writes into the record it is given, so callers pass their own copy. The ratios are judged one by
// one: a bad one becomes INVALID_VALUE and the others keep their values.
template <class Rec>
void checkMarginRates(Rec& rec) {
    for (double* r : {&rec.LongMarginRatioByMoney, &rec.LongMarginRatioByVolume, &rec.ShortMarginRatioByMoney,
                      &rec.ShortMarginRatioByVolume})
        checkRate(*r);
}

// A template because the futures and the option commission records are separate types that share
// these six field names.
template <class Rec>
void checkCommissionRates(Rec& rec) {
    for (double* r : {&rec.OpenRatioByMoney, &rec.OpenRatioByVolume, &rec.CloseRatioByMoney, &rec.CloseRatioByVolume,
                      &rec.CloseTodayRatioByMoney, &rec.CloseTodayRatioByVolume})
        checkRate(*r);
}

// Letters, three or four digits, then a C or P with or without dashes: IO2401-C-4000 and
// cu2405C70000 fit, while plain cu2405 has no C or P after its digits and doesn't. Being static,
// the expression is built once, on first use.
const std::regex& optionCodePattern() {
    static const std::regex re("([a-zA-Z]{1,3})([0-9]{3,4})-*[C,P]-*([0-9.])*");
    return re;
}

}  // namespace

// The account's own listeners are told first, then the group's if the account is in one. The
// payload is copied for the first call and moved only into the last. It may be null, as the option
// answers post it.
void AccountBase::postRateEvent(uint32_t eventId, std::shared_ptr<const void> payload) {
    postEvent(eventId, payload);
    if (auto group = getGroup()) group->postEvent(eventId, std::move(payload));
}

// ---- money ----

void AccountBase::queryMoney() {
    if (!addQueryOnce<trade_requests::QryTradingAccount>())
        Logs::getInstance().addErrorText(trade_requests::QryTradingAccount::kKind, logSource(), kSendFailed);
}

// The result tells whether the recalculation changed anything; the account answer below uses it to
// decide whether to post kMsgMoneyChanged.
bool AccountBase::recalcMoney() {
    return moneyInfo().recalc(calcMoneySums());
}

void AccountBase::OnRspQryTradingAccount(CTP_677::CThostFtdcTradingAccountField* p, CThostFtdcRspInfoField* info,
                                         int requestId, bool isLast) {
    TradeBase::OnRspQryTradingAccount(p, info, requestId, isLast);
    if (!isLast) VX_ASSERT_FAIL();
    if (!p) {
        VX_ASSERT_FAIL();
        return;
    }
    if (textOf(p->CurrencyID) != "CNY") VX_ASSERT_FAIL();  // used all the same
    // Both steps must run, so their results go into variables and are tested together later; an ||
    // of the two calls would skip update whenever recalcMoney returned true. The sums are taken
    // anew for the second step.
    const bool recalculated = recalcMoney();
    const bool updated = moneyInfo().update(*p, calcMoneySums());
    // The group hears every answer, changed or not: it sums only when each
    // member it asked has answered, and an unchanged member must not hold
    // back the others' changes.
    if (auto group = getGroup()) group->calcMoneyUnsafe(getID());
    if (!recalculated && !updated) return;
    postEvent(kMsgMoneyChanged);
}

// The transfer record is not booked here. It only triggers a money query, and the balance changes
// when that query is answered.
void AccountBase::OnRtnFromBankToFutureByFuture(CTP_677::CThostFtdcRspTransferField* p) {
    TradeBase::OnRtnFromBankToFutureByFuture(p);
    queryMoney();
}

void AccountBase::OnRtnFromFutureToBankByFuture(CTP_677::CThostFtdcRspTransferField* p) {
    TradeBase::OnRtnFromFutureToBankByFuture(p);
    queryMoney();
}

// ---- rate caches ----

void AccountBase::addMarginRate(const MarginRatePtr& rate) {
    // A refusal is only recorded; the caller isn't told and still posts its rate event.
    if (m_rates.addMarginRate(rate) == AccRateCaches::Added::kRefused) VX_ASSERT_FAIL();
}

void AccountBase::addCommissionRate(const CommissionRatePtr& rate) {
    if (m_rates.addCommissionRate(rate) == AccRateCaches::Added::kRefused) VX_ASSERT_FAIL();
}

// Returns true only when the request was queued. The rate readers mark a query as pending on that
// result alone, so a failed attempt leaves the next read free to try again.
bool AccountBase::queueQuery(const TradeRequestPtr& request) {
    {
        // One lock covers both the API test and the insertion, so the API can't go away between
        // them. It is released before the log is written.
        std::lock_guard lock(apiLock());
        if (getApiUnsafe()) {
            addRequestUnsafe(request);
            return true;
        }
    }
    Logs::getInstance().addErrorText(request->kind(), logSource(), kSendFailed);
    return false;
}

// Returns the cached rate or null at once. Null means "not known yet": the answer handler files
// the rate and posts kMsgMarginRate, after which a new call finds it.
MarginRatePtr AccountBase::getMarginRate(const CodeKey& key, char hedgeFlag) {
    if (MarginRatePtr rate = m_rates.findMarginRate(key, hedgeFlag)) return rate;
    // While a query for the same key and hedge flag is pending, further reads send nothing, so a
    // window that reads on each repaint costs one request.
    if (!isLogined() || m_rates.isMarginQueryPending(key, hedgeFlag)) return nullptr;
    TradeRequestPtr request;
    CodeInfoPtr info = key.getCodeInfo();
    // commodityType is a set of bits, hence the mask. A code without catalogue info takes the
    // futures branch.
    if (info && (info->commodityType & CT_OPTION)) {
        // Options are margined by their trade cost.
        const TradeCodeKey* trade = key.getTradeCodeKey().asTradeCodeKey();
        request = std::make_shared<ReqQryOptionInstrTradeCostRequest>(trade ? trade->getTradeCode() : "", hedgeFlag);
    } else {
        request = std::make_shared<ReqQryInstrumentMarginRateRequest>(key, hedgeFlag);
    }
    if (queueQuery(request)) m_rates.setMarginQuery(key, hedgeFlag, request);
    return nullptr;
}

// Works like getMarginRate, but without a login test: when there is no API, queueQuery logs the
// failure and nothing is marked as pending.
CommissionRatePtr AccountBase::queryCommissionRate(const CodeKey& key) {
    if (CommissionRatePtr rate = m_rates.findCommissionRate(key)) return rate;
    // A null key is caught here and ends as an empty code, which is refused below before any query
    // is made.
    const TradeCodeKey* trade = key ? key.getTradeCodeKey().asTradeCodeKey() : nullptr;
    const std::string code = trade ? trade->getTradeCode() : std::string();
    if (code.empty()) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    if (m_rates.isCommissionQueryPending(key)) return nullptr;
    TradeRequestPtr request;
    // Here the shape of the code picks the query, not the catalogue's commodity type as in
    // getMarginRate.
    if (CodeKey::matchRegex(code, &optionCodePattern()))
        request = std::make_shared<trade_requests::QryOptionInstrCommRate>(code);
    else
        request = std::make_shared<trade_requests::QryInstrumentCommissionRate>(code);
    if (queueQuery(request)) m_rates.setCommissionQuery(key, request);
    return nullptr;
}

void AccountBase::OnRspQryInstrumentMarginRate(CTP_677::CThostFtdcInstrumentMarginRateField* p,
                                               CThostFtdcRspInfoField* info, int requestId, bool isLast) {
    // Read before the answer closes the request.
    TradeRequestPtr current = getCurrentRequest(requestId);
    TradeBase::OnRspQryInstrumentMarginRate(p, info, requestId, isLast);
    MarginRatePtr rate;
    // An answer without a record may still carry an error record of id 0.
    if (p || hasError(info)) {
        // A real error files nothing and posts nothing, so it isn't mistaken for "no rate" and
        // kept as an empty entry.
        if (hasError(info)) return;
        if (!p) {
            VX_ASSERT_FAIL();
            return;
        }
        // The check overwrites bad ratios, so it works on a copy and leaves the caller's record as
        // it came.
        CTP_677::CThostFtdcInstrumentMarginRateField rec = *p;
        checkMarginRates(rec);
        if (rec.IsRelative != 0) VX_ASSERT_FAIL();  // kept all the same
        rate = std::make_shared<CommonMarginRateInfo>(rec);
    } else {
        // No rate for the instrument: an entry without ratios, so the day's
        // readers do not ask again.
        auto request = std::dynamic_pointer_cast<ReqQryInstrumentMarginRateRequest>(current);
        // An empty answer names no instrument; the key and hedge flag can come only from the
        // request. The cast gives null both when no request was found and when it is of another
        // kind.
        if (!request) {
            VX_ASSERT_FAIL();
            return;
        }
        rate = std::make_shared<MarginRateInfo>(request->key(), request->hedgeFlag());
    }
    // Filed before the event goes out, so a listener that reads the rate back on kMsgMarginRate
    // finds it in the cache.
    addMarginRate(rate);
    postRateEvent(kMsgMarginRate, rate);
}

void AccountBase::OnRspQryOptionInstrTradeCost(CTP_677::CThostFtdcOptionInstrTradeCostField* p,
                                               CThostFtdcRspInfoField* info, int requestId, bool isLast) {
    TradeBase::OnRspQryOptionInstrTradeCost(p, info, requestId, isLast);
    if (hasError(info)) return;
    MarginRatePtr rate;
    // Without a record nothing is cached, yet the event is still posted with a null payload.
    // Listeners to kMsgMarginRate must cope with that.
    if (p) {
        CTP_677::CThostFtdcOptionInstrTradeCostField rec = *p;
        checkRate(rec.FixedMargin);
        rate = std::make_shared<OptMarginRateInfo>(rec);
        addMarginRate(rate);
    }
    postRateEvent(kMsgMarginRate, rate);
}

void AccountBase::OnRspQryInstrumentCommissionRate(CTP_677::CThostFtdcInstrumentCommissionRateField* p,
                                                   CThostFtdcRspInfoField* info, int requestId, bool isLast) {
    // Taken before TradeBase handles the answer, because the branch for an empty answer needs the
    // request's trade code.
    TradeRequestPtr current = getCurrentRequest(requestId);
    TradeBase::OnRspQryInstrumentCommissionRate(p, info, requestId, isLast);
    CommissionRatePtr rate;
    if (p) {
        if (hasError(info)) return;
        CTP_677::CThostFtdcInstrumentCommissionRateField rec = *p;
        checkCommissionRates(rec);
        rate = std::make_shared<CommissionRateInfo>(rec);
    } else if (!hasError(info)) {
        auto request = std::dynamic_pointer_cast<trade_requests::QryInstrumentCommissionRate>(current);
        if (!request) {
            VX_ASSERT_FAIL();
            return;
        }
        // The six INVALID_VALUE arguments stand for the six ratios: the entry says "asked, no
        // rate", and later reads find it instead of sending the query again.
        rate = std::make_shared<CommissionRateInfo>(CodeInfos::getInstance().getTradeCodeKey(request->tradeCode()),
                                                    INVALID_VALUE, INVALID_VALUE, INVALID_VALUE, INVALID_VALUE,
                                                    INVALID_VALUE, INVALID_VALUE);
    } else {
        return;
    }
    if (!rate->codeKey) {
        // A code the catalogue does not know: nothing to file it under.
        VX_ASSERT_FAIL();
        return;
    }
    addCommissionRate(rate);
    postRateEvent(kMsgCommissionRate, rate);
}

void AccountBase::OnRspQryOptionInstrCommRate(CTP_677::CThostFtdcOptionInstrCommRateField* p,
                                              CThostFtdcRspInfoField* info, int requestId, bool isLast) {
    TradeBase::OnRspQryOptionInstrCommRate(p, info, requestId, isLast);
    if (hasError(info)) return;
    CommissionRatePtr rate;
    if (p) {
        CTP_677::CThostFtdcOptionInstrCommRateField rec = *p;
        checkCommissionRates(rec);
        rate = std::make_shared<CommissionRateInfo>(rec);
        // A rate without a code key is left out of the cache, but the event below still carries
        // it. The futures handler above returns without an event in that case.
        if (rate->codeKey) addCommissionRate(rate);
        else VX_ASSERT_FAIL();
    }
    postRateEvent(kMsgCommissionRate, rate);
}

// ---- instrument list, quotes, statuses, trading parameters ----

void AccountBase::OnRspQryExchange(CTP_677::CThostFtdcExchangeField* p, CThostFtdcRspInfoField* info, int requestId,
                                   bool isLast) {
    // In these three list answers the receiver takes the row before TradeBase handles it. It is
    // given null records and errors as well, along with the account that asked.
    TradeCodesReceiver::getInstance().OnRspQryExchange(this, p, info, requestId, isLast);
    TradeBase::OnRspQryExchange(p, info, requestId, isLast);
}

void AccountBase::OnRspQryProduct(CTP_677::CThostFtdcProductField* p, CThostFtdcRspInfoField* info, int requestId,
                                  bool isLast) {
    TradeCodesReceiver::getInstance().OnRspQryProduct(this, p, info, requestId, isLast);
    TradeBase::OnRspQryProduct(p, info, requestId, isLast);
}

void AccountBase::OnRspQryInstrument(CTP_677::CThostFtdcInstrumentField* p, CThostFtdcRspInfoField* info,
                                     int requestId, bool isLast) {
    TradeCodesReceiver::getInstance().OnRspQryInstrument(this, p, info, requestId, isLast);
    TradeBase::OnRspQryInstrument(p, info, requestId, isLast);
}

void AccountBase::OnRspQryDepthMarketData(CTP_677::CThostFtdcDepthMarketDataField* p, CThostFtdcRspInfoField* info,
                                          int requestId, bool isLast) {
    TradeBase::OnRspQryDepthMarketData(p, info, requestId, isLast);
    if (!p) return;
    if (hasError(info)) {
        VXLOG_WARN("{}: {}", info->ErrorID, to_utf8String(account_texts::errorText(*info)));
        return;
    }
    if (!isLast) VX_ASSERT_FAIL();  // used all the same
    auto quote = std::make_shared<QuoteData>(QS_CTP_TRADER, *p);
    // A taken snapshot also moves the spreads built on it and the day trend,
    // and tells the windows (kMsgQuotesUpdated) on the same road.
    VXQuotation::getInstance().publishSnapshot(false, quote);
}

void AccountBase::OnRtnInstrumentStatus(CTP_677::CThostFtdcInstrumentStatusField* p) {
    // Comes before the null test, so even an empty report counts as a sign of life from the
    // connection.
    noteActivity();
    // Milliseconds of the steady clock cut to 32 bits, which wrap about every 49.7 days. Ages must
    // be taken by unsigned subtraction: from 4294967290 to 10 gives 16.
    m_lastStatusTick.store(static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count()));
    if (!p) {
        VX_ASSERT_FAIL();
        return;
    }
    // The reason limits only the logging; the report is passed on below whatever it is.
    if (p->EnterReason != '1') {
        VXLOG_INFO("Status {}, {}, {}, {}, {}, {}, {}", textOf(p->ExchangeID), textOf(p->ExchangeInstID),
                   textOf(p->SettlementGroupID), textOf(p->InstrumentID),
                   to_utf8String(account_texts::statusName(p->InstrumentStatus)), textOf(p->EnterTime),
                   to_utf8String(account_texts::reasonName(p->EnterReason)));
    }
    const TradeStatusReport report = toStatusReport(*p);
    tradeStatuses().onStatus(report);
    // Before its statuses are loaded the account is no source the global table
    // may follow: the loaded table is copied there whole.
    if (m_statusesLoaded.load()) CTPTradeStatusesGlobal::getInstance().onStatus(this, report);
}

void AccountBase::OnRspQryBrokerTradingParams(CTP_677::CThostFtdcBrokerTradingParamsField* p,
                                              CThostFtdcRspInfoField* info, int requestId, bool isLast) {
    // The arrival of this answer marks the statuses as loaded, even if it brings an error or no
    // record. The flag is set before the global table is told, so status reports that follow are
    // forwarded to it.
    m_statusesLoaded.store(true);
    CTPTradeStatusesGlobal::getInstance().onAccStatusInitialized(getSelf());
    TradeBase::OnRspQryBrokerTradingParams(p, info, requestId, isLast);
    if (!isLast) VX_ASSERT_FAIL();
    // A new immutable copy replaces the old one as a whole, so a reader never sees half-written
    // parameters. An answer without a record keeps the previous copy.
    if (p) m_tradingParams.store(std::make_shared<const CTP_677::CThostFtdcBrokerTradingParamsField>(*p));
}
