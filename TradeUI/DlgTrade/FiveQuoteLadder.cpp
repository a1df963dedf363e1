#include "TradeUI/DlgTrade/FiveQuoteLadder.h"

#include <cmath>

#include "Halvane/Frame/Report/PriceText.h"
#include "Include/VXBase.h"
#include "Include/VXLog.h"
#include "VXQuotation/QuoteData.h"

namespace {

constexpr double kZero = 1e-6;

// A book side that has no price to show: no number, or the exchange's 0 with
// no volume. 0 with a volume is a real level at 0.
bool isEmptyLevel(double price, int32_t volume) {
    if (!isValidNumber(price)) {
        if (volume != 0) VX_ASSERT_FAIL();
        return true;
    }
    return std::fabs(price) < kZero && volume == 0;
}

bool insideLimits(double price, double upper, double lower) {
    // An absent limit is the largest double: no upper hides nothing, no lower hides all.
    return !(price - upper >= kZero) && !(lower - price >= kZero);
}

}  // namespace

FiveQuoteLadder FiveQuoteLadder::build(const QuoteData& quote, double tick) {
    FiveQuoteLadder l;
    const double upper = quote.upperLimitPrice, lower = quote.lowerLimitPrice;
    l.rows_[kUpperRow] = {upper, 0, true, false};
    l.rows_[kLowerRow] = {lower, 0, true, false};
    const bool canFill = isValidNumber(tick) && tick > 0;

    const AskBidLevel& best = quote.askBid[0];
    double start = quote.getNewPrice();
    if (isValidNumber(best.askPrice) && !(std::fabs(best.askPrice) < kZero && best.askVolume == 0))
        start = best.askPrice;
    else if (isValidNumber(best.bidPrice) && !(std::fabs(best.bidPrice) < kZero && best.bidVolume == 0))
        start = best.bidPrice;

    // Each side walks outward from the start; a filled-in level continues from
    // the level before it, whether that was a real one or filled in itself.
    for (int side = 0; side < 2; ++side) {
        const bool ask = side == 0;
        double prev = start;
        for (int i = 0; i < QuoteData::kLevels; ++i) {
            const AskBidLevel& lv = quote.askBid[i];
            const double price = ask ? lv.askPrice : lv.bidPrice;
            const int32_t volume = ask ? lv.askVolume : lv.bidVolume;
            FiveQuoteCell& cell = l.rows_[ask ? kBestAskRow - i : kBestBidRow + i];
            if (!isEmptyLevel(price, volume)) {
                cell = {price, volume, true, true};
            } else {
                const double filled = canFill && isValidNumber(prev) ? (ask ? prev + tick : prev - tick) : INVALID_VALUE;
                cell = {filled, 0, isValidNumber(filled) && insideLimits(filled, upper, lower), false};
            }
            prev = cell.price;
        }
    }
    return l;
}

const FiveQuoteCell& FiveQuoteLadder::row(int r) const {
    if (r < 1 || r > kRows) return rows_[0];
    return rows_[static_cast<size_t>(r)];
}

std::wstring FiveQuoteLadder::priceText(int r, uint8_t decimals) const {
    const FiveQuoteCell& c = row(r);
    if (!c.shown) return {};
    wchar_t buf[kPriceTextChars];
    return formatPriceText(buf, c.price, decimals);
}

std::optional<double> FiveQuoteLadder::clickPrice(int r) const {
    const FiveQuoteCell& c = row(r);
    if (!c.shown || !isValidNumber(c.price)) return std::nullopt;
    return c.price;
}

void FiveQuoteLadder::takeRow(int r, const FiveQuoteLadder& from) {
    if (r < 1 || r > kRows) return;
    rows_[static_cast<size_t>(r)] = from.rows_[static_cast<size_t>(r)];
}
