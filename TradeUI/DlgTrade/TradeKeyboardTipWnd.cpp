/*
 * Draws the keyboard mode's tip windows and, in the main one, catches the keys. The main tip
 * passes each key to TradeKeyboard and reports back those that ran a shortcut. When it can't take
 * the keyboard, or loses it, it sets a timer whose tick calls showTips, which shows the tips and
 * tries to take the keyboard again. The loop ends when the keyboard is taken, or when the mode is
 * stopped or paused.
 */
#include "TradeUI/DlgTrade/TradeKeyboardTipWnd.h"

#include "Halvane/Controls/Themes.h"
#include "Include/VXTiming.h"
#include "TradeUI/DlgTrade/TradeKeyboard.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/VXUITheme.h"

namespace {

constexpr int kTipWidth = 380, kTipHeight = 26;

RECT tipRectOn(const MonitorInfo& m, uint32_t dpi) {
    // Sizes are given for 96 dpi. At 144 dpi the tip is 570 by 39, and on a monitor spanning 0 to
    // 1920 it runs from 675 to 1245.
    const int w = kTipWidth * static_cast<int>(dpi) / 96, h = kTipHeight * static_cast<int>(dpi) / 96;
    const int left = m.rcMonitor.left + (rectWidth(m.rcMonitor) - w) / 2;
    return {left, m.rcMonitor.top, left + w, m.rcMonitor.top + h};
}

}  // namespace

TradeKeyboardTipWnd::TradeKeyboardTipWnd(TradeKeyboard& keyboard, const MonitorInfo& monitor)
    : m_keyboard(keyboard), m_dpi(monitor.dpi ? monitor.dpi : 96) {
    // The place is worked out once from the monitor passed in, so a changed monitor layout needs
    // new tips from createTips. A dpi of 0 counts as 96, which avoids an empty rectangle.
    m_rect = tipRectOn(monitor, m_dpi);
    setDpi(m_dpi);
}

TradeKeyboardTipWnd::~TradeKeyboardTipWnd() = default;

void TradeKeyboardTipWnd::showTip() {
    setDpi(m_dpi);
    show(m_rect);
}

void TradeKeyboardTipWnd::hideTip() {
    if (m_hwnd) UIPlatform::get().showWindow(m_hwnd, SW_HIDE);
}

void TradeKeyboardTipWnd::repaintTip() {
    if (m_hwnd) UIPlatform::get().invalidateRect(m_hwnd, nullptr, false);
}

void TradeKeyboardTipWnd::draw(VXDC& dc, const RECT&) {
    const VXUITheme* theme = getCurrentTheme();
    // The cast gives null for a theme that is not a MainThemes, and for no theme; the text colour
    // then falls back to white.
    const auto* app = dynamic_cast<const MainThemes*>(theme);
    RECT client{};
    UIPlatform::get().getClientRect(m_hwnd, &client);
    dc.fillRectA(client, theme ? theme->pal(Pal::Brand) : VXColor(252, 110, 32));
    const wchar_t* text = m_keyboard.tipText();
    // The background is already filled, so a tip without text or theme still shows as a coloured
    // bar.
    if (!text || !*text || !theme) return;
    const VXFontRes* old = dc.selectFont(theme->textFont.getFont(static_cast<int>(m_dpiX)));
    const VXColor oldColour = dc.setTextColor(app ? app->invertText : VXColor(255, 255, 255));
    dc.drawTextW(text, -1, &client, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc.setTextColor(oldColour);
    dc.selectFont(old);
}

void TradeKeyboardTipWndMain::showTip() {
    TradeKeyboardTipWnd::showTip();
    // Letters are shortcuts here: the input method must not compose them.
    disableIME();
    UIPlatform& p = UIPlatform::get();
    // On failure the tip hides and tries again later; since the retry comes back through showTips
    // to this function, it repeats until it succeeds or the mode no longer runs.
    if (m_hwnd && p.takeKeyboard(m_hwnd)) return;
    hideTip();
    if (m_hwnd)
        p.setTimer(m_hwnd, kRetryTimer, static_cast<UINT>(TimingProfile::getInstance().keyboardTipRetry.count()));
}

void TradeKeyboardTipWndMain::onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) {
    VXWnd::onKeyboard(code, key, info);
    const TradeShortKey handled = m_keyboard.onKey(code, key, info);
    // keyHandled follows the finished action, and a key code of 0 means no shortcut ran, so such
    // keys are not counted.
    if (handled.keyCode != 0) m_keyboard.keyHandled(handled);
}

void TradeKeyboardTipWndMain::onKillFocus() {
    VXWnd::onKillFocus();
    // onFocusLost hides the tips first; the timer then starts only if the mode still has an owner
    // and is not paused, so a deliberate stop or pause is not undone.
    m_keyboard.onFocusLost();
    if (m_keyboard.owner() && !m_keyboard.isPaused() && m_hwnd)
        UIPlatform::get().setTimer(m_hwnd, kRefocusTimer,
                                   static_cast<UINT>(TimingProfile::getInstance().keyboardTipRefocus.count()));
}

void TradeKeyboardTipWndMain::onTimer(int id) {
    if (id != kRefocusTimer && id != kRetryTimer) return;
    // A window timer repeats until killed, so it is stopped to fire once. This must come before
    // showTips, which may set the retry timer under the same id again.
    if (m_hwnd) UIPlatform::get().killTimer(m_hwnd, static_cast<UINT_PTR>(id));
    m_keyboard.showTips();
}
