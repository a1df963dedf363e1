#pragma once
// One minute bar of an intraday trend and its drawn point. Absent values are
// NOTYET_VALUE (not INVALID_VALUE as in snapshots); "usable" means
// isValidNumber, so a close of 0 is usable.

#include <cstdint>

#include "Include/VXBase.h"

class TrendData {
public:
    int32_t date = 0;     // yyyymmdd
    int16_t time = 0;     // HHMM of the bar's minute
    double open = NOTYET_VALUE;
    double high = NOTYET_VALUE;
    double low = NOTYET_VALUE;
    double close = NOTYET_VALUE;
    double amount = NOTYET_VALUE;  // row item 39: open interest
    double volume = NOTYET_VALUE;
    double turnOver = NOTYET_VALUE;
    double volSell = NOTYET_VALUE;
    double avgPrice = NOTYET_VALUE;
    double auxValue = NOTYET_VALUE;
    double avgUpIntens = NOTYET_VALUE;
    double avgFallIntens = NOTYET_VALUE;

    static bool isUsable(double v) { return isValidNumber(v); }
    bool hasClose() const { return isUsable(close); }

    // Reply rows go through these; each writes a warning on a doubtful value.
    void setDate(int32_t v);
    void setTime(int16_t v);
    void setOpen(double v) { setPrice(open, v); }
    void setHigh(double v) { setPrice(high, v); }
    void setLow(double v) { setPrice(low, v); }
    // An unusable close is refused (a not-yet value silently).
    void setClose(double v);
    void setVolume(double v) { setAmountLike(volume, v); }
    void setTurnOver(double v) { setAmountLike(turnOver, v); }
    void setVolSell(double v) { setAmountLike(volSell, v); }
    void setAmount(double v) { setAmountLike(amount, v); }
    void setAvgUpIntens(double v) { setAmountLike(avgUpIntens, v); }
    void setAvgFallIntens(double v) { setAmountLike(avgFallIntens, v); }

private:
    void setPrice(double& field, double v);
    static void setAmountLike(double& field, double v);
};

// A polyline vertex: x the bar's index in the day, y close × price rate.
struct TrendPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const TrendPoint&) const = default;
};

// close × price rate, truncated toward zero (0 for a value out of int range).
int32_t trendPointY(double close, int32_t priceRate);
