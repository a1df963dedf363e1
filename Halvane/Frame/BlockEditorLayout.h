#pragma once
// What the two list editors share about their window: the size, the DPI
// scale of their 96-DPI units, the right-hand button column, the buttons
// that close them and how their openers run them. UI thread only.

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "Include/VXLog.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Dialogs/VXDlgWndModal.h"
#include "VXCtrl/VXUIBase.h"
#include "VXCtrl/VXWnd.h"

namespace blockeditor {

// 96-DPI units.
inline constexpr int kWidth = 984, kHeight = 680, kMargin = 8, kButtonW = 80, kButtonH = 20;

struct Scale {
    float x = 1.0f, y = 1.0f;
    int32_t X(int v) const { return static_cast<int32_t>(std::lround(v * x)); }
    int32_t Y(int v) const { return static_cast<int32_t>(std::lround(v * y)); }
};

inline Scale scaleOf(const VXUIBase& view) {
    const VXWnd* wnd = view.getWnd();
    return wnd ? Scale{wnd->getScaleX(), wnd->getScaleY()} : Scale{};
}

inline SIZE preferredSize(const VXUIBase& view) {
    const Scale s = scaleOf(view);
    return {s.X(kWidth), s.Y(kHeight)};
}

// Stacks buttons in the right column of r from y down, kMargin apart.
inline void stackButtons(const RECT& r, const Scale& s, int32_t y, std::initializer_list<VXButtonView*> buttons) {
    const int32_t right = r.right - s.X(kMargin), left = right - s.X(kButtonW);
    for (VXButtonView* b : buttons) {
        b->setRect(RECT{left, y, right, y + s.Y(kButtonH)});
        y += s.Y(kButtonH) + s.Y(kMargin);
    }
}

// "确定" and "关闭" stacked so that "关闭" ends kMargin above r's bottom.
inline void stackCloseButtons(const RECT& r, const Scale& s, VXButtonView& ok, VXButtonView& close) {
    stackButtons(r, s, r.bottom - s.Y(kMargin) - 2 * s.Y(kButtonH) - s.Y(kMargin), {&ok, &close});
}

// "确定" ends the loop with 2, "关闭" with 4; the openers use neither.
inline void closeEditor(VXUIBase& view, bool ok) {
    if (VXWnd* wnd = view.getWnd()) wnd->closeWnd(ok ? DlgResult::Yes : DlgResult::Dismiss);
}

// Builds the editor's window over the caller's, runs it modal, destroys it.
template <class Wnd>
void runEditor(VXUIBase* caller, const wchar_t* title, uint32_t style) {
    Wnd dlg(caller ? caller->getWnd() : nullptr, title, style);
    if (!dlg.wnd.show(0)) {
        VX_ASSERT_FAIL();
        return;
    }
    dlg.wnd.doModal();
    dlg.wnd.destroyWnd();
}

}  // namespace blockeditor
