// Grid cells and search matches of instrument records. Cells are rendered
// here as text: prices with their decimals, dates as yyyymmdd, invalid
// numbers as a dash.

#include <cmath>
#include <mutex>

#include "Include/VXBase.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/OptionData.h"
#include "VXQuotation/QuoteData/OptionInfo.h"

namespace {

// Colours in the toolkit's layout (0xAARRGGBB).
constexpr uint32_t kColourTrading = 0xFFFF0000;
constexpr uint32_t kColourNoTradeData = 0xFF808080;
constexpr const wchar_t* kNotYetText = L"...";
constexpr uint8_t kPlainDecimals = 16;

bool validNumber(double v) { return isValidNumber(v); }

void trimZeros(std::wstring& text) {
    if (text.find(L'.') == std::wstring::npos) return;
    while (!text.empty() && text.back() == L'0') text.pop_back();
    if (!text.empty() && text.back() == L'.') text.pop_back();
    if (text == L"-0") text = L"0";
}

// Up to six decimals, trailing zeros dropped.
std::wstring plainText(double v) {
    if (isNotYetValue(v)) return kNotYetText;
    if (!validNumber(v)) return INVALID_TEXT;
    std::wstring text = fmt::format(L"{:.6f}", v);
    trimZeros(text);
    return text;
}

// Exactly the given decimals.
std::wstring fixedText(double v, uint8_t decimals) {
    if (!validNumber(v)) return INVALID_TEXT;
    if (decimals >= kPlainDecimals) return plainText(v);
    const double rounded = std::round(v * 1e6) / 1e6;
    std::wstring text = fmt::format(L"{:.{}f}", rounded, decimals);
    if (text.find_first_not_of(L"-0.") == std::wstring::npos && text[0] == L'-') text.erase(0, 1);
    return text;
}

// A price: the given decimals, trailing zeros dropped.
std::wstring priceText(double v, uint8_t decimals) {
    if (isNotYetValue(v)) return kNotYetText;
    if (!validNumber(v)) return INVALID_TEXT;
    if (decimals >= kPlainDecimals) return plainText(v);
    std::wstring text = fmt::format(L"{:.{}f}", v, decimals);
    trimZeros(text);
    return text;
}

std::wstring dateText(int32_t yyyymmdd) { return yyyymmdd == 0 ? INVALID_TEXT : fmt::format(L"{}", yyyymmdd); }

// "{}" when both limits agree, else "{}({})" of (limit, market).
std::wstring volumePair(int32_t limit, int32_t market) {
    return limit == market ? fmt::format(L"{}", limit) : fmt::format(L"{}({})", limit, market);
}

std::wstring tradeCodeText(const CodeKey& key) {
    const TradeCodeKey* tk = key.asTradeCodeKey();
    return tk ? std::wstring(tk->getTradeCodeW()) : std::wstring();
}

std::wstring upperAscii(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    return text;
}

// 1 equal, 2 starts with, 3 contains, 0 none.
int matchKind(std::wstring_view candidate, std::wstring_view text) {
    if (candidate == text) return 1;
    if (candidate.starts_with(text)) return 2;
    return candidate.find(text) != std::wstring_view::npos ? 3 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Base columns, shared by every kind of record

std::wstring CodeInfoBase::getCellText(int columnId, uint32_t*) const {
    switch (columnId) {
    case 63: return tradeCodeText(tradeCodeKey);
    case 64: return getName();
    case 245: return plainText(priceTick);
    case 754: return dateText(expireDate);
    case 8063: return fmt::format(L"{}", maxMarketOrderVolume);
    case 8064: return fmt::format(L"{}", minMarketOrderVolume);
    case 8065: return fmt::format(L"{}", maxLimitOrderVolume);
    case 8066: return fmt::format(L"{}", minLimitOrderVolume);
    case 8067: return volumePair(maxLimitOrderVolume, maxMarketOrderVolume);
    case 8068: return volumePair(minLimitOrderVolume, minMarketOrderVolume);
    case 8153: {
        const int32_t tradingDay = CatalogueServices::getTradingDay();
        if (tradingDay <= 0 || expireDate <= 0) return INVALID_TEXT;
        return fmt::format(L"{}", daysBetween(tradingDay, expireDate));
    }
    default: return {};
    }
}

// ---------------------------------------------------------------------------
// Columns of an exchange instrument

std::wstring CodeInfo::getCellText(int columnId, uint32_t* colour) const {
    switch (columnId) {
    case 63: case 64: case 8120: case 8121: case 8308:
        if (colour && CatalogueServices::isDiagnosticsMode()) {
            if (!(sources & CIS_TRADE)) *colour = kColourNoTradeData;
            else if (isTradingTime()) *colour = kColourTrading;
        }
        break;
    default: break;
    }

    switch (columnId) {
    case 54: return to_wide(exchangeId);
    case 55: return CatalogueServices::getTradeExchangeName(exchangeId);
    case 63: case 8308: return tradeCodeText(tradeCodeKey);
    case 64: return getName();
    case 244: return fmt::format(L"{}", static_cast<uint32_t>(volumeMultiple));
    case 269: return plainText(strikePrice);
    case 520: case 521: {
        auto info = getOptInfo();
        if (!info) return {};  // no option information: nothing to show
        if (info->exerciseStyle == '1') return INVALID_TEXT;  // American: exercisable any day
        return dateText(expireDate);
    }
    case 3004:
        switch (optionsType) {
        case '1': return L"认购";
        case '2': return L"认沽";
        default:
            if (commodityType & CT_OPTION) VX_ASSERT_FAIL();
            return {};
        }
    case 3007: return priceText(getIntrinsicValue(), priceDecimals);
    case 8120: return getBRCodeW();
    case 8121: return name;
    case 8130: return fixedText(getDelta(), 4);
    case 8131: return fixedText(getGamma(), 4);
    case 8132: return fixedText(getVega(), 4);
    case 8133: return fixedText(getTheta(), 4);
    case 8134: return fixedText(getRho(), 4);
    case 8135: {
        double own;
        if (!CatalogueServices::getNewPrice(tradeCodeKey, own)) return priceText(INVALID_VALUE, priceDecimals);
        const double intrinsic = getIntrinsicValue();
        if (!isValidValue(own) || !isValidNumber(intrinsic) || intrinsic == INVALID_VALUE)
            return priceText(INVALID_VALUE, priceDecimals);
        return priceText(own - intrinsic, priceDecimals);
    }
    case 8144: {
        double S;
        if (!getUnderlyingNewPrice(S)) return fixedText(NOTYET_VALUE, 2);
        if (!isValidValue(S) || !isValidValue(strikePrice)) return fixedText(INVALID_VALUE, 2);
        const double K = strikePrice;
        switch (optionsType) {
        case '1': return fixedText((S - K) * 100 / K, 2);
        case '2': return fixedText((K - S) * 100 / K, 2);
        default: return fixedText(INVALID_VALUE, 2);
        }
    }
    case 8159:
        switch (getTheMoneyType()) {
        case 1: return L"实值";
        case 2: return L"虚值";
        case 3: return L"平值";
        default: return {};
        }
    case 8160: return priceText(static_cast<double>(getContractMultiple()) * priceTick, priceDecimals);
    default: return CodeInfoBase::getCellText(columnId, colour);
    }
}

// ---------------------------------------------------------------------------
// Search

const CodeInfo::SearchTexts& CodeInfo::searchTexts() const {
    std::call_once(late_.searchOnce, [this] {
        SearchTexts& t = late_.search;
        t.upperCode = upperAscii(tradeCodeText(tradeCodeKey));
        wchar_t initials[81];
        pinyinInitials(getTradeName(), initials);
        t.initials = initials;
        t.brCode = getBRCodeW();
        t.upperBrCode = upperAscii(t.brCode);
    });
    return late_.search;
}

int CodeInfo::matchSearchText(std::wstring_view text) const {
    if (text.empty()) return 0;
    const SearchTexts& t = searchTexts();
    const std::wstring tradeName = getTradeName();
    // Candidates in the order tried, with their classes for equal / starts with / contains.
    const struct {
        std::wstring_view candidate;
        int classes[3];
    } rows[] = {
        {t.upperCode, {1, 5, 9}},
        {t.initials, {3, 7, 11}},
        {tradeName, {2, 6, 10}},
        {t.upperBrCode, {4, 8, 12}},
    };
    for (const auto& row : rows)
        if (int kind = matchKind(row.candidate, text)) return row.classes[kind - 1];
    return 0;
}
