#include "VXQuotation/Vexo/Parser/GlobalParamDPParser.h"

#include <cmath>

#include "Include/VXLog.h"

bool GlobalParamDPParser::onItem(const Item& item, const uint8_t* value) {
    if (item.id != 1 || item.type != IT_Float) {
        VX_ASSERT_FAIL();
        return true;
    }
    const double percent = readFloat(value);
    // A rate that is no number would price every option as nonsense.
    if (!std::isfinite(percent) || std::fabs(percent) > 100) {
        VXLOG_WARN("global parameter: rate {} refused", percent);
        return true;
    }
    m_rate = percent / 100;
    return true;
}
