/*
 * Decodes bar blocks into KLineData records and appends them to a capped list. The instrument
 * found from items 10 and 11 sets the rate at which the row prices are read, so it has to come
 * before the rows. Each row gets a new record at its begin, is filled item by item and moves to
 * the list at its end. A block that announces too many rows is marked refused, and its row
 * callbacks then do nothing.
 */
#include "VXQuotation/Vexo/Parser/KLineDPParser.h"

#include <cmath>
#include <string>

#include "Include/VXLog.h"

// m_bars is left alone: the bars of earlier blocks stay, and only the state of one block starts
// over.
void KLineDPParser::OnPackageBegin(const uint8_t*, uint32_t) {
    resetInstrument();
    m_item46 = 0;
    m_item54 = 0;
    m_item1018 = 0;
    m_item1019 = 0;
    m_item1020 = 0;
    m_rowCount = 0;
    m_refused = false;
    m_bar.reset();
}

int32_t KLineDPParser::toInt32(double v) {
    // The range test is negated so that NaN, for which comparisons are false, also gives 0;
    // casting it or an out-of-range double would be undefined. 2147483647.9 passes and is cut to
    // 2147483647.
    if (!(v >= -2147483648.0 && v < 2147483648.0)) return 0;
    return static_cast<int32_t>(v);
}

bool KLineDPParser::onItem(const Item& item, const uint8_t* value) {
    switch (item.id) {
    case 10:
    case 11: return instrumentItem(item, value);
    case 46:
        if (isType(item, IT_Int8)) m_item46 = readUInt8(value);
        return true;
    case 54:
        if (isType(item, IT_Int32)) m_item54 = readInt32(value);
        return true;
    case 1018:
        if (isType(item, IT_Int8)) m_item1018 = readUInt8(value);
        return true;
    case 1019:
        if (isType(item, IT_Double)) m_item1019 = readDouble(value);
        return true;
    case 1020:
        if (isType(item, IT_Double)) m_item1020 = readDouble(value);
        return true;
    default: return true;
    }
}

void KLineDPParser::OnArrayBegin(uint32_t count) {
    m_rowCount = count;
    if (count > kMaxRows) {
        VXLOG_WARN("bars of {}:{} refused: {} rows", m_marketId, codeText(), count);
        m_refused = true;
    }
}

void KLineDPParser::OnArrayRowBegin(uint32_t) {
    if (!m_refused) m_bar = std::make_shared<KLineData>();
}

void KLineDPParser::OnArrayItem(uint32_t, int32_t id, const uint8_t* value, uint8_t type) {
    if (m_refused || !m_bar) return;
    KLineData& b = *m_bar;
    switch (id) {
    case 21: if (isType(type, IT_Int32)) b.date = readInt32(value); break;
    case 22: isType(type, IT_Int32); break;
    case 26: if (isType(type, IT_Int32)) b.open = price(value); break;
    case 27: if (isType(type, IT_Int32)) b.high = price(value); break;
    case 28: if (isType(type, IT_Int32)) b.low = price(value); break;
    case 33: if (isType(type, IT_Int32)) b.price33 = price(value); break;
    case 34: if (isType(type, IT_Int32)) b.price34 = price(value); break;
    case 36: if (isType(type, IT_Double)) b.turnover = readDouble(value); break;
    case 35: if (isType(type, IT_Double)) b.volume = toInt32(readDouble(value)); break;
    case 37: if (isType(type, IT_Double)) b.value37 = toInt32(readDouble(value)); break;
    case 39: if (isType(type, IT_Double)) b.openInterest = toInt32(readDouble(value)); break;
    case 6001: if (isType(type, IT_Int16)) b.value6001 = readInt16(value); break;
    case 6002: if (isType(type, IT_Int16)) b.value6002 = readInt16(value); break;
    default: break;
    }
}

void KLineDPParser::OnArrayRowEnd(uint32_t) {
    if (m_refused) return;
    if (!m_bar) {
        VX_ASSERT_FAIL();
        return;
    }
    // The move leaves m_bar null, so a row end without its own row begin is caught by the check
    // above.
    m_bars.push_back(std::move(m_bar));
    // One bar comes in per call, so removing one is enough to hold the cap.
    if (m_bars.size() > kMaxKept) m_bars.pop_front();
}
