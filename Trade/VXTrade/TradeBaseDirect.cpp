// The commands the binding sends straight to the trader library, past the
// request queue: option exercise and its cancellation, option self-close and
// its cancellation, and the request for quote. Each answers at once whether
// the library took it; the broker's answers come by the callbacks.

#include <string.h>

#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeBase.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "VXQuotation/CodeInfos.h"

namespace {

// Flags of the exercise record.
constexpr char kAbandon = '2';         // action type: give up the exercise
// The exercise record's flags are plain characters, and '0' is a real choice among them:
// kReservePosition and kAutoClose both send '0', but in different fields.
constexpr char kReservePosition = '0';  // keep the futures position an exercise yields
constexpr char kAutoClose = '0';        // close that position at once
constexpr char kNotToClose = '1';

// A null pointer and a zero-length text both count as empty, and the null test has to come first
// because the second test reads the text.
bool emptyCode(const char* tradeCode) { return !tradeCode || !tradeCode[0]; }

// A field of the library's records may be filled to its last byte without a terminator, so the
// length is bounded by the array size N. A 4-byte field holding "ab" gives two characters, a full
// one gives four.
template <size_t N>
std::string textOf(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

}  // namespace

// The shared start of each direct command. The caller holds m_apiLock from before this call until
// the library call has returned, so the api pointer handed back stays valid. Null means there is
// no api, and rec has then not been filled. Each command writes its own fields after this call, so
// the common fill cannot overwrite them.
template <class Rec>
TraderApi* TradeBase::prepareDirectUnsafe(Rec& rec) {
    if (!m_api) return nullptr;
    trade_request::fillRecord(rec, *this, trade_request::Fill::Common);
    return m_api.get();
}

// Returns null when the library took the request, otherwise one of the constant texts to show the
// user. Null says nothing about the broker's decision, which arrives later through
// OnRspExecOrderInsert.
const wchar_t* TradeBase::execOrder(const char* tradeCode, char hedgeFlag, int volume, char actionType,
                                    char offsetFlag, bool autoClose) {
    if (emptyCode(tradeCode)) return kEmptyCode;
    // The id is drawn before the login check, so a refused command uses one up as well; ids need
    // not be consecutive.
    const int32_t requestId = TradeRequestBase::nextRequestId();
    std::lock_guard lock(m_apiLock);
    CTP_677::CThostFtdcInputExecOrderField rec;
    TraderApi* api = prepareDirectUnsafe(rec);
    if (!api) return kNotLogined;
    trade_request::copyText(rec.InstrumentID, tradeCode, 80);
    rec.Volume = volume;
    rec.RequestID = requestId;
    rec.OffsetFlag = offsetFlag;
    rec.HedgeFlag = hedgeFlag;
    rec.ActionType = actionType;
    rec.PosiDirection = THOST_FTDC_PD_Long;  // the holder exercises
    rec.ReservePositionFlag = kReservePosition;
    rec.CloseFlag = autoClose ? kAutoClose : kNotToClose;
    // The lookup only adjusts the volume. With volume 5 and action '2' a code of ET_DCE or ET_GFEX
    // goes out with volume 0, while another action or exchange keeps the 5. A code missing from
    // the catalogue is recorded, and the request is still sent with the caller's volume.
    if (CodeInfoPtr info = CodeInfos::getInstance().getCodeInfoByTradeCode(tradeCode)) {
        // These exchanges take an abandon without a volume.
        const bool noVolume = info->exchangeType == ET_DCE || info->exchangeType == ET_GFEX;
        if (noVolume && actionType == kAbandon) rec.Volume = 0;
    } else {
        VX_ASSERT_FAIL();
    }
    return api->ReqExecOrderInsert(&rec, requestId) == 0 ? nullptr : kSendFailed;
}

// Cancels an exercise by the pair of exchange and system number; no instrument is set in the
// record.
const wchar_t* TradeBase::execOrderAction(const char* execOrderSysId, const char* exchangeId) {
    const int32_t requestId = TradeRequestBase::nextRequestId();
    std::lock_guard lock(m_apiLock);
    CTP_677::CThostFtdcInputExecOrderActionField rec;
    TraderApi* api = prepareDirectUnsafe(rec);
    if (!api) return kNotLogined;
    rec.RequestID = requestId;
    trade_request::copyText(rec.ExchangeID, exchangeId, 8);
    trade_request::copyText(rec.ExecOrderSysID, execOrderSysId, 20);
    rec.ActionFlag = THOST_FTDC_AF_Delete;
    return api->ReqExecOrderAction(&rec, requestId) == 0 ? nullptr : kSendFailed;
}

// The argument order differs from the overload above: here the exchange comes first. The temporary
// text lives until the inner call returns, which is long enough because that call copies it into
// its own record.
const wchar_t* TradeBase::execOrderAction(const char* exchangeId, const CTP_677::CThostFtdcExecOrderField& order) {
    return execOrderAction(textOf(order.ExecOrderSysID).c_str(), exchangeId);
}

// The exchange is looked up before an id is drawn and the lock taken, so an unknown code is
// refused early. Unlike execOrder, this command cannot go on without the catalogue, because the
// record carries the exchange id.
const wchar_t* TradeBase::selfCloseOrder(const char* tradeCode, char hedgeFlag, int volume, char selfCloseFlag) {
    if (emptyCode(tradeCode)) return kEmptyCode;
    ExchangeInfoPtr exchange = getExchangeInfoOfCode(tradeCode);
    if (!exchange) return kNoExchange;
    const int32_t requestId = TradeRequestBase::nextRequestId();
    std::lock_guard lock(m_apiLock);
    CTP_677::CThostFtdcInputOptionSelfCloseField rec;
    TraderApi* api = prepareDirectUnsafe(rec);
    if (!api) return kNotLogined;
    trade_request::copyText(rec.InstrumentID, tradeCode, 80);
    rec.Volume = volume;
    rec.RequestID = requestId;
    rec.HedgeFlag = hedgeFlag;
    rec.OptSelfCloseFlag = selfCloseFlag;
    trade_request::copyText(rec.ExchangeID, std::string(exchange->code()).c_str(), 8);
    return api->ReqOptionSelfCloseInsert(&rec, requestId) == 0 ? nullptr : kSendFailed;
}

// Same pattern as execOrderAction, but the number is the one given to the self-close; the two
// kinds of number go into different records and cannot be swapped.
const wchar_t* TradeBase::selfCloseOrderAction(const char* selfCloseSysId, const char* exchangeId) {
    const int32_t requestId = TradeRequestBase::nextRequestId();
    std::lock_guard lock(m_apiLock);
    CTP_677::CThostFtdcInputOptionSelfCloseActionField rec;
    TraderApi* api = prepareDirectUnsafe(rec);
    if (!api) return kNotLogined;
    rec.RequestID = requestId;
    trade_request::copyText(rec.ExchangeID, exchangeId, 8);
    trade_request::copyText(rec.OptionSelfCloseSysID, selfCloseSysId, 20);
    rec.ActionFlag = THOST_FTDC_AF_Delete;
    return api->ReqOptionSelfCloseAction(&rec, requestId) == 0 ? nullptr : kSendFailed;
}

// The request id travels only as an argument of the library call here and is not written into the
// record.
const wchar_t* TradeBase::forQuoteInsert(const char* tradeCode) {
    const int32_t requestId = TradeRequestBase::nextRequestId();
    std::lock_guard lock(m_apiLock);
    CTP_677::CThostFtdcInputForQuoteField rec;
    TraderApi* api = prepareDirectUnsafe(rec);
    if (!api) return kNotLogined;
    trade_request::copyText(rec.InstrumentID, tradeCode, 80);
    return api->ReqForQuoteInsert(&rec, requestId) == 0 ? nullptr : kSendFailed;
}
