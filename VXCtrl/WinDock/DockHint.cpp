/*
 * Paints a grey two-line hint in the middle of a dock, with a rounded frame around it. Both boxes
 * are sized from the measured first line, and nothing is painted without a theme font.
 */
#include "VXCtrl/WinDock/DockHint.h"

#include <cmath>
#include <string_view>

#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/VXUITheme.h"

namespace {
constexpr std::wstring_view kHint = L"请到菜单栏“功能”下拉列表\r\n选择要组合的功能窗口";
constexpr int kArcUnits = 15;

RECT centred(const RECT& outer, int32_t w, int32_t h) {
    int32_t left = outer.left + (outer.right - outer.left - w) / 2;
    int32_t top = outer.top + (outer.bottom - outer.top - h) / 2;
    return {left, top, left + w, top + h};
}
}  // namespace

void paintDockHint(VXDC& dc, const RECT& dock, int dpi) {
    VXUITheme* theme = getCurrentTheme();
    VXFontRes* font = theme ? theme->textFont2.getFont(dpi) : nullptr;
    if (!font) return;
    std::wstring_view first = kHint.substr(0, kHint.find(L'\r'));
    SIZE line = font->getTextSize(first.data(), static_cast<int>(first.size()));
    const VXColor grey(127, 127, 127);
    // The frame below has the same width but twice the height: a 200 by 20 line gives a 240 by 40
    // text box inside a 240 by 80 frame.
    RECT text = centred(dock, line.cx + 2 * line.cy, 2 * line.cy);
    const VXFontRes* old = dc.selectFont(font);
    VXColor oldColour = dc.setTextColor(grey);
    dc.drawTextW(kHint.data(), static_cast<int>(kHint.size()), &text, DT_CENTER);
    dc.setTextColor(oldColour);
    dc.selectFont(old);
    // Scales the corner with the DPI: 15 at 96, 23 at 144 (22.5 rounded up).
    int arc = static_cast<int>(std::lround(kArcUnits * dpi / 96.0));
    dc.drawRoundFrame(centred(dock, line.cx + 2 * line.cy, 4 * line.cy), arc, arc, VXPen{grey, 3.0f, 1.0f});
}
