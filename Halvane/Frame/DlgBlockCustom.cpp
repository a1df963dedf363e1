#include "Halvane/Frame/DlgBlockCustom.h"

#include <cmath>

#include "Include/VXLog.h"
#include "VXCtrl/Theme/VXUITheme.h"

DlgBlockCustom::DlgBlockCustom() {
    addChild(&m_ok);
    addChild(&m_close);
    if (VXUITheme* theme = getCurrentTheme()) {
        setStyle(&theme->dialogPanel);
        m_ok.setButtonStyle(&theme->primaryButton);
    }
}

float DlgBlockCustom::scale() const { return getWnd() ? getWnd()->getScaleX() : 1.0f; }

SIZE DlgBlockCustom::getSize(int32_t, int32_t) {
    const float s = scale();
    return {static_cast<int32_t>(std::lround(kWidth * s)), static_cast<int32_t>(std::lround(kHeight * s))};
}

void DlgBlockCustom::onSize() {
    const RECT r = getRect();
    const float s = scale();
    auto px = [s](int v) { return static_cast<int32_t>(std::lround(v * s)); };
    const int32_t bottom = r.bottom - px(kMargin), top = bottom - px(kButtonH);
    const RECT close{r.right - px(kMargin) - px(kButtonW), top, r.right - px(kMargin), bottom};
    m_close.setRect(close);
    m_ok.setRect(RECT{close.left - px(kMargin) - px(kButtonW), top, close.left - px(kMargin), bottom});
}

void DlgBlockCustom::onButtonClicked(VXButtonView* button) {
    if (button != &m_ok && button != &m_close) return;
    if (VXWnd* wnd = getWnd()) wnd->closeWnd(button == &m_ok ? DlgResult::Yes : DlgResult::Dismiss);
}

void showBlockCustom(VXUIBase* caller) {
    WndBlockCustom dlg(caller ? caller->getWnd() : nullptr, DlgBlockCustom::kTitle, DlgBlockCustom::kWndStyle);
    if (!dlg.wnd.show(0)) {
        VX_ASSERT_FAIL();
        return;
    }
    dlg.wnd.doModal();
    dlg.wnd.destroyWnd();
}
