/*
 * Builds the frame window straight from a saved layout: the constructor turns the flags and the
 * title into a style and a text, then create makes the native window and runs onCreate and onSize.
 * The base constructor reads the restored rect before that.
 */
#include "VXCtrl/VXSizeBoxWnd.h"

#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/VXApp.h"
#include "VXUtility/Json/Json.h"

VXSizeBoxWnd::VXSizeBoxWnd(const JObj& layout) : VXWnd(layout) {
    DWORD initial = 0;
    JValue isMax = layout.get("isMax"), isMin = layout.get("isMin");
    // Maximised wins when both flags are true.
    if (isMax.isBool() && isMax.toBool()) initial = WS_MAXIMIZE;
    else if (isMin.isBool() && isMin.toBool()) initial = WS_MINIMIZE;
    JValue title = layout.get("Title");
    m_title = title.isStr() ? title.toStrW() : std::wstring();
    create(m_title, initial, m_restoredRect);
}

void VXSizeBoxWnd::create(const std::wstring& title, DWORD initialStyle, RECT rect) {
    if (m_hwnd) return;
    UIPlatform& p = UIPlatform::get();
    VXAppBase* app = VXAppBase::getApp();
    if (!app) {
        VX_ASSERT_FAIL();
        return;
    }
    if (isRectEmpty(rect)) rect = p.primaryMonitor().rcWork;
    HWND hwnd = app->uiThread().createWnd(this, 0, L"VexoPopWnd", title,
                                          WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                                          rect.left, rect.top, rectWidth(rect), rectHeight(rect),
                                          nullptr);
    if (!hwnd) {
        VX_ASSERT_FAIL();
        return;
    }
    // initialStyle reaches the window only here, not in the creation call.
    p.setStyle(hwnd, initialStyle | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    onCreate();
    // Without a root view this returns at once; setRoot sizes a later one.
    onSize(rect);
}
