#pragma once
// Parser of bar replies (package 13): each row is one bar of an instrument,
// appended to the parser's list (receive thread only). Nothing else in the
// terminal reads the bars yet; the list keeps the newest ones up to a cap, so
// a long-lived connection does not grow it without bound.

#include <cfloat>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>

#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/Vexo/Parser/InstrumentDPParser.h"

struct KLineData {
    int32_t date = 0;
    double open = DBL_MAX;
    double high = DBL_MAX;
    double low = DBL_MAX;
    double price33 = DBL_MAX;  // row item 33
    double price34 = DBL_MAX;  // row item 34
    double turnover = DBL_MAX;
    int32_t volume = 0;
    int32_t value37 = 0;  // row item 37
    int32_t openInterest = 0;
    int32_t value6001 = 0;
    int32_t value6002 = 0;
};

class KLineDPParser : public InstrumentDPParser {
public:
    KLineDPParser() : InstrumentDPParser("bars") {}

    // Rows of one block at most (about forty years of daily bars); a block
    // announcing more is refused.
    static constexpr uint32_t kMaxRows = 10000;
    // Bars the list keeps; older ones go first.
    static constexpr size_t kMaxKept = 20000;

    void OnPackageBegin(const uint8_t* block, uint32_t length) override;
    bool onItem(const Item& item, const uint8_t* value) override;
    void OnArrayBegin(uint32_t count) override;
    void OnArrayRowBegin(uint32_t row) override;
    void OnArrayItem(uint32_t row, int32_t id, const uint8_t* value, uint8_t type) override;
    void OnArrayRowEnd(uint32_t row) override;

    const std::deque<std::shared_ptr<const KLineData>>& getBars() const { return m_bars; }

private:
    // A double of the wire as a 32-bit count; out-of-range values give 0.
    static int32_t toInt32(double v);

    uint8_t m_item46 = 0;
    int32_t m_item54 = 0;
    uint8_t m_item1018 = 0;
    double m_item1019 = 0;
    double m_item1020 = 0;
    uint32_t m_rowCount = 0;
    bool m_refused = false;
    std::shared_ptr<KLineData> m_bar;
    std::deque<std::shared_ptr<const KLineData>> m_bars;
};
