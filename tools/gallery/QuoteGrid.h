#pragma once
// A quote board for the gallery and the grid benchmark: 40 instruments by 20 columns
// of quote-like fields, moved by a seeded random walk. The grid on top is a small
// column layer: widths and order in a vector, moves and resizes applied in place.

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "VXCtrl/List/VXGridViewHeader.h"

namespace gallery {

struct QuoteRow {
    std::wstring code, name;
    double prevClose = 0, last = 0, bid = 0, ask = 0, open = 0, high = 0, low = 0;
    int64_t volume = 0, openInterest = 0, bidVolume = 0, askVolume = 0;
    int32_t decimals = 0;
    double tick = 1;
};

class QuoteBoard {
public:
    static constexpr int32_t kRows = 40;
    explicit QuoteBoard(uint32_t seed = 7);
    // One update of a few instruments, as a quote push brings them; the rows changed.
    std::vector<int32_t> step();
    const std::vector<QuoteRow>& rows() const { return m_rows; }

private:
    std::vector<QuoteRow> m_rows;
    std::mt19937 m_rng;
};

// The board's fields, in their first column order.
enum QuoteField : int32_t {
    Code, Name, Last, Change, ChangePct, Volume, OpenInterest, Bid, BidVol, Ask,
    AskVol, Open, High, Low, PrevClose, Spread, Amount, UpperLimit, LowerLimit, Tick
};

class QuoteGrid : public VXGridViewHeader {
public:
    static constexpr int32_t kCols = 20;
    QuoteGrid(VXUIBase* parent, const QuoteBoard* board);

    // The columns whose text a price or volume change touches.
    static const std::vector<int32_t>& movingFields();
    // Field shown in a visual column.
    int32_t fieldOf(int32_t col) const { return m_order.at(col); }
    const std::vector<int32_t>& order() const { return m_order; }

    int32_t getRowCount() override;
    int32_t getColCount() override { return kCols; }
    int32_t getColWidth(int32_t col) override;
    int32_t getTotalColWidth() override;
    void drawHead(VXDC& dc, int32_t col, const RECT& textRect) override;
    void drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override;
    void moveCol(int32_t from, int32_t to) override;
    void onColResizing(int32_t col, int32_t width) override;
    void setColWidth(int32_t col, int32_t width) override;

private:
    const QuoteBoard* m_board;  // not owned; outlives the grid
    std::vector<int32_t> m_order;
    std::vector<int32_t> m_widths;  // by field, 96-DPI units
};

}  // namespace gallery
