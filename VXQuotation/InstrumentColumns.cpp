// Grid cells and search matches of instrument records. Cells are typed values
// (FieldValue) rendered by the one report renderer, so a column reads the same
// in every grid.

#include <cmath>
#include <mutex>

#include "Include/VXBase.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/OptionData.h"
#include "VXQuotation/QuoteData/OptionInfo.h"
#include "Trade/VXTrade/FieldStyle.h"
#include "Trade/VXTrade/FieldValue.h"

namespace {

// Colours in the toolkit's layout (0xAARRGGBB).
constexpr uint32_t kColourTrading = 0xFFFF0000;
constexpr uint32_t kColourNoTradeData = 0xFF808080;

// Type 16 wants a borrowed text: the value owns a shared copy instead, so it
// outlives the record it was read from.
FieldValue wideValue(std::wstring text) {
    return FieldValue::ofWText(std::make_shared<const std::wstring>(std::move(text)));
}

// Type 15 borrows a narrow text: the value keeps its own shared copy.
FieldValue narrowValue(const std::string& text) {
    auto copy = std::make_shared<const std::string>(text);
    return FieldValue::ofText(copy->c_str(), copy);
}

std::wstring renderValue(const FieldValue& value, uint32_t* colour) {
    wchar_t buf[256];
    // Starting from the caller's colour lets a colour chosen in getCellText reach the renderer
    // instead of being lost.
    uint32_t c = colour ? *colour : 0;
    const wchar_t* text = FieldStyle::toText(value, buf, c);
    if (colour) *colour = c;
    // The text may lie in the local buffer, so it is copied before returning; a null result
    // becomes an empty string.
    return text ? std::wstring(text) : std::wstring();
}

// "{}" when both limits agree, else "{}({})" of (limit, market).
std::wstring volumePair(int32_t limit, int32_t market) {
    // For example 500 and 500 give "500", while a limit of 500 and a market volume of 100 give
    // "500(100)".
    return limit == market ? fmt::format(L"{}", limit) : fmt::format(L"{}({})", limit, market);
}

std::wstring tradeCodeText(const CodeKey& key) {
    const TradeCodeKey* tk = key.asTradeCodeKey();
    return tk ? std::wstring(tk->getTradeCodeW()) : std::wstring();
}

std::wstring upperAscii(std::wstring text) {
    // Only a to z change, whatever the locale; Chinese characters and digits pass through.
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    return text;
}

// 1 equal, 2 starts with, 3 contains, 0 none.
int matchKind(std::wstring_view candidate, std::wstring_view text) {
    // The strictest test goes first, since an equal text also starts with and contains itself.
    // Against "IF2506", "IF2506" gives 1, "IF" gives 2 and "25" gives 3. An empty text would count
    // as a prefix, so the caller rules it out.
    if (candidate == text) return 1;
    if (candidate.starts_with(text)) return 2;
    return candidate.find(text) != std::wstring_view::npos ? 3 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Base columns, shared by every kind of record

FieldValue CodeInfoBase::getValue(int columnId) const {
    // CodeInfo::getValue ends here for columns it does not handle. It answers 63 and 64 itself,
    // with 63 as plain text where this version returns a key value.
    switch (columnId) {
    case 63: return FieldValue::ofCodeKey(tradeCodeKey.get(), tradeCodeKey.ptr());
    case 64: return wideValue(getName());
    case 245: return FieldValue::ofDouble(FVT_PRICE, priceTick, kPlainDecimals);
    case 754: return FieldValue::ofInt(FVT_DATE, expireDate);
    case 8063: return FieldValue::ofInt(FVT_INT, maxMarketOrderVolume);
    case 8064: return FieldValue::ofInt(FVT_INT, minMarketOrderVolume);
    case 8065: return FieldValue::ofInt(FVT_INT, maxLimitOrderVolume);
    case 8066: return FieldValue::ofInt(FVT_INT, minLimitOrderVolume);
    case 8067: return FieldValue::ofOwnedWText(volumePair(maxLimitOrderVolume, maxMarketOrderVolume));
    case 8068: return FieldValue::ofOwnedWText(volumePair(minLimitOrderVolume, minMarketOrderVolume));
    case 8153: {
        const int32_t tradingDay = CatalogueServices::getTradingDay();
        // A date of zero or below is treated as unknown, and a day count from it would be
        // meaningless.
        if (tradingDay <= 0 || expireDate <= 0) return FieldValue::invalid();
        return FieldValue::ofInt(FVT_INT, daysBetween(tradingDay, expireDate));
    }
    default: return {};
    }
}

std::wstring CodeInfoBase::getCellText(int columnId, uint32_t* colour) const {
    return renderValue(getValue(columnId), colour);
}

// ---------------------------------------------------------------------------
// Columns of an exchange instrument

FieldValue CodeInfo::getValue(int columnId) const {
    switch (columnId) {
    case 54: return narrowValue(exchangeId);
    case 55: return wideValue(CatalogueServices::getTradeExchangeName(exchangeId));
    case 63: case 8308: {
        // Keys live for the whole run: their text is borrowed, which keeps a
        // grid's repaint free of allocations.
        const TradeCodeKey* tk = tradeCodeKey.asTradeCodeKey();
        // A key that is not a trade key, or an empty handle, shows as empty text.
        return tk ? FieldValue::ofWText(tk->getTradeCodeW()) : wideValue(std::wstring());
    }
    case 64: return wideValue(getName());
    case 244: return FieldValue::ofUInt(FVT_UINT, static_cast<uint32_t>(volumeMultiple));
    case 269: return FieldValue::ofDouble(FVT_DOUBLE, strikePrice);
    case 520: case 521: return FieldValue::ofInt(FVT_DATE, expireDate);
    case 3004:
        // The assertion concerns option records only; other kinds may carry a different type
        // character without notice. The character is returned either way.
        if (optionsType != '1' && optionsType != '2' && (commodityType & CT_OPTION)) VX_ASSERT_FAIL();
        return FieldValue::ofChar(FVT_OPTION_TYPE, optionsType);
    case 3007: return FieldValue::ofDouble(FVT_PRICE, getIntrinsicValue(), priceDecimals);
    case 8120: return wideValue(getBRCodeW());
    case 8121: return wideValue(name);
    case 8130: return FieldValue::ofDouble(FVT_ROUNDED, getDelta(), 4);
    case 8131: return FieldValue::ofDouble(FVT_ROUNDED, getGamma(), 4);
    case 8132: return FieldValue::ofDouble(FVT_ROUNDED, getVega(), 4);
    case 8133: return FieldValue::ofDouble(FVT_ROUNDED, getTheta(), 4);
    case 8134: return FieldValue::ofDouble(FVT_ROUNDED, getRho(), 4);
    case 8135: {
        double own;
        const double intrinsic = getIntrinsicValue();
        // The order of the tests matters: own has no value until getNewPrice succeeds, so it may
        // be inspected only after that call.
        if (!CatalogueServices::getNewPrice(tradeCodeKey, own) || !isValidValue(own) ||
            !isValidNumber(intrinsic))
            return FieldValue::ofDouble(FVT_PRICE, INVALID_VALUE, priceDecimals);
        // What the price holds beyond the intrinsic value: a price of 12 with an intrinsic value
        // of 10 gives 2.
        return FieldValue::ofDouble(FVT_PRICE, own - intrinsic, priceDecimals);
    }
    case 8144: {
        double S;
        // A failed lookup of the underlying price yields NOTYET_VALUE, whereas a price or strike
        // that was obtained but is not usable yields INVALID_VALUE below.
        if (!getUnderlyingNewPrice(S)) return FieldValue::ofDouble(FVT_ROUNDED, NOTYET_VALUE, 2);
        const double K = strikePrice;
        if (!isValidValue(S) || !isValidValue(K) || (optionsType != '1' && optionsType != '2'))
            return FieldValue::ofDouble(FVT_ROUNDED, INVALID_VALUE, 2);
        // Distance from the strike in percent of the strike, positive when exercise would pay.
        // With S 110 and K 100, type '1' gives 10 and type '2' gives -10.
        return FieldValue::ofDouble(FVT_ROUNDED, optionsType == '1' ? (S - K) * 100 / K : (K - S) * 100 / K, 2);
    }
    case 8159: return FieldValue::ofByte(FVT_MONEYNESS, static_cast<uint8_t>(getTheMoneyType()));
    case 8160:
        // The money value of one price step: a multiple of 300 and a tick of 0.2 give 60.
        return FieldValue::ofDouble(FVT_PRICE, static_cast<double>(getContractMultiple()) * priceTick, priceDecimals);
    default: return CodeInfoBase::getValue(columnId);
    }
}

std::wstring CodeInfo::getCellText(int columnId, uint32_t* colour) const {
    switch (columnId) {
    case 63: case 64: case 8120: case 8121: case 8308:
        // Colours change only in diagnostics mode and when the caller asked for one. A record
        // without the CIS_TRADE source is marked as such even during trading time, because that
        // test comes first.
        if (colour && CatalogueServices::isDiagnosticsMode()) {
            if (!(sources & CIS_TRADE)) *colour = kColourNoTradeData;
            else if (isTradingTime()) *colour = kColourTrading;
        }
        break;
    case 520: case 521: {
        // Only the cell text is special here. getValue still returns expireDate for both columns,
        // so code working with typed values sees a date where the grid shows nothing or
        // INVALID_TEXT.
        auto info = getOptInfo();
        if (!info) return {};  // no option information: nothing to show
        if (info->exerciseStyle == '1') return INVALID_TEXT;  // American: exercisable any day
        break;
    }
    default: break;
    }
    return renderValue(getValue(columnId), colour);
}

// ---------------------------------------------------------------------------
// Search

const CodeInfo::SearchTexts& CodeInfo::searchTexts() const {
    // The texts are built on the first search and never again; threads arriving meanwhile wait for
    // the one that builds them. The returned reference is then read without a lock, so nothing may
    // modify late_.search later. The trade name is not kept here, and matchSearchText fetches it
    // on each call.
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
    // Without this, an empty text would count as a prefix of the code and match every record.
    if (text.empty()) return 0;
    // The search text is compared as given, so lower-case letters in it cannot match the
    // upper-cased code; callers need to pass upper case.
    const SearchTexts& t = searchTexts();
    // rows holds views only, so this string needs a name that outlives the loop; a temporary would
    // leave its view dangling.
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
