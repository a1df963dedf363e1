/*
 * Paints one instrument's price ladder and turns clicks in its price column into prices for the
 * frame. Each paint takes the current quote, builds a ladder from it, draws it and records the
 * visible rows in m_painted; a click reads its price from there and not from the live quote. Hit
 * testing, drawing and recording all take the column's edges from priceColumn, so a change there
 * moves them together. The box keeps no quote, only the key, the hovered row and the painted rows.
 */
#include "TradeUI/DlgTrade/DlgFiveQuote.h"

#include <cmath>
#include <cwchar>

#include "Include/VXLog.h"
#include "Trade/VXTrade/FieldStyle.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/VXQuotation.h"

namespace {

// Indexed by row number, which starts at 1, so entry 0 is a blank filler: row 1 is the upper
// limit, row 6 the best ask, row 7 the best bid and row 12 the lower limit.
constexpr const wchar_t* kLabels[FiveQuoteLadder::kRows + 1] = {
    L"", L"涨", L"⑤", L"④", L"③", L"②", L"卖", L"买", L"②", L"③", L"④", L"⑤", L"跌"};
constexpr int32_t kLimitImage = 14;

}  // namespace

void DlgFiveQuote::setSelItemKey(const SelItemKey& item) {
    // The ladder painted was another instrument's: nothing to click until
    // this one is painted.
    if (!(item.code == m_key)) m_painted.reset();
    // Stored only after the comparison above, which needs the old key. Selecting the same
    // instrument again keeps the painted prices clickable.
    m_key = item.code;
    repaint();
}

void DlgFiveQuote::onPriceClicked(uint8_t row, double price) {
    if (notify()) notify()->onPriceClicked(row, price);
}

std::optional<FiveQuoteLadder> DlgFiveQuote::currentLadder() const {
    if (!m_key) return std::nullopt;
    CodeInfoBasePtr info = m_key->getCodeInfoBase();
    if (!info) return std::nullopt;
    QuoteDataPtr quote = VXQuotation::getInstance().getQuoteData(CodeKey(m_key).getTradeCodeKey());
    if (!quote) return std::nullopt;
    return FiveQuoteLadder::build(*quote, info->priceTick);
}

// Each part is scaled and truncated on its own, as drawRow does with its margins. At scale 1 with
// a 14-wide label character and 8-wide digits, the column runs from 26 to 106 right of the box's
// edge.
std::pair<int32_t, int32_t> DlgFiveQuote::priceColumn() const {
    const int32_t left = getRect().left + px(8) + px(cjkWidth96(boxStyle().labelFont)) + px(4);
    return {left, left + px(10.0 * digitWidth96(boxStyle().numberFont))};
}

uint8_t DlgFiveQuote::hitRow(POINT pt) const {
    if (!m_key || !VXQuotation::getInstance().getQuoteData(CodeKey(m_key).getTradeCodeKey())) return 0;
    const RECT r = getRect();
    const double s = scale();
    const auto [left, right] = priceColumn();
    // The right edge is exclusive, so the column is exactly as wide as priceColumn says. Below, an
    // offset of 50 at scale 1 gives floor(50 / 24) = 2, hence row 3.
    if (pt.x < left || pt.x >= right) return 0;
    // Clamped before the cast: a point far above or below maps to no row.
    const double row = std::floor((pt.y - r.top) / (kRowHeight * s));
    if (!(row >= 0 && row < FiveQuoteLadder::kRows)) return 0;
    return static_cast<uint8_t>(row + 1);
}

// The 16 digits are 10 for the price and 6 for the volume, and the 24 units are the 8 and 4 gaps
// at either end. With 8-wide digits and a 14-wide label character the box is 128 + 14 + 24 = 166
// by 288 units.
SIZE DlgFiveQuote::getSize(int32_t, int32_t) {
    const double w = 16 * digitWidth96(boxStyle().numberFont) + cjkWidth96(boxStyle().labelFont) + 24;
    return SIZE{px(w), px(FiveQuoteLadder::kRows * kRowHeight)};
}

void DlgFiveQuote::setHover(uint8_t row) {
    // Mouse moves arrive continuously; without this test each one inside the same row would
    // repaint the box.
    if (row == m_hover) return;
    m_hover = row;
    repaint();
}

void DlgFiveQuote::onMouse(uint32_t code, POINT pt, MouseInfo*) {
    switch (code) {
    case WndMsg::MouseMove: setHover(hitRow(pt)); break;
    case WndMsg::MouseLeave: setHover(0); break;
    case WndMsg::LButtonDown: {
        const uint8_t row = hitRow(pt);
        // A hit only proves that a quote exists now. m_painted is still empty between a change of
        // instrument and the next paint, and such a click is dropped.
        if (row == 0 || !m_painted) break;
        // The price painted in the row, not the snapshot of the moment: a
        // quote after the last paint has not been seen.
        if (const std::optional<double> price = m_painted->clickPrice(row)) onPriceClicked(row, *price);
        break;
    }
    default: break;
    }
}

HCURSOR DlgFiveQuote::getCursor(POINT pt) { return hitRow(pt) != 0 ? handCursor() : nullptr; }

void DlgFiveQuote::drawRow(VXDC& dc, const FiveQuoteLadder& ladder, int row, const wchar_t* label, uint8_t decimals,
                           double base, const RECT& rowRect) const {
    const QuoteBoxStyle& st = boxStyle();
    const auto [priceLeft, priceRight] = priceColumn();
    dc.selectFont(labelFont());
    dc.setTextColor(st.label);
    RECT labelRect{rowRect.left + px(8), rowRect.top, priceLeft - px(4), rowRect.bottom};
    dc.drawTextW(label, -1, &labelRect, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_LEFT);

    RECT priceRect{priceLeft, rowRect.top, priceRight, rowRect.bottom};
    if (m_hover == row) dc.fillRectA(priceRect, st.hover);
    const FiveQuoteCell& cell = ladder.row(row);
    const std::wstring text = ladder.priceText(row, decimals);
    dc.selectFont(numberFont());
    if (!text.empty()) {
        // The colour follows the price's relation to the base price. A row without price text
        // keeps its label and may still show a volume.
        dc.setTextColor(VXColor::fromUInt(getCompareColorEx(cell.price, base)));
        dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &priceRect,
                     DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    }
    if (cell.hasVolume) {
        wchar_t vol[16];
        std::swprintf(vol, 16, L"%d", cell.volume);
        RECT volRect{priceRect.right + px(4), rowRect.top, rowRect.right - px(8), rowRect.bottom};
        dc.setTextColor(st.volume);
        dc.drawTextW(vol, -1, &volRect, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    }
}

void DlgFiveQuote::onPaint(VXDC& dc, const RECT& clip) {
    fillBackground(dc);
    if (!notify()) VX_ASSERT_FAIL();
    // Whatever this paint leaves on screen is what a click hands over: the
    // rows it draws take the new ladder, rows outside the clip keep theirs.
    const std::optional<FiveQuoteLadder> before = std::move(m_painted);
    // A moved-from optional still counts as holding a value, so it must be reset; the early
    // returns below then leave nothing to click.
    m_painted.reset();
    if (!m_key) return;
    CodeInfoBasePtr info = m_key->getCodeInfoBase();
    if (!info) return;
    // One snapshot per paint; only the ladder built from it is kept.
    QuoteDataPtr quote = VXQuotation::getInstance().getQuoteData(CodeKey(m_key).getTradeCodeKey());
    if (!quote) return;
    const FiveQuoteLadder ladder = FiveQuoteLadder::build(*quote, info->priceTick);
    const double base = quote->getBasePrice();
    const QuoteBoxStyle& st = boxStyle();
    const RECT box = getRect();
    const int32_t rowH = px(kRowHeight);
    // Rows count from 1: at scale 1 row 3 covers 48 to 72 below the box's top.
    auto rowRect = [&](int row) { return RECT{box.left, box.top + (row - 1) * rowH, box.right, box.top + row * rowH}; };
    auto separator = [&](int32_t y) {
        if (!st.separator.isNone()) dc.drawLine(box.left, y, box.right, y, st.separator);
    };
    auto limitImage = [&](int row, const std::shared_ptr<VXBitmap>& image) {
        if (!image) return;
        const RECT rr = rowRect(row);
        const int32_t side = px(kLimitImage), top = rr.top + (rowH - side) / 2;
        const RECT ir{box.right - px(8) - side, top, box.right - px(8), top + side};
        dc.drawBitmap(image.get(), ir);
    };
    const MainThemes& theme = MainThemes::getInstance();
    for (int row = 1; row <= FiveQuoteLadder::kRows; ++row)
        drawRow(dc, ladder, row, kLabels[row], info->priceDecimals, base, rowRect(row));
    // Starts from the rows of the previous paint, or from a default ladder when there was none, so
    // that rows outside the clip keep what the screen still shows.
    m_painted = before ? *before : FiveQuoteLadder();
    const auto [priceLeft, priceRight] = priceColumn();
    for (int row = 1; row <= FiveQuoteLadder::kRows; ++row) {
        const RECT r = rowRect(row);
        const RECT cell{priceLeft, r.top, priceRight, r.bottom};
        // Strict comparisons: a price cell that merely touches the clip's edge was not redrawn and
        // keeps its old price.
        if (cell.left < clip.right && clip.left < cell.right && cell.top < clip.bottom && clip.top < cell.bottom)
            m_painted->takeRow(row, ladder);
    }
    // Drawn after the rows so that the images lie on top, at the right end of the two limit rows.
    // At scale 1 the 14-unit square sits (24 - 14) / 2 = 5 below the row's top.
    limitImage(FiveQuoteLadder::kUpperRow, theme.upperLimitImage);
    limitImage(FiveQuoteLadder::kLowerRow, theme.lowerLimitImage);
    // The three lines set off the upper limit, divide asks from bids and set off the lower limit.
    separator(box.top + rowH);
    separator(box.top + FiveQuoteLadder::kBestAskRow * rowH);
    separator(box.top + (FiveQuoteLadder::kRows - 1) * rowH);
}
