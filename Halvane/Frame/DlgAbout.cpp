/*
 * Paints a view of fixed size: an icon centred near the top and three centred lines of text below
 * it. onPaint() asks lines() for the texts with their rectangles, and lines() starts from the
 * bottom of iconRect(), so moving the icon moves the text too. Sizes are 96-DPI units multiplied
 * by the window's scale, or by 1.0 while there is no window. When a size message finds the view at
 * another size than getSize() gives, onSize() posts a task that corrects the window.
 */
#include "Halvane/Frame/DlgAbout.h"

#include "Halvane/Configure/Configs.h"
#include "Halvane/Controls/Themes.h"
#include "Halvane/HalvaneApp.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/Render/VXBitmap.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/VXWnd.h"

DlgAbout::DlgAbout(std::function<std::wstring()> version) : m_version(std::move(version)) {
    // The style stays null under a theme of another type; then lines() returns nothing and
    // onPaint() leaves out the background, but the icon is still drawn.
    if (auto* theme = dynamic_cast<MainThemes*>(getCurrentTheme())) m_aboutStyle = &theme->about;
    m_icon = VXBitmap::create(L"Icon.png");
    if (!m_version) {
        m_version = [] {
            const HalvaneApp* app = HalvaneApp::get();
            return app ? app->getAppVersionText() : std::wstring();
        };
    }
}

DlgAbout::~DlgAbout() = default;

SIZE DlgAbout::getSize(int32_t, int32_t) {
    const float sx = getWnd() ? getWnd()->getScaleX() : 1.0f, sy = getWnd() ? getWnd()->getScaleY() : 1.0f;
    return SIZE{static_cast<int32_t>(kWidth * sx), static_cast<int32_t>(kHeight * sy)};
}

void DlgAbout::onSize() {
    VXWnd* wnd = getWnd();
    HWND h = wnd ? wnd->getHWND() : nullptr;
    VXAppBase* app = VXAppBase::getApp();
    // The window is resized only when this view is its root, since the view then stands for the
    // whole client area.
    if (!h || !app || wnd->getRoot() != this) return;
    const SIZE want = getSize(0, 0);
    const RECT r = getRect();
    // This test ends the cycle: the resize posted below brings another size message, which stops
    // here once the size fits.
    if (rectWidth(r) == want.cx && rectHeight(r) == want.cy) return;
    // After the size message: the window's geometry is being taken from the window
    // manager while it is handled.
    app->uiThread().post([h, want] {
        // The task captures the handle and the size, not the view, so it can run after the view is
        // gone. It gives up on a destroyed, maximized or minimized window.
        UIPlatform& p = UIPlatform::get();
        RECT outer{}, client{};
        if (!p.isWindow(h) || p.isZoomed(h) || p.isIconic(h) || !p.getWindowRect(h, &outer) ||
            !p.getClientRect(h, &client))
            return;
        // Adding the client area's shortfall to the outer size leaves the frame's share as it is.
        // A client 420 wide where 428 is wanted gives dx = 8, so an outer width of 436 becomes
        // 444.
        const int dx = want.cx - rectWidth(client), dy = want.cy - rectHeight(client);
        if (dx == 0 && dy == 0) return;
        p.setWindowPos(h, nullptr, 0, 0, rectWidth(outer) + dx, rectHeight(outer) + dy,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
}

RECT DlgAbout::iconRect() const {
    const float sx = getWnd() ? getWnd()->getScaleX() : 1.0f, sy = getWnd() ? getWnd()->getScaleY() : 1.0f;
    const RECT r = getRect();
    const int w = static_cast<int>(kIconSide * sx), h = static_cast<int>(kIconSide * sy);
    // At scale 1, in a view 428 wide placed at 0,0, the icon's left is (428 - 80) / 2 = 174, its
    // top 41 and its bottom 121.
    const int left = r.left + (rectWidth(r) - w) / 2, top = r.top + static_cast<int>(kIconTop * sy);
    return RECT{left, top, left + w, top + h};
}

std::vector<DlgAbout::Line> DlgAbout::lines(VXDC& dc) {
    std::vector<Line> out;
    if (!m_aboutStyle) return out;
    const RECT r = getRect();
    const int gap = static_cast<int>(kGap * (getWnd() ? getWnd()->getScaleY() : 1.0f));
    const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
    const VXFontRes* old = dc.getFont();
    // Each line starts one gap below the last; an empty line takes no height.
    int top = iconRect().bottom + gap;
    auto add = [&](std::wstring text, const VXFont& font) {
        dc.selectFont(font.getFont(dpi));
        // An empty text still moves the next line down by one gap. With the icon's bottom at 121
        // the first line starts at 129, and if it is 20 high the second starts at 157.
        const int height = text.empty() ? 0 : dc.getTextExtent(text.c_str(), static_cast<int>(text.size())).cy;
        out.push_back({std::move(text), &font, RECT{r.left, top, r.right, top + height}});
        top += height + gap;
    };
    add(Configs::getInstance().appName, m_aboutStyle->title);
    add(m_version(), m_aboutStyle->numeric);
    add(Configs::getInstance().copyRight, m_aboutStyle->text);
    // Measuring selected other fonts into the caller's context, so the font found on entry is put
    // back.
    dc.selectFont(old);
    return out;
}

void DlgAbout::onPaint(VXDC& dc, const RECT&) {
    const RECT r = getRect();
    if (m_aboutStyle && !m_aboutStyle->background.isNone()) dc.fillRectA(r, m_aboutStyle->background);
    if (m_icon && m_icon->image()) dc.drawBitmap(m_icon.get(), iconRect());
    const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
    const VXFontRes* old = dc.getFont();
    for (Line& line : lines(dc)) {
        if (line.text.empty()) continue;
        dc.selectFont(line.font->getFont(dpi));
        // DT_NOPREFIX draws an ampersand in the text as it is instead of underlining the next
        // character.
        dc.drawTextW(line.text.c_str(), static_cast<int>(line.text.size()), &line.rect,
                     DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    dc.selectFont(old);
}
