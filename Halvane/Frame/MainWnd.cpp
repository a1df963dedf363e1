#include "Halvane/Frame/MainWnd.h"

#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXApp.h"
#include "VXUtility/Json/Json.h"

namespace {
MainWnd* g_mainWnd = nullptr;

JObj windowObject(const JObj& layout) { return JObj(layout.get("Window")); }
}  // namespace

MainWnd::MainWnd(const JObj& layout) : VXSizeBoxWnd(windowObject(layout)) {
    if (VXUITheme* theme = getCurrentTheme()) m_panels.setStyle(&theme->lightPanel);
    if (m_title.empty()) {
        // The frame was created with the layout's title: none, so the program's name.
        if (VXAppBase* app = VXAppBase::getApp()) m_title = app->getAppName();
        if (getHWND()) UIPlatform::get().setWindowText(getHWND(), m_title);
    }
    setRoot(&m_panels);
    if (g_mainWnd) VX_ASSERT_FAIL();
    g_mainWnd = this;
}

MainWnd::~MainWnd() {
    if (g_mainWnd == this) g_mainWnd = nullptr;
    destroyWnd();
}

MainWnd* MainWnd::get() { return g_mainWnd; }

void MainWnd::showByLayout(const JObj& layout) {
    JValue isMax = windowObject(layout).get("isMax");
    show(isMax.isBool() && !isMax.toBool() ? 0 : 1);
}

void MainWnd::close() {
    // The main frame's questions before closing join here; for now it may.
    postClose();
}

bool MainWnd::onClose() {
    close();
    return false;
}

void MainWnd::onDestroy() {
    VXSizeBoxWnd::onDestroy();
    if (g_mainWnd == this) g_mainWnd = nullptr;
    UIPlatform::get().postQuitMessage(0);
}
