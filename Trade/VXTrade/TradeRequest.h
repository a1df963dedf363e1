#pragma once
// One request of an account's trader request queue. The kind (201 to 242) is
// the request's priority in the queue (the lowest waiting kind goes next) and
// the log type its failures are recorded under. A request builds its CTP record
// only inside `send`, with the binding's API lock held, and is told of each
// answer and each time-out while it is the queue's current request.
//
// Request ids come from one process-wide counter shared with the direct
// commands; 0 is never handed out, because the library and the queue read a
// request id of 0 as "no request".

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string.h>

#include <string>
#include <type_traits>

#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeApi/TradeApi.h"

class TradeBase;

using CThostFtdcRspInfoField = CTP_Shared::CThostFtdcRspInfoField;

class TradeRequestBase {
public:
    TradeRequestBase() : m_requestId(nextRequestId()) {}
    virtual ~TradeRequestBase() = default;
    TradeRequestBase(const TradeRequestBase&) = delete;
    TradeRequestBase& operator=(const TradeRequestBase&) = delete;

    virtual int kind() const = 0;
    // Builds the record and calls the library: 0 sent, -2/-3 refused by its flow
    // control, anything else failed; -1 without a library instance.
    virtual int send(TradeBase& base) = 0;
    // One answer of this request (record and error may each be null).
    virtual void onRspData(void* record, CThostFtdcRspInfoField* info, bool isLast) {
        (void)record;
        (void)info;
        (void)isLast;
    }
    // The queue's time-out fired for this request.
    virtual void onTimeout() {}

    int32_t requestId() const { return m_requestId; }
    // A request sent again under a new id (the account does so for position
    // queries, whose late answers would otherwise mix with the new ones).
    void renewRequestId() { m_requestId = nextRequestId(); }

    // The next id of the process-wide counter, never 0.
    static int32_t nextRequestId();
    // Sets the counter (the local store's saved value, tests).
    static void setRequestIdCounter(int32_t value);
    static int32_t requestIdCounter();

private:
    int32_t m_requestId;
};

using TradeRequestPtr = std::shared_ptr<TradeRequestBase>;

// Fixes the kind.
template <int Kind>
class TradeRequestT : public TradeRequestBase {
public:
    static constexpr int kKind = Kind;
    int kind() const override { return Kind; }
};

namespace trade_request {

// Copies at most N - 1 characters of text; the rest of the field is zero.
template <size_t N>
void copyText(char (&field)[N], const char* text, size_t limit = N - 1) {
    std::memset(field, 0, N);
    if (!text) return;
    std::memcpy(field, text, strnlen(text, std::min(limit, N - 1)));
}

// What a request record carries besides what its class adds.
enum class Fill {
    None,    // the whole record stays empty (exchange, instrument and product lists)
    Broker,  // only the broker id
    Common,  // broker id, and the user id as investor, account and user id
};

// The record type of a request function `int (Api::*)(Rec*, int)`.
template <class F>
struct RequestFn;
template <class Api, class Rec>
struct RequestFn<int (Api::*)(Rec*, int)> {
    using Record = Rec;
};

// The broker id of the binding's trade-server record ("" without one) and the
// user id; read by `send` under the API lock.
const std::string& brokerIdOf(const TradeBase& base, std::string& storage);
const char* userIdOf(const TradeBase& base);
TraderApi* apiOf(TradeBase& base);

// The common rule: broker id at most 10 characters, investor and account id at
// most 12, user id at most 15.
template <class Rec>
void fillRecordWith(Rec& rec, const char* broker, const char* user, Fill fill) {
    std::memset(&rec, 0, sizeof rec);
    if (fill == Fill::None) return;
    if constexpr (requires { rec.BrokerID; }) copyText(rec.BrokerID, broker, 10);
    if (fill == Fill::Broker) return;
    if constexpr (requires { rec.InvestorID; }) copyText(rec.InvestorID, user, 12);
    if constexpr (requires { rec.AccountID; }) copyText(rec.AccountID, user, 12);
    if constexpr (requires { rec.UserID; }) copyText(rec.UserID, user, 15);
}

// The same with the binding's broker and user ids.
template <class Rec>
void fillRecord(Rec& rec, const TradeBase& base, Fill fill) {
    std::string broker;
    if (fill != Fill::None) brokerIdOf(base, broker);
    fillRecordWith(rec, broker.c_str(), userIdOf(base), fill);
}

}  // namespace trade_request

// The request whose record is built entirely inside `send` from the binding.
// `Fn` is the library's request function; a class that reacts to answers and
// time-outs itself derives from it.
template <int Kind, auto Fn, trade_request::Fill FillMode = trade_request::Fill::Common>
class TradeRequestT0 : public TradeRequestT<Kind> {
public:
    using Record = typename trade_request::RequestFn<decltype(Fn)>::Record;

    int send(TradeBase& base) override {
        TraderApi* api = trade_request::apiOf(base);
        if (!api) return -1;
        Record rec;
        trade_request::fillRecord(rec, base, FillMode);
        complete(rec);
        const int result = (api->*Fn)(&rec, this->requestId());
        // Password and transfer records carry plain passwords.
        explicit_bzero(&rec, sizeof rec);
        return result;
    }

protected:
    // What a derived request adds to the record.
    virtual void complete(Record& rec) { (void)rec; }
};

// The request that stores its whole record, filled by its creator; `send`
// completes only the broker and investor fields.
template <int Kind, auto Fn>
class TradeRequestTN : public TradeRequestT<Kind> {
public:
    using Record = typename trade_request::RequestFn<decltype(Fn)>::Record;

    explicit TradeRequestTN(const Record& rec) : m_record(rec) {}

    int send(TradeBase& base) override {
        TraderApi* api = trade_request::apiOf(base);
        if (!api) return -1;
        Record rec = m_record;
        std::string broker;
        if constexpr (requires { rec.BrokerID; })
            trade_request::copyText(rec.BrokerID, trade_request::brokerIdOf(base, broker).c_str(), 10);
        if constexpr (requires { rec.InvestorID; })
            trade_request::copyText(rec.InvestorID, trade_request::userIdOf(base), 12);
        return (api->*Fn)(&rec, this->requestId());
    }

    const Record& record() const { return m_record; }

private:
    Record m_record;
};

// The request for one instrument: its trade code goes into `InstrumentID`.
template <int Kind, auto Fn>
class TradeRequestTradeCode : public TradeRequestT0<Kind, Fn> {
public:
    using Record = typename TradeRequestT0<Kind, Fn>::Record;

    explicit TradeRequestTradeCode(std::string tradeCode) : m_tradeCode(std::move(tradeCode)) {
        // Still queued: the broker answers an empty code with an error the user sees.
        VX_ASSERT(!m_tradeCode.empty());
    }

    const std::string& tradeCode() const { return m_tradeCode; }

protected:
    void complete(Record& rec) override { trade_request::copyText(rec.InstrumentID, m_tradeCode.c_str(), 80); }

private:
    std::string m_tradeCode;
};

// The kinds without a class of their own: what each sends.
namespace trade_requests {

using Api = CTP_677::CThostFtdcTraderApi;
using trade_request::Fill;

using ConfirmSettlementInfo = TradeRequestT0<201, &Api::ReqSettlementInfoConfirm>;
using QryExchange = TradeRequestT0<210, &Api::ReqQryExchange, Fill::None>;
using QryInstrument = TradeRequestT0<211, &Api::ReqQryInstrument, Fill::None>;
using QryProduct = TradeRequestT0<212, &Api::ReqQryProduct, Fill::None>;
using QryBrokerTradingParams = TradeRequestT0<214, &Api::ReqQryBrokerTradingParams>;
using QryOrder = TradeRequestT0<215, &Api::ReqQryOrder>;
using QryTrade = TradeRequestT0<216, &Api::ReqQryTrade>;
using QryInvestorPositionDetail = TradeRequestT0<217, &Api::ReqQryInvestorPositionDetail>;
using QryInvestorPositionCombineDetail = TradeRequestT0<218, &Api::ReqQryInvestorPositionCombineDetail>;
using QryInvestor = TradeRequestT0<219, &Api::ReqQryInvestor>;
using QryInvestorPosition = TradeRequestT0<220, &Api::ReqQryInvestorPosition>;
using QrySettlementInfoConfirm = TradeRequestT0<221, &Api::ReqQrySettlementInfoConfirm>;
using QryInstrumentCommissionRate = TradeRequestTradeCode<234, &Api::ReqQryInstrumentCommissionRate>;
using QryOptionInstrCommRate = TradeRequestTradeCode<236, &Api::ReqQryOptionInstrCommRate>;
using QryTradingAccount = TradeRequestT0<237, &Api::ReqQryTradingAccount>;
using QryExecOrder = TradeRequestT0<239, &Api::ReqQryExecOrder>;
using QryOptionSelfClose = TradeRequestT0<240, &Api::ReqQryOptionSelfClose>;
using QryForQuote = TradeRequestT0<242, &Api::ReqQryForQuote>;

}  // namespace trade_requests
