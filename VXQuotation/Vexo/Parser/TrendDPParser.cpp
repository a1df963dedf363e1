/*
 * Builds a series of minute bars from one block and stores it through TrendDatasManager. The
 * instrument and the type flag must come before the rows: they give the price rate, the series
 * key, the sessions and the kind of series. Each row is collected in m_row, placed on the session
 * clock by sessionMinute and appended if it moves forward in time. A refused block ignores its
 * remaining rows and its end, while a bad row costs only itself. The trading day is tested last,
 * just before the hand-over.
 */
#include "VXQuotation/Vexo/Parser/TrendDPParser.h"

#include <cmath>
#include <string>

#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/QuoteMarket.h"
#include "VXQuotation/Trend/TrendDatas.h"

void TrendDPParser::OnPackageBegin(const uint8_t*, uint32_t) {
    resetInstrument();
    m_tradingDay = 0;
    m_preClose = NOTYET_VALUE;
    m_preSettlement = NOTYET_VALUE;
    m_item25 = 0;
    m_item26 = 0;
    m_typeFlag = false;
    m_startIndex = -1;
    m_rowCount = 0;
    m_refused = false;
    m_day.reset();
    // Rows take over what they leave out from the row before, so the first one must not start from
    // the last bar of the previous block.
    m_row = TrendData();
    m_lastDate = 0;
    m_lastMinute = -1;
}

void TrendDPParser::refuse(const char* why) {
    // Only the first reason is recorded; later calls for the same block do nothing.
    if (m_refused) return;
    VXLOG_WARN("trend of {}:{} refused: {}", m_marketId, codeText(), why);
    m_refused = true;
    m_day.reset();
}

bool TrendDPParser::onItem(const Item& item, const uint8_t* value) {
    switch (item.id) {
    case 10:
    case 11: return instrumentItem(item, value);
    case 20:
        if (isType(item, IT_Int32)) m_tradingDay = readInt32(value);
        return true;
    case 23:
        if (isType(item, IT_Int32)) m_preClose = price(value);
        return true;
    case 24:
        if (isType(item, IT_Int32)) m_preSettlement = price(value);
        return true;
    case 25:
        if (isType(item, IT_Double)) m_item25 = readDouble(value);
        return true;
    case 26:
        if (isType(item, IT_Int32)) m_item26 = readInt32(value);
        return true;
    case 55:
        if (isType(item, IT_Int8)) m_typeFlag = readUInt8(value) != 0;
        return true;
    case 60:
        if (isType(item, IT_Int16)) m_startIndex = readInt16(value);
        return true;
    default: return true;
    }
}

void TrendDPParser::OnArrayBegin(uint32_t count) {
    m_rowCount = count;
    if (!m_info || !m_info->vxCodeKey) {
        VX_ASSERT_FAIL();
        refuse("no instrument before the rows");
        return;
    }
    if (count > kMaxRows) {
        refuse("more rows than a day has minutes");
        return;
    }
    // The series is created here and not at the begin of the block, because its kind and key come
    // from the head items.
    m_day = std::make_shared<DayTrendData>(m_typeFlag ? 1 : DayTrendData::kTrendTypeDay, m_info->vxCodeKey);
}

void TrendDPParser::OnArrayItem(uint32_t, int32_t id, const uint8_t* value, uint8_t type) {
    if (m_refused) return;
    TrendData& r = m_row;
    switch (id) {
    case 21: if (isType(type, IT_Int32)) r.setDate(readInt32(value)); break;
    // The low 16 bits are kept as the time in the form hhmm, for example 931 for 9:31.
    case 22: if (isType(type, IT_Int32)) r.setTime(static_cast<int16_t>(readInt32(value) & 0xFFFF)); break;
    case 26: if (isType(type, IT_Int32)) r.setOpen(price(value)); break;
    case 27: if (isType(type, IT_Int32)) r.setHigh(price(value)); break;
    case 28: if (isType(type, IT_Int32)) r.setLow(price(value)); break;
    case 29: if (isType(type, IT_Int32)) r.setClose(price(value)); break;
    // The fraction is cut off, not rounded: 3512.8 is kept as 3512.
    case 32: if (isType(type, IT_Int32)) r.avgPrice = std::trunc(price(value)); break;
    case 35: if (isType(type, IT_Double)) r.setVolume(readDouble(value)); break;
    case 36: if (isType(type, IT_Double)) r.setTurnOver(readDouble(value)); break;
    case 37: if (isType(type, IT_Double)) r.setVolSell(readDouble(value)); break;
    case 39: if (isType(type, IT_Double)) r.setAmount(readDouble(value)); break;
    case 6005: if (isType(type, IT_Float)) r.auxValue = readFloat(value); break;
    case 6011: if (isType(type, IT_Float)) r.setAvgUpIntens(readFloat(value)); break;
    case 6012: if (isType(type, IT_Float)) r.setAvgFallIntens(readFloat(value)); break;
    default: break;
    }
}

int32_t TrendDPParser::sessionMinute(int16_t hhmm) const {
    // Numbers that are no clock time give -1: 1275 fails for its 75 minutes, while 2400 is let
    // through as the end of the day.
    if (hhmm < 0 || hhmm % 100 >= 60 || hhmm > 2400) return -1;
    // 930 gives 9 * 60 + 30 = 570.
    const int32_t minute = hhmm / 100 * 60 + hhmm % 100;
    const QuoteGroupInfo* group = m_info ? m_info->groupInfo.get() : nullptr;
    if (!group || group->getSessions().empty()) return minute;
    for (const QuoteGroupInfo::Range& s : group->getSessions()) {
        // A session that runs past midnight ends above 1440, so the time is tried as it stands and
        // then one day later. With a session from 1260 to 1590, the time 130 gives minute 90,
        // which misses, and then 90 + 1440 = 1530, which fits. Both ends belong to the session.
        for (int32_t m : {minute, minute + 24 * 60}) {
            if (m >= s.first && m <= s.second) return m;
        }
    }
    return -1;
}

void TrendDPParser::OnArrayRowEnd(uint32_t) {
    if (m_refused) return;
    if (!m_day) {
        VXLOG_WARN("TrendDPParser::OnArrayRowEnd no dayData");
        return;
    }
    // The series is drawn left to right: a row out of order or outside the
    // sessions would put a bar where no minute is.
    const int32_t minute = sessionMinute(m_row.time);
    if (minute < 0) {
        VXLOG_WARN("trend of {}:{}: bar {} {} outside the sessions dropped", m_marketId, codeText(),
                   m_row.date, m_row.time);
        return;
    }
    // The date is compared first, then the minute, so a later date may start at a lower minute. On
    // the same date the minute has to grow: after 930 (minute 570) a second 930 is dropped and 931
    // (571) goes in. A last minute of -1 means that no row has been taken yet, so the first one
    // passes.
    if (m_lastMinute >= 0 && (m_row.date < m_lastDate || (m_row.date == m_lastDate && minute <= m_lastMinute))) {
        VXLOG_WARN("trend of {}:{}: bar {} {} out of time order dropped", m_marketId, codeText(), m_row.date,
                   m_row.time);
        return;
    }
    // These move on with accepted rows only, so a dropped bar does not hold back the ones after
    // it.
    m_lastDate = m_row.date;
    m_lastMinute = minute;
    m_day->appendRow(m_row);
}

void TrendDPParser::OnPackageEnd() {
    // A block without rows has no series to hand on.
    if (m_refused || !m_day) return;
    int32_t local = 0;
    // Without item 20 the day is still 0 and goes through the same test.
    if (!TradeDates::getInstance().isNearLocalTradingDay(m_tradingDay, &local)) {
        VXLOG_WARN("trend of {}:{} refused: trading day {} far from the local {}", m_marketId, codeText(),
                   m_tradingDay, local);
        return;
    }
    // The values are copied at the end, so it does not matter whether their items came before or
    // after the rows.
    m_day->tradingDay = m_tradingDay;
    m_day->preSettlement = m_preSettlement;
    m_day->preClose = m_preClose;
    // A start index of -1, the value when item 60 did not come, turns into the largest size_t; 5
    // stays 5. The key is read through m_info, which OnArrayBegin checked before it created m_day.
    TrendDatasManager::getInstance().addDayTrendDatas(m_info->vxCodeKey, std::move(m_day),
                                                      static_cast<size_t>(static_cast<int64_t>(m_startIndex)));
}
