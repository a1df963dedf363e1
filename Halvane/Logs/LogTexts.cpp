// The fixed texts of the order, return, error and stop-watcher log lines.
//
// Crossing: an order line that is not quiet posts the trade-log event (1037) to
// the message hub (Halvane/MsgCenter, above this library), as the log's other
// writers post theirs: the hub's declared cycle with the log (CMakeLists.txt).

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/TradeTexts.h"
#include "Include/VXLog.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/CodeInfos.h"

namespace {

// Display texts of the trade enumerations as order lines print them. A zero
// byte is the empty text; another unknown value is an "assert" and empty.
const wchar_t* known(const wchar_t* text) {
    if (text) return text;
    VX_ASSERT_FAIL();
    return L"";
}

const wchar_t* directionText(char c) { return known(trade_texts::direction(c)); }
const wchar_t* offsetText(char c) { return known(trade_texts::offset(c)); }
const wchar_t* hedgeText(char c) { return known(trade_texts::hedge(c)); }
const wchar_t* conditionText(uint8_t i) { return known(trade_texts::orderCondition(i)); }
const wchar_t* priceTypeText(uint8_t i) { return known(trade_texts::priceType(i)); }

const wchar_t* closeTypeText(uint8_t i) {
    switch (i) {
        case 0: return L"平今优先";
        case 1: return L"平昨优先";
        default: VX_ASSERT_FAIL(); return L"";
    }
}

// The texts of the broker's order return.
const wchar_t* rtnDirectionText(char c) {
    switch (c) {
        case '0': return L"买入";
        case '1': return L"卖出";
        default: VX_ASSERT_FAIL(); return L"未知";
    }
}

const wchar_t* rtnOffsetText(char c) {
    switch (c) {
        case '0': return L"开仓";
        case '1': return L"平仓";
        case '2': return L"强平";
        case '3': return L"平今";
        case '4': return L"平昨";
        case '5': return L"强减";
        case '6': return L"本地强平";
        default: VX_ASSERT_FAIL(); return L"未知";
    }
}

const wchar_t* rtnHedgeText(char c) {
    if (const wchar_t* text = c ? trade_texts::hedge(c) : nullptr) return text;
    VX_ASSERT_FAIL();
    return L"未知";
}

// A position's direction (CTP codes: '1' net, '2' long, '3' short).
const wchar_t* posDirectionText(char c) {
    switch (c) {
        case '1': return L"净";
        case '2': return L"多";
        case '3': return L"空";
        default: return L"";
    }
}

double round6(double v) { return std::round(v * 1e6) / 1e6; }

// An order's price: the number for a limit price, else the price type's text.
std::wstring priceText(const LogOrderParams& p, int decimals) {
    if (p.priceType != 3) return priceTypeText(p.priceType);
    if (!isValidNumber(p.price)) return INVALID_TEXT;
    // Every order's record prints its price: to_chars is many times cheaper
    // than the wide formatter and gives the same correctly rounded digits.
    char buf[48];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, round6(p.price), std::chars_format::fixed, std::max(decimals, 0));
    if (ec != std::errc()) return fmt::format(L"{:.{}f}", round6(p.price), std::max(decimals, 0));
    return std::wstring(buf, end);
}

std::wstring wide(const char* s) { return to_wide(s ? s : ""); }

std::wstring tradeCodeOf(const CodeKey& key) {
    const TradeCodeKey* trade = key.asTradeCodeKey();
    if (!trade) {
        CodeKey t = key.getTradeCodeKey();
        trade = t.asTradeCodeKey();
        return trade ? wide(trade->getTradeCode()) : std::wstring();
    }
    return wide(trade->getTradeCode());
}

// A real in general form with up to 16 significant digits, "--" when invalid.
std::wstring generalText(double v) {
    if (!isValidNumber(v)) return INVALID_TEXT;
    return fmt::format(L"{:.16g}", round6(v));
}

}  // namespace

void Logs::logError(int32_t type, std::wstring_view source, const LogBrokerError* info) {
    if (!info) {
        addErrorText(type, source, L"未知错误");
        return;
    }
    logError(type, source, L"[错误号{}]{}", info->errorId, wide(info->errorMsg.c_str()));
}

void Logs::logError(RequestId request, std::wstring_view source, const LogBrokerError* info) {
    if (!info) return;
    logError(kLogTradeOrder, source, L"[请求号{}]：[错误号{}]{}", request.value, info->errorId,
             wide(info->errorMsg.c_str()));
}

void Logs::logError(int32_t type, int32_t orderId, std::wstring_view source, const CodeKey& tradeKey,
                    const LogOrderParams& p, std::wstring_view failure) {
    if (source.empty() || tradeKey.empty()) {
        VXLOG_WARN("Logs::logError: ");
        return;
    }
    const int decimals = tradeKey.getPrecisionOr(2);
    logError(type, source, L"下单失败：{}：[{}]：{} {}{}{}手 {} {} {}", std::wstring(failure), orderId,
             tradeCodeOf(tradeKey), directionText(p.direction), offsetText(p.offset), p.volume,
             priceText(p, decimals), hedgeText(p.hedge), conditionText(p.orderCondition));
}

void Logs::logOrder(int32_t type, int32_t rootId, int32_t orderId, std::wstring_view source,
                    const CodeKey& tradeKey, const LogOrderParams& p) {
    if (source.empty() || tradeKey.empty()) {
        VXLOG_WARN("Logs::logOrder: ");
        return;
    }
    const int decimals = tradeKey.getPrecisionOr(2);
    addLog(type, source, L"[{}:{}]：下单 {} {}{}{}手 {} {} {}", rootId, orderId, tradeCodeOf(tradeKey),
           directionText(p.direction), offsetText(p.offset), p.volume, priceText(p, decimals),
           hedgeText(p.hedge), conditionText(p.orderCondition));
}

void Logs::logSmartOrder(int32_t rootId, std::wstring_view source, const LogOrderParams& p,
                         int32_t type) {
    const int decimals = p.instrument.getPrecisionOr(2);
    // Only a key that names one instrument has a trade code to print.
    std::wstring code;
    if (p.instrument && p.instrument.getCodeInfo()) code = tradeCodeOf(p.instrument);
    std::wstring text = fmt::format(L"[{}]：{} {}{}{}手 {} 超价{} {} {}", rootId, code,
                                    directionText(p.direction), offsetText(p.offset), p.volume,
                                    priceText(p, decimals), p.overPriceTicks, hedgeText(p.hedge),
                                    conditionText(p.orderCondition));
    if (p.offset > '0') {
        text += L' ';
        text += closeTypeText(p.closeType);
    }
    if (!p.ruleDescriptions.empty()) {
        text += L' ';
        for (size_t i = 0; i < p.ruleDescriptions.size(); ++i) {
            if (i) text += L"; ";
            text += p.ruleDescriptions[i];
        }
    }
    addLogText(type, source, text);
}

void Logs::logArbOrder(int32_t rootId, const LogOrderParams& p, double spreadRange) {
    std::wstring name;
    int decimals = 2;
    if (const TradeCodeKey* key = p.instrument.asTradeCodeKey()) {
        if (auto arb = CodeInfos::getInstance().getArbCodeInfo(key->getTradeCode())) {
            name = arb->getName();
            decimals = arb->priceDecimals;
        }
    }
    // {} gives the shortest form that reads back as the same number.
    addLog(kLogUserSpreadOrder, {}, L"[{}]：{} {}{}{}手 {} 价差范围{}", rootId, name, directionText(p.direction),
           offsetText(p.offset), p.volume, priceText(p, decimals), spreadRange);
}

void Logs::logRtnOrder(int32_t rootId, int32_t orderId, std::wstring_view source,
                       const LogRtnOrder& r, bool quiet) {
    wchar_t price[32];
    if (r.priceType == '1') {
        mformat(price, L"市价");
    } else {
        auto info = CodeInfos::getInstance().getCodeInfoByTradeCode(r.instrumentId);
        const int decimals = info ? info->priceDecimals : 2;
        mformat(price, L"{:.{}f}元", r.limitPrice, decimals);
    }
    const bool isError = r.submitStatus == '4' || r.submitStatus == '5' || r.submitStatus == '6';
    wchar_t buf[kTextChars];
    mformat(buf, L"[{}:{}]：{} {} {} {} 委{}手 成{}手 {} {} 委托号{}", rootId, orderId,
            wide(r.instrumentId.c_str()), rtnDirectionText(r.direction), rtnOffsetText(r.offsetFlag),
            rtnHedgeText(r.hedgeFlag), r.volumeTotalOriginal, r.volumeTraded, std::wstring(price),
            wide(r.statusMsg.c_str()), r.brokerOrderSeq);
    file(isError, kLogRtnOrder, source, buf, !quiet);
    if (!quiet) CompanyMsgCenter::getInstance()._post(kMsgTradeLogRecord);
}

void Logs::addLog(std::wstring_view source, const LogSPLWatcher* watcher, const LogSPLEntry* entry) {
    if (!watcher || !entry) {
        VX_ASSERT_FAIL();
        return;
    }
    const std::wstring code = watcher->instrument ? tradeCodeOf(watcher->instrument) : std::wstring();
    addLog(kLogUserStartPageDelete, source, L"删除止损止盈：{} {} {} 数量:{} {} / {} / {}", code,
           posDirectionText(watcher->posDirection), hedgeText(watcher->hedge), entry->volume,
           generalText(entry->stopLossPrice), entry->trailing, generalText(entry->takeProfitPrice));
}
