/*
 * Checked writes of one bar's fields, and the scaling of its close to a drawn height.
 */
#include "VXQuotation/Trend/TrendData.h"

#include <climits>
#include <cmath>

#include "Include/VXBase.h"
#include "Include/VXLog.h"

void TrendData::setDate(int32_t v) {
    VX_ASSERT(v != 0);
    date = v;
}

void TrendData::setTime(int16_t v) {
    VX_ASSERT(v != -1);
    time = v;
}

void TrendData::setPrice(double& field, double v) {
    if (isNotYetValue(v)) return;
    if (!isUsable(v) && hasClose() && close != 0) VX_ASSERT_FAIL();
    field = v;
}

void TrendData::setClose(double v) {
    if (isNotYetValue(v)) return;
    if (!isUsable(v)) {
        VX_ASSERT_FAIL();
        return;
    }
    close = v;
}

void TrendData::setAmountLike(double& field, double v) {
    // The negated test also catches NaN; the value is stored either way.
    if (!(v >= 0)) VX_ASSERT_FAIL();
    field = v;
}

int32_t trendPointY(double close, int32_t priceRate) {
    // With a rate of 10, 2.75 gives 27 and -2.75 gives -27; the negated range test turns NaN into
    // 0.
    const double y = std::trunc(close * priceRate);
    if (!(y >= double(INT_MIN) && y <= double(INT_MAX))) return 0;
    return static_cast<int32_t>(y);
}
