#include "VXCtrl/WinDock/VXDockWnd.h"

#include "Include/VXLog.h"
#include "VXCtrl/IMainWndNotify.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/WinDock/VXDockNavigate.h"
#include "VXCtrl/WinDock/VXUIDock.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"

// No frame of the window manager: its title bar would move the window past the drop
// targets (the manager's move loop tells the program nothing). The root dock draws the
// window's border and caption strip and drives our own move and sizing loops.
VXDockWnd::VXDockWnd(const std::wstring& title, VXUIDock* root) : VXWnd(title, VXWndStyle::SizingBorder, root) {
    VXDockWnds::getInstance().add(this);
}

VXDockWnd::VXDockWnd(const JObj& layout) : VXWnd(JObj(layout.get("Window"))) {
    JObj window(layout.get("Window"));
    auto* root = new __NewLife<VXUIDock>();
    root->loadLayout(layout);
    root->tree().setWindowRoot(true);
    setRoot(root);
    JValue title = window.get("Title");
    m_title = title.isStr() ? title.toStrW() : std::wstring();
    // A window saved minimised comes back minimised, even when it was maximised before.
    m_restoredShow = window.get("isMin").toBool() ? 3 : window.get("isMax").toBool() ? 2 : 1;
    VXDockWnds::getInstance().add(this);
}

VXDockWnd::~VXDockWnd() {
    VXDockNavigate::getInstance().forget(this);
    VXDockWnds::getInstance().remove(this);
}

VXUIDock* VXDockWnd::dock() const { return dynamic_cast<VXUIDock*>(getRoot()); }

bool VXDockWnd::createRestored() {
    RECT rect = m_restoredRect;
    // Like a torn-off window: the root dock's caption strip and border move and size it.
    return _createWnd(nullptr, rect, VXWndStyle::SizingBorder, m_restoredShow);
}

bool VXDockWnd::handleWndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (msg) {
        case WM_NCLBUTTONDOWN:
            if (wParam == static_cast<WPARAM>(HTCAPTION)) m_moving = true;
            break;
        case WM_NCLBUTTONUP:
        case WM_EXITSIZEMOVE:
            m_moving = false;
            break;
        // Where a floating window stands, how big and whether it shows are saved
        // with the window layout.
        case WM_MOVE:
        case WM_SIZE:
        case WM_SHOWWINDOW:
            IMainWndNotify::layoutChanged();
            break;
        default:
            break;
    }
    return VXWnd::handleWndProc(msg, wParam, lParam, result);
}

void VXDockWnd::onDestroy() {
    VXWnd::onDestroy();
    IMainWndNotify::layoutChanged();
    VXDockNavigate::getInstance().forget(this);
    // The object goes after the message that destroyed its window.
    if (VXAppBase* app = VXAppBase::getApp()) app->uiThread().post([this] { delete this; });
}

void VXDockWnd::saveLayout(JObjMut& obj) {
    VXUIDock* root = dock();
    if (!VX_ASSERT(root != nullptr)) return;
    root->saveLayout(obj);
    JObjMut window = obj.addObj("Window");
    VXWnd::saveLayout(window);
}

VXDockWnds& VXDockWnds::getInstance() {
    static VXDockWnds instance;
    return instance;
}

void VXDockWnds::loadLayout(const JArr& layouts) {
    closeAll();
    for (JValue element : layouts) {
        if (!VX_ASSERT(element.isObj())) continue;
        auto* wnd = new VXDockWnd(JObj(element));
        wnd->createRestored();
    }
}

void VXDockWnds::saveLayout(JArrMut& out) const {
    for (VXDockWnd* wnd : m_wnds) {
        if (!wnd->getHWND()) continue;
        JObjMut obj = out.addObj();
        wnd->saveLayout(obj);
    }
}

void VXDockWnds::closeAll() {
    for (VXDockWnd* wnd : m_wnds) {
        if (!VX_ASSERT(wnd != nullptr)) continue;
        wnd->postClose();
    }
}
