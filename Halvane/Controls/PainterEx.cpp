/*
 * Places the mark by measuring the caller's text again rather than being told where it ended. Both
 * drawMaster overloads lead to drawMasterMark, which checks kind and text before it touches the
 * context, then selects one font to measure and another to draw, putting the earlier font back
 * each time.
 */
#include "Halvane/Controls/PainterEx.h"

#include "Halvane/Controls/Themes.h"
#include "Include/VXLog.h"
#include "VXCtrl/Render/VXDC.h"

namespace {

UINT markAlignFlag(uint8_t align) { return align == 1 ? DT_LEFT : align == 2 ? DT_RIGHT : DT_CENTER; }

void drawMasterMark(VXDC& dc, const wchar_t* text, const RECT& cell, uint8_t align, const VXFontRes* markFont, uint8_t kind,
              const VXFontRes* textFont, bool ownTextFont) {
    if (kind == kMarkNone) return;
    if (kind != kMarkMain && kind != kMarkSecond) {
        VXLOG_WARN("drawMaster: unknown mark kind {}", kind);
        return;
    }
    if (!text || !*text) return;
    const MainThemes& theme = MainThemes::getInstance();
    VXColor colour = kind == kMarkMain ? theme.majorMarker : theme.minorMarker;
    colour.a = 255;  // the theme's alpha is no part of a text colour
    dc.setTextColor(colour);

    // The flag, not a null textFont, decides whether a font is selected for measuring.
    const VXFontRes* before = ownTextFont ? dc.selectFont(textFont) : nullptr;
    const RECT measured = dc.textRect(text, cell, DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER | markAlignFlag(align));
    if (ownTextFont) dc.selectFont(before);

    const VXFontRes* old = dc.selectFont(markFont);
    // With the text measured to 60 in a cell ending at 80, the mark gets 61 to 80; text reaching
    // 79 or further leaves no width, and the mark is dropped.
    RECT mark{measured.right + 1, cell.top, cell.right, measured.bottom};
    if (mark.left < mark.right) dc.drawTextW(kind == kMarkMain ? L"主" : L"次", 1, &mark, DT_SINGLELINE | DT_NOPREFIX);
    dc.selectFont(old);
}

}  // namespace

void drawMaster(VXDC& dc, const wchar_t* text, const RECT& cell, uint8_t align, const VXFontRes* markFont,
                uint8_t kind, const VXFontRes* textFont) {
    drawMasterMark(dc, text, cell, align, markFont, kind, textFont, true);
}

void drawMaster(VXDC& dc, const wchar_t* text, const RECT& cell, uint8_t align, const VXFontRes* markFont,
                uint8_t kind) {
    drawMasterMark(dc, text, cell, align, markFont, kind, nullptr, false);
}
