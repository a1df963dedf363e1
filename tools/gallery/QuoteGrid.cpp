/*
 * Simulates a board of quotes and draws it as a grid. The board fills its rows from a short seed
 * table, and each step moves a few of them at random. The grid holds a pointer to the board and
 * reads it at draw time, so a repaint after a step is enough to show new values. A visual column
 * is turned into a field through m_order, while widths are stored by field, so a moved column
 * takes its width along.
 */
#include "tools/gallery/QuoteGrid.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"

namespace gallery {
namespace {

using Field = QuoteField;

// Indexed by QuoteField, like the widths below: a new field needs its entry at the same position
// in the enum and in both tables.
const wchar_t* const kCaptions[QuoteGrid::kCols] = {
    L"代码", L"名称", L"最新", L"涨跌", L"涨幅%", L"成交量", L"持仓量", L"买价", L"买量", L"卖价",
    L"卖量", L"开盘", L"最高", L"最低", L"昨收", L"价差", L"成交额", L"涨停", L"跌停", L"跳"};
const int32_t kWidths[QuoteGrid::kCols] = {70, 80, 72, 64, 64, 80, 80, 72, 56, 72,
                                           56, 72, 72, 72, 72, 56, 96, 72, 72, 40};

struct Seed {
    const wchar_t* code;
    const wchar_t* name;
    double price;
    int32_t decimals;
    double tick;
};
const Seed kSeeds[] = {
    {L"rb2510", L"螺纹钢", 3105, 0, 1},   {L"cu2507", L"沪铜", 78450, 0, 10},    {L"au2508", L"沪金", 778.52, 2, 0.02},
    {L"IF2506", L"沪深300", 3875.2, 1, 0.2}, {L"m2509", L"豆粕", 2950, 0, 1},     {L"SR509", L"白糖", 5890, 0, 1},
    {L"ag2508", L"沪银", 8250, 0, 1},     {L"i2509", L"铁矿石", 712.5, 1, 0.5}, {L"TA509", L"PTA", 4720, 0, 2},
    {L"sc2507", L"原油", 512.3, 1, 0.1},
};

}  // namespace

QuoteBoard::QuoteBoard(uint32_t seed) : m_rng(seed) {
    for (int32_t i = 0; i < kRows; ++i) {
        const Seed& s = kSeeds[i % std::size(kSeeds)];
        QuoteRow r;
        r.code = s.code;
        // Rows past the seed table reuse it with a suffix. Row 13 takes seed 3 and becomes
        // IF2506-1.
        if (i >= static_cast<int32_t>(std::size(kSeeds))) r.code += fmt::format(L"-{}", i / std::size(kSeeds));
        r.name = s.name;
        r.decimals = s.decimals;
        r.tick = s.tick;
        // All prices start equal, so the change is zero and uncoloured until step moves the row.
        r.prevClose = r.open = r.high = r.low = r.last = s.price;
        r.bid = s.price - s.tick;
        r.ask = s.price + s.tick;
        r.volume = 10'000 + 977 * i;
        r.openInterest = 200'000 + 1'313 * i;
        r.bidVolume = 5 + i;
        r.askVolume = 9 + i;
        m_rows.push_back(std::move(r));
    }
}

// Rows are drawn with repetition: one drawn twice moves twice but is returned once. A row whose
// price moves by 0 ticks is still returned, because its volumes change.
std::vector<int32_t> QuoteBoard::step() {
    // A push carries a handful of instruments; each moves by a few ticks.
    std::uniform_int_distribution<int32_t> pick(0, kRows - 1), ticks(-3, 3), lots(1, 40);
    std::vector<int32_t> changed;
    for (int k = 0; k < 8; ++k) {
        const int32_t i = pick(m_rng);
        QuoteRow& r = m_rows[i];
        // The price never falls below one tick, which keeps the bid at zero or above.
        r.last = std::max(r.tick, r.last + ticks(m_rng) * r.tick);
        r.high = std::max(r.high, r.last);
        r.low = std::min(r.low, r.last);
        r.bid = r.last - r.tick;
        r.ask = r.last + r.tick;
        r.volume += lots(m_rng);
        r.bidVolume = lots(m_rng);
        r.askVolume = lots(m_rng);
        changed.push_back(i);
    }
    // unique removes only equal neighbours, hence the sort: 5, 12, 5 becomes 5, 12.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    return changed;
}

QuoteGrid::QuoteGrid(VXUIBase* parent, const QuoteBoard* board)
    : VXGridViewHeader(parent, nullptr), m_board(board), m_order(kCols), m_widths(std::begin(kWidths), std::end(kWidths)) {
    std::iota(m_order.begin(), m_order.end(), 0);
}

// These are field numbers, which equal visual columns only until a column is moved. Spread is left
// out because step keeps bid and ask one tick either side of the last price.
const std::vector<int32_t>& QuoteGrid::movingFields() {
    static const std::vector<int32_t> f{Last, Change, ChangePct, Volume, Bid, BidVol, Ask, AskVol, High, Low, Amount};
    return f;
}

// A grid without a board has no rows; drawItem1 relies on this and does not check the pointer.
int32_t QuoteGrid::getRowCount() { return m_board ? static_cast<int32_t>(m_board->rows().size()) : 0; }

int32_t QuoteGrid::getColWidth(int32_t col) { return m_widths.at(m_order.at(col)); }

int32_t QuoteGrid::getTotalColWidth() { return std::accumulate(m_widths.begin(), m_widths.end(), 0); }

void QuoteGrid::drawHead(VXDC& dc, int32_t col, const RECT& textRect) {
    RECT r = textRect;
    dc.drawTextW(kCaptions[m_order.at(col)], -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX |
                                                       (m_order.at(col) <= Name ? DT_LEFT : DT_RIGHT));
}

// Formats one field and picks its colour. Prices are compared with the previous close: above is
// red, below is green, and equal keeps the colour the DC came with.
void QuoteGrid::drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) {
    const QuoteRow& q = m_board->rows().at(row.row);
    const int32_t field = m_order.at(cell.col);
    const double change = q.last - q.prevClose;
    // The inner braces take the precision from the row, so 778.52 with 2 decimals prints as 778.52
    // and 3105 with 0 as 3105.
    auto price = [&](double v) { return fmt::format(L"{:.{}f}", v, q.decimals); };
    std::wstring text;
    VXColor colour = dc.getTextColor();
    const VXColor up(230, 0, 0), down(0, 150, 60);
    auto tone = [&](double v) {
        if (v > 0) colour = up;
        if (v < 0) colour = down;
    };
    switch (field) {
    case Code: text = q.code; break;
    case Name: text = q.name; break;
    case Last: text = price(q.last), tone(change); break;
    case Change: text = fmt::format(L"{:+.{}f}", change, q.decimals), tone(change); break;
    // A last price of 4726 against a close of 4720 prints as +0.13.
    case ChangePct: text = fmt::format(L"{:+.2f}", 100 * change / q.prevClose), tone(change); break;
    case Volume: text = fmt::format(L"{}", q.volume); break;
    case OpenInterest: text = fmt::format(L"{}", q.openInterest); break;
    case Bid: text = price(q.bid), tone(q.bid - q.prevClose); break;
    case BidVol: text = fmt::format(L"{}", q.bidVolume); break;
    case Ask: text = price(q.ask), tone(q.ask - q.prevClose); break;
    case AskVol: text = fmt::format(L"{}", q.askVolume); break;
    case Open: text = price(q.open); break;
    case High: text = price(q.high), tone(q.high - q.prevClose); break;
    case Low: text = price(q.low), tone(q.low - q.prevClose); break;
    case PrevClose: text = price(q.prevClose); break;
    case Spread: text = price(q.ask - q.bid); break;
    // Price times volume in units of ten thousand, without a contract multiplier.
    case Amount: text = fmt::format(L"{:.0f}", q.last * static_cast<double>(q.volume) / 10'000); break;
    // Limits lie 7% either side of the previous close: 4720 shows 5050 and 4390.
    case UpperLimit: text = price(q.prevClose * 1.07); break;
    case LowerLimit: text = price(q.prevClose * 0.93); break;
    default: text = price(q.tick); break;
    }
    const VXColor old = dc.setTextColor(colour);
    RECT r = cell.contentRect;
    dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &r,
                 DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (field <= Name ? DT_LEFT : DT_RIGHT));
    // Puts the old colour back, so that a red or green cell does not tint what is drawn next.
    dc.setTextColor(old);
}

// The target index counts after the removal, so the column ends exactly at it: moving 0 to 2 in A
// B C D gives B C A D.
void QuoteGrid::moveCol(int32_t from, int32_t to) {
    const int32_t field = m_order.at(from);
    m_order.erase(m_order.begin() + from);
    m_order.insert(m_order.begin() + to, field);
}

void QuoteGrid::onColResizing(int32_t col, int32_t width) {
    m_widths.at(m_order.at(col)) = width;
    updateRows();
}

// The own width is stored by field, but the base class gets the visual column. Rows are updated
// last, when both know the new width.
void QuoteGrid::setColWidth(int32_t col, int32_t width) {
    m_widths.at(m_order.at(col)) = width;
    VXHeaderCtrlHorzBase::setColWidth(col, width);
    updateRows();
}

}  // namespace gallery
