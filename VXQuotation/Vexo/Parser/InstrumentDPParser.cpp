/*
 * Turns an instrument's code and market id into its catalogue record. The lookup runs as soon as
 * item 11 arrives, so item 10 has to come before it.
 */
#include "VXQuotation/Vexo/Parser/InstrumentDPParser.h"

#include "Include/VXLog.h"
#include "VXQuotation/CodeInfos.h"

void InstrumentDPParser::resetInstrument() {
    m_code = {};
    m_marketId = 0;
    m_info.reset();
}

bool InstrumentDPParser::instrumentItem(const Item& item, const uint8_t* value) {
    if (item.id == 10) {
        if (isType(item, IT_String)) m_code = readString(value);
        return true;
    }
    // A wrongly typed item 11 also returns true: the block goes on without a lookup.
    if (item.id != 11 || !isType(item, IT_Int16)) return true;
    m_marketId = readInt16(value);
    if (m_code.empty()) VX_ASSERT_FAIL();
    m_info = CodeInfos::getInstance().getCodeInfoByVXCode(m_marketId, m_code);
    if (m_info) return true;
    VXLOG_WARN("{} of an unknown instrument {}:{}", m_what, m_marketId, m_code);
    VX_ASSERT_FAIL();
    return false;
}
