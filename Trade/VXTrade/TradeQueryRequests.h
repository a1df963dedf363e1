#pragma once
// Queries about one instrument (largest order volume, margin rate, commission
// rate, option trade cost) and queries that fetch texts (the broker's notice,
// the trading notice, the settlement statement). The instrument queries' answers
// are used by the account; the text queries join the pieces of all their answer
// records and hand the whole text on once, after the last.

#include <functional>
#include <string>
#include <string_view>

#include "Trade/VXTrade/TradeAccountRequests.h"
#include "VXQuotation/CodeKey.h"

class TradeBase;

// Kind 232. The answer goes to the account (its max-volume publisher); callers
// that want it themselves give a callback.
class ReqQueryMaxOrderVolumeRequest
    : public TradeRequestTN<232, &trade_request::Api::ReqQryMaxOrderVolume> {
public:
    using Callback = trade_request::ResultCallback<CTP_677::CThostFtdcQryMaxOrderVolumeField>;

    ReqQueryMaxOrderVolumeRequest(const std::string& tradeCode, char direction, char offsetFlag, char hedgeFlag,
                                  Callback callback = {});

    void onRspData(void* record, CThostFtdcRspInfoField* info, bool isLast) override;
    void onTimeout() override;

private:
    Callback m_callback;
};

// Kind 233: the key's trade code is read when the request is sent.
class ReqQryInstrumentMarginRateRequest
    : public TradeRequestT0<233, &trade_request::Api::ReqQryInstrumentMarginRate> {
public:
    ReqQryInstrumentMarginRateRequest(CodeKey key, char hedgeFlag) : m_key(std::move(key)), m_hedge(hedgeFlag) {}

    const CodeKey& key() const { return m_key; }
    char hedgeFlag() const { return m_hedge; }

protected:
    void complete(Record& rec) override;

private:
    CodeKey m_key;
    char m_hedge;
};

// Kind 235; the input and underlying prices stay 0 (the broker's own).
class ReqQryOptionInstrTradeCostRequest
    : public TradeRequestTN<235, &trade_request::Api::ReqQryOptionInstrTradeCost> {
public:
    ReqQryOptionInstrTradeCostRequest(const std::string& tradeCode, char hedgeFlag);
};

// A text query: each answer record's text is appended (system code page, the
// pieces joined with nothing between them, a piece may fill its field without
// a terminator). A resend after a time-out appends to the same text.
template <int Kind, auto Fn, class Answer, auto Field, trade_request::Fill FillMode>
class TradeTextRequest : public TradeRequestT0<Kind, Fn, FillMode> {
public:
    void onRspData(void* record, CThostFtdcRspInfoField* info, bool isLast) override {
        (void)info;
        (void)isLast;
        if (record) {
            const auto& field = static_cast<const Answer*>(record)->*Field;
            m_text.append(field, strnlen(field, sizeof field));
        }
    }
    const std::string& text() const { return m_text; }

protected:
    std::string m_text;
};

// Kind 225: only the broker is named. The binding hands the text to
// `onTradingNotice` after the last answer.
using ReqQryNoticeRequest = TradeTextRequest<225, &trade_request::Api::ReqQryNotice, CTP_677::CThostFtdcNoticeField,
                                             &CTP_677::CThostFtdcNoticeField::Content, trade_request::Fill::Broker>;

// Kind 226: as 225, broker and investor named.
using ReqQryTradingNoticeRequest =
    TradeTextRequest<226, &trade_request::Api::ReqQryTradingNotice, CTP_677::CThostFtdcTradingNoticeField,
                     &CTP_677::CThostFtdcTradingNoticeField::FieldContent, trade_request::Fill::Common>;

// Kind 222: the statement of one trading day, handed over once after the last
// answer (also after an error answer, with what was collected).
class ReqQrySettlementInfoRequest
    : public TradeTextRequest<222, &trade_request::Api::ReqQrySettlementInfo, CTP_677::CThostFtdcSettlementInfoField,
                              &CTP_677::CThostFtdcSettlementInfoField::Content, trade_request::Fill::Common> {
public:
    // (answer record or null, statement collected so far, timed out)
    using Callback = std::function<void(CTP_677::CThostFtdcSettlementInfoField*, const std::string&, bool)>;

    // The trading day as yyyymmdd, sent as given (at most 8 characters).
    ReqQrySettlementInfoRequest(const char* tradingDay, Callback callback);

    void onRspData(void* record, CThostFtdcRspInfoField* info, bool isLast) override;
    void onTimeout() override {
        if (m_callback) m_callback(nullptr, m_text, true);
    }

protected:
    void complete(Record& rec) override { trade_request::copyText(rec.TradingDay, m_tradingDay, 8); }

private:
    char m_tradingDay[9] = {};
    Callback m_callback;
};

// One max-volume answer as the account publishes it: the instrument key (which
// may resolve to no instrument) and the whole answered record.
struct MaxOrderVolumeInfo {
    CodeKey key;
    CTP_677::CThostFtdcQryMaxOrderVolumeField rec{};
    // Who answered (kind and id): the account, or the group that combined its
    // members' answers. The hub hands every answer to every panel, and each
    // takes only its own selection's.
    int32_t fromType = 0;
    uint32_t fromId = 0;
};

// The info of an answer, its key interned from the answer's instrument code.
MaxOrderVolumeInfo makeMaxOrderVolumeInfo(const CTP_677::CThostFtdcQryMaxOrderVolumeField& rec);

// The commission-rate kind of a trade code: 236 for an option code (the whole
// code reads as product letters, 3 or 4 digits, C or P, strike), else 234.
int commissionRateKind(std::string_view tradeCode);

