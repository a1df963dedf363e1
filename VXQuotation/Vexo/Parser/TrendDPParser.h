#pragma once
// Parser of trend replies (package 11): one block is one instrument's minute
// bars of one trading day, built into a day series and handed to the trend
// store at the end of the block (receive thread only).
//
// The server's rows and counts are checked before they shape the series: a
// row count beyond a day's minutes, a trading day far from the local one or
// an unknown instrument refuses the block; a row that is not later than the
// one before or lies outside the instrument's sessions is dropped. Each with
// a record.

#include <cstdint>
#include <memory>
#include <string_view>

#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/Trend/DayTrendData.h"
#include "VXQuotation/Vexo/Parser/InstrumentDPParser.h"

class TrendDPParser : public InstrumentDPParser {
public:
    TrendDPParser() : InstrumentDPParser("trend") {}

    // One bar a minute, the opening bar included: no day holds more.
    static constexpr uint32_t kMaxRows = 24 * 60 + 1;

    void OnPackageBegin(const uint8_t* block, uint32_t length) override;
    bool onItem(const Item& item, const uint8_t* value) override;
    void OnArrayBegin(uint32_t count) override;
    void OnArrayItem(uint32_t row, int32_t id, const uint8_t* value, uint8_t type) override;
    void OnArrayRowEnd(uint32_t row) override;
    void OnPackageEnd() override;

private:
    // Minute of the bar on the session clock of the instrument's group (a
    // night group runs past 24:00); -1 outside every session. Without
    // sessions, the minute of the day.
    int32_t sessionMinute(int16_t hhmm) const;
    void refuse(const char* why);

    int32_t m_tradingDay = 0;
    double m_preClose = NOTYET_VALUE;
    double m_preSettlement = NOTYET_VALUE;
    double m_item25 = 0;   // kept, not passed on
    int32_t m_item26 = 0;  // kept, not passed on
    bool m_typeFlag = false;
    int16_t m_startIndex = -1;
    uint32_t m_rowCount = 0;
    bool m_refused = false;
    std::shared_ptr<DayTrendData> m_day;
    // Not cleared between rows: an item a row leaves out keeps the previous row's value.
    TrendData m_row;
    int32_t m_lastDate = 0;
    int32_t m_lastMinute = -1;
};
