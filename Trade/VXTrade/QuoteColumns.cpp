/*
 * Turns a quote into the text and colours of a grid cell, chosen by column id. getQuoteColumnValue
 * picks the colour, mostly by comparing a price with the quote's base price, then takes the
 * content from getQuoteValue. Missing numbers travel as INVALID_VALUE and are tested before
 * arithmetic or comparison. The quote colours are shared by all callers and are copied in and out
 * under a mutex.
 */
#include "Trade/VXTrade/QuoteColumns.h"

#include <atomic>
#include <cmath>
#include <mutex>

#include "Include/VXBase.h"
#include "Trade/VXTrade/FieldStyle.h"
#include "Trade/VXTrade/TradeViewType.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/QuoteData.h"

namespace {

// Prices closer than this count as equal, which absorbs binary rounding: 0.1 + 0.2 and 0.3 differ
// by about 5.6e-17.
constexpr double kEpsilon = 1e-6;
constexpr double kSignEpsilon = 2.220446049250313e-16;  // 2^-52

std::mutex g_colorsLock;
QuoteThemeColors g_colors;

// Both prices are tested first because two missing ones would subtract to 0 and look like an
// unchanged quote.
double changeOf(const QuoteData& q) {
    const double now = q.getNewPrice(), base = q.getBasePrice();
    if (!isValidNumber(now) || !isValidNumber(base)) return INVALID_VALUE;
    return now - base;
}

// From a base of 4000 to 4050 is 50 * 100 / 4000 = 1.25. The absolute base keeps the sign right
// for negative prices: from -10 to -8 is a rise of 20, not a fall.
double changePercentOf(const QuoteData& q) {
    const double now = q.getNewPrice(), base = q.getBasePrice();
    if (!isValidNumber(now) || !isValidNumber(base)) return INVALID_VALUE;
    // A base of 0 gives an infinite value, which renders as invalid.
    return (now - base) * 100 / std::fabs(base);
}

// Supplies the number to colour by, not the text. Its cases must match the price columns listed in
// getQuoteColumnValue: one missing here would get INVALID_VALUE and stay neutral.
double columnPrice(const QuoteData& q, int columnId) {
    switch (columnId) {
    case 524: return q.preClosePrice;
    case 2003: return q.openPrice;
    case 2004: return q.highestPrice;
    case 2005: return q.lowestPrice;
    case 2010: return q.upperLimitPrice;
    case 2011: return q.lowerLimitPrice;
    case 2015: return q.getBidPrice1();
    case 2025: return q.getAskPrice1();
    default: return INVALID_VALUE;
    }
}

// Without the validity tests a missing price and a missing limit would be equal and show as a
// limit hit.
bool equalsLimit(double price, double limit) {
    return isValidNumber(limit) && isValidNumber(price) && std::fabs(price - limit) < kEpsilon;
}

}  // namespace

// Returns a copy, so the caller holds one consistent set of colours after the lock is released.
QuoteThemeColors quoteThemeColors() {
    std::lock_guard lock(g_colorsLock);
    return g_colors;
}

void setQuoteThemeColors(const QuoteThemeColors& colors) {
    std::lock_guard lock(g_colorsLock);
    g_colors = colors;
}

// A missing number on either side gives the neutral colour. Against 3500, 3501 is up and
// 3500.0000005 is neutral.
uint32_t quoteCompareColor(double value, double reference) {
    const TradeThemeColors theme = tradeThemeColors();
    if (!isValidNumber(value) || !isValidNumber(reference)) return theme.neutral;
    const double diff = value - reference;
    if (std::fabs(diff) < kEpsilon) return theme.neutral;
    // Differences below kEpsilon have already returned, so only the sign matters from here.
    if (diff > kSignEpsilon) return theme.up;
    if (diff < -kSignEpsilon) return theme.down;
    return theme.neutral;
}

FieldValue getQuoteValue(const QuoteData& q, int columnId) {
    const uint8_t decimals = q.getCodeKey().getPrecisionOr(kPlainDecimals);
    auto price = [decimals](double v) { return FieldValue::ofDouble(FVT_FIXED, v, decimals); };
    auto fixed = [](double v, uint8_t d) { return FieldValue::ofDouble(FVT_FIXED, v, d); };
    switch (columnId) {
    case 113: {
        double v = q.volume;
        CodeInfoPtr info = q.getCodeKey().getCodeInfo();
        // A volume of 1200 with a unit of 100 shows as 12. Testing for more than 1 also keeps a
        // unit of 0 from being a divisor.
        if (info && info->volumeUnit > 1) v /= info->volumeUnit;
        return fixed(v, 0);
    }
    case 133: return FieldValue::ofDouble(FVT_PRICE, q.turnover, decimals);
    case 138: return price(q.lastPrice);
    case 248: return FieldValue::ofInt(FVT_DATE, q.tradingDay);
    case 499: return price(q.preSettlementPrice);
    case 524: return price(q.preClosePrice);
    case 2003: return price(q.openPrice);
    case 2004: return price(q.highestPrice);
    case 2005: return price(q.lowestPrice);
    case 2008: return fixed(q.openInterest, 0);
    case 2009: return price(q.settlementPrice);
    case 2010: return price(q.upperLimitPrice);
    case 2011: return price(q.lowerLimitPrice);
    case 2015: return price(q.getBidPrice1());
    case 2016: return FieldValue::ofInt(FVT_INT, q.getAskBid(0).bidVolume);
    case 2025: return price(q.getAskPrice1());
    case 2026: return FieldValue::ofInt(FVT_INT, q.getAskBid(0).askVolume);
    case 8073: return FieldValue::ofInt(FVT_DATE, q.actionDay);
    case 8074: return FieldValue::ofInt(FVT_HHMMSS, q.updateTime);
    case 8128: return fixed(q.getImpliedVolatility(), 2);
    case 8129: return fixed(q.getTheoreticalPrice(), 2);
    case 8137: {
        // The change in open interest needs both figures, so 1200 after 1000 gives 200. With
        // either missing the cell is invalid rather than a false 0.
        const bool known = isValidNumber(q.openInterest) && isValidNumber(q.preOpenInterest);
        return fixed(known ? q.openInterest - q.preOpenInterest : INVALID_VALUE, 0);
    }
    case 8138: return fixed(q.getPremiumRate(), 2);
    case 8139: return fixed(q.getLeverageRatio(), 2);
    case 8140: return FieldValue::ofInt(FVT_INT, q.curVolume);
    case 8143: return fixed(q.getActualLeverageRatio(), 2);
    // Two decimals always, so that a column reads alike ("0.50" beside "0.69").
    case 8200: return FieldValue::ofDouble(FVT_FIXED_SIGNED, changePercentOf(q), 2);
    case 8201: return FieldValue::ofDouble(FVT_FIXED_SIGNED, changeOf(q), decimals);
    default: return FieldValue();
    }
}

// The background is optional and cleared first, since only a last price at its limit sets it.
// Columns without a colour rule keep the colour the caller put in the cell.
const wchar_t* getQuoteColumnValue(const QuoteData& q, int columnId, ItemTextColor& cell, uint32_t* background) {
    if (background) *background = 0;
    switch (columnId) {
    case 113: case 2008: case 2016: case 2026: case 8137: case 8140:
        cell.color = quoteThemeColors().volume;
        break;
    case 138:
        if (equalsLimit(q.lastPrice, q.upperLimitPrice) || equalsLimit(q.lastPrice, q.lowerLimitPrice)) {
            // One copy serves both text and background, so a theme change in between cannot mix
            // two themes.
            const QuoteThemeColors theme = quoteThemeColors();
            cell.color = theme.limitText;
            // One of the limits is known to match here, so failing the upper test means the lower
            // one; the upper wins if both match.
            if (background)
                *background = equalsLimit(q.lastPrice, q.upperLimitPrice) ? theme.limitUpBack : theme.limitDownBack;
        } else {
            cell.color = quoteCompareColor(q.lastPrice, q.getBasePrice());
        }
        break;
    case 524: case 2003: case 2004: case 2005: case 2010: case 2011: case 2015: case 2025:
        // Uses the same base price as the last price column, so colours compare across a row.
        cell.color = quoteCompareColor(columnPrice(q, columnId), q.getBasePrice());
        break;
    default: break;
    }
    return cell.set(getQuoteValue(q, columnId));
}
