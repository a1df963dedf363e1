#include "Halvane/Frame/WndPopError.h"

#include "Halvane/Frame/MainWnd.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXApp.h"

namespace {

constexpr uint32_t kStyle = VXWndStyle::Framed | VXWndStyle::NoMaximize | VXWndStyle::NoMinimize |
                            VXWndStyle::NoSizing | VXWndStyle::NoIcon | VXWndStyle::Topmost;
// Shown without activation, then made topmost: the user keeps typing where they were.
constexpr uint32_t kShowNoActivateTopmost = 3 | 0x20;
constexpr int kAutoCloseTimer = 0;

PopErrorLogic::Rect toRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

PopErrorLogic::Rect workArea(std::optional<PopErrorLogic::Point> near) {
    UIPlatform& p = UIPlatform::get();
    const MonitorInfo monitor = near ? p.monitorFromPoint(POINT{near->x, near->y}) : p.primaryMonitor();
    return toRect(monitor.rcWork);
}

std::optional<PopErrorLogic::Rect> mainRect() {
    MainWnd* main = MainWnd::get();
    HWND hwnd = main ? main->getHWND() : nullptr;
    UIPlatform& p = UIPlatform::get();
    if (!hwnd || !p.isWindowVisible(hwnd) || p.isIconic(hwnd)) return std::nullopt;
    RECT r{};
    if (!p.getWindowRect(hwnd, &r)) return std::nullopt;
    return toRect(r);
}

bool exiting() {
    VXAppBase* app = VXAppBase::getApp();
    return !app || app->isExiting();
}

}  // namespace

DlgPopError::DlgPopError() {
    addChild(&m_label);
    // Without the theme's panel the window showed black behind the text.
    if (VXUITheme* theme = getCurrentTheme()) {
        setStyle(&theme->fontPanel);
        m_label.setLabelStyle(&theme->keyLabel);
    }
    m_icon = VXBitmap::create(L"Error.png");
}

int DlgPopError::scaled(int units, bool vertical) const {
    const VXWnd* wnd = getWnd();
    return static_cast<int>(units * (wnd ? (vertical ? wnd->getScaleY() : wnd->getScaleX()) : 1.0f));
}

// The error box's measures (96-DPI units): a 20 margin, the 25 icon, 10 before the text.
void DlgPopError::onSize() {
    const RECT r = getRect();
    m_label.setRect(RECT{r.left + scaled(20 + 25 + 10, false), r.top + scaled(16, true), r.right - scaled(20, false),
                         r.bottom - scaled(16, true)});
}

void DlgPopError::onPaint(VXDC& dc, const RECT&) {
    if (VXUITheme* theme = getCurrentTheme(); theme && !theme->fontPanel.background.isNone())
        dc.clear(theme->fontPanel.background);
    if (!m_icon || !m_icon->image()) return;
    const int left = getRect().left + scaled(20, false), top = getRect().top + scaled(16, true);
    dc.drawBitmap(m_icon.get(), RECT{left, top, left + scaled(m_icon->getWidth(), false),
                                     top + scaled(m_icon->getHeight(), true)});
}

WndPopError::WndPopError() : VXWnd(L"错误信息", kStyle, nullptr), m_logic(workArea, mainRect, exiting) {
    setRoot(&m_panel);
}

WndPopError::~WndPopError() {
    destroyWnd();
    // The panel is a member: it leaves the window before the members go.
    setRoot(nullptr);
}

void WndPopError::showRecord(const Logs::LogMsg& record) {
    if (!m_logic.showRecord(record)) return;
    const PopErrorLogic::Rect& at = m_logic.rect();
    RECT rect{at.left, at.top, at.right, at.bottom};
    UIPlatform& p = UIPlatform::get();
    setTitle(m_logic.caption());
    if (!m_hwnd) {
        RECT created = rect;
        if (!_createWnd(nullptr, created, m_style, 0)) return;
        // The first window of a monitor with another scale: placed again at its size.
        if (getScaleX() != 1.0f || getScaleY() != 1.0f) {
            m_logic.setScale(getScaleX(), getScaleY());
            m_logic.showRecord(record);
            const PopErrorLogic::Rect& scaled = m_logic.rect();
            rect = {scaled.left, scaled.top, scaled.right, scaled.bottom};
        }
    }
    p.setWindowText(m_hwnd, m_logic.caption());
    show(kShowNoActivateTopmost);
    setRect(rect);
    // A running timer is replaced; a pinned window (clicked, or an order or money
    // fault) runs none.
    if (m_timerId) killTimer(&m_panel, kAutoCloseTimer);
    m_timerId = m_logic.timerRunning() ? setTimer(&m_panel, kAutoCloseTimer, m_logic.timerMs()) : 0;
    m_panel.setText(m_logic.body());
}

void WndPopError::pin() {
    m_logic.onMouseDown();
    if (m_timerId) killTimer(&m_panel, kAutoCloseTimer);
    m_timerId = 0;
}

void WndPopError::onNCMouse(UINT msg, POINT pt) {
    if (msg == WM_NCLBUTTONDOWN) pin();
    VXWnd::onNCMouse(msg, pt);
}

void WndPopError::onMouse(uint32_t code, POINT pt, MouseInfo* info) {
    if (code == WndMsg::LButtonDown) pin();
    VXWnd::onMouse(code, pt, info);
}

bool WndPopError::onClose() {
    m_logic.onClose();
    if (m_timerId) killTimer(&m_panel, kAutoCloseTimer);
    m_timerId = 0;
    return true;
}

void WndPopError::onTimer(int wndTimerId) {
    if (wndTimerId != m_timerId || !m_timerId) {
        VXWnd::onTimer(wndTimerId);
        return;
    }
    killTimer(&m_panel, kAutoCloseTimer);
    m_timerId = 0;
    // Through the close request, as a click on the close box would.
    if (m_logic.onTimer() && m_hwnd) UIPlatform::get().postMessage(m_hwnd, WM_CLOSE, 0, 0);
}
