/*
 * Lays out an order box's message lines beside its warning icon. ensureWrapped breaks m_lines
 * once, at the width that margins and icon leave free; the number of lines then gives
 * contentHeight, which in turn sizes the box in boxSize and places the text in blockTop.
 */
#include "TradeUI/DlgTrade/DlgErrorBase.h"

#include <algorithm>

#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"

using namespace OrderBoxLayout;

DlgErrorBase::DlgErrorBase(MsgColorLines lines)
    : m_lines(std::move(lines)), m_icon(VXBitmap::create(L"Warning.png")) {}

// A character width of 0 gives 1 instead of a division by zero. wrap passes 440 - 40 - 25 - 10 =
// 365 units, so 14-pixel characters at 96 DPI give 26 per line.
int DlgErrorBase::wrapChars(int width96) const {
    const int w = cjkWidth();
    return std::max(w > 0 ? sx(width96) / w : 1, 1);
}

void DlgErrorBase::wrap() { m_lines.adjustLines(wrapChars(kBoxWidth - 2 * kMargin - kIconColumn - kIconGap)); }

void DlgErrorBase::ensureWrapped() {
    if (m_wrapped) return;
    m_wrapped = true;
    wrap();
}

int DlgErrorBase::contentHeight(int n) const { return n <= 0 ? 0 : (lineHeight() + sy(8)) * n - sy(8); }

int DlgErrorBase::blockTop(int content) const {
    const RECT r = getRect();
    return r.top + sy(10) + (rectHeight(r) - 3 * sy(10) - sy(26) - content) / 2;
}

SIZE DlgErrorBase::boxSize(int content) const {
    return {sx(kBoxWidth), std::max(sy(150), sy(26) + 3 * sy(10) + content)};
}

VXColor DlgErrorBase::textColor() const {
    const VXUITheme* theme = getCurrentTheme();
    return theme ? theme->pal(Pal::KeyText) : VXColor(54, 54, 54);
}

VXColor DlgErrorBase::warningColor() const {
    const VXUITheme* theme = getCurrentTheme();
    return theme ? theme->pal(Pal::PositiveRed) : VXColor(230, 34, 34);
}

RECT DlgErrorBase::drawIconLines(VXDC& dc, const RECT& start, int iconGap, int lineHeight, int lineGap,
                                 const std::vector<ColorLinePiece>& pieces, VXColor defaultColor) {
    // An icon wider than its column pushes the text right: at scale 1 a 31-wide icon is drawn from
    // 3 left of the start to 28, and the gap follows from there.
    int iconRight = start.left + sx(kIconColumn);
    if (const VXBitmap* image = icon()) {
        const float s = getWnd() ? getWnd()->getScaleX() : 1.0f;
        const int w = static_cast<int>(image->getWidth() * s), h = static_cast<int>(image->getHeight() * s);
        const int left = start.left + (sx(kIconColumn) - w) / 2;
        dc.drawBitmap(image, {left, start.top, left + w, start.top + h});
        iconRight = std::max(iconRight, left + w);
    }
    RECT lines = start;
    lines.left = iconRight + iconGap;
    return drawLines(dc, lines, lineHeight, lineGap, pieces, defaultColor);
}
