#pragma once
// The toolkit's top-level window: one platform window hosting one root view, painted
// through a back buffer, with the window's focus and capture views, its DPI and scale,
// per-view timers, clipboard access and its saved position.

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "Platform/UI/WinTypes.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/WndMsg.h"

class VXUIBase;
class UIThread;
class JObj;
class JObjMut;

// Style word bits above the frame kind (bits 0-7).
namespace VXWndStyle {
constexpr uint32_t FramelessPopup = 0, Framed = 1, SizingBorder = 2;
constexpr uint32_t NoSysMenu = 0x100, NoMaximize = 0x200, NoMinimize = 0x400, NoSizing = 0x800,
                   NoIcon = 0x1000, Topmost = 0x2000;
}

class VXWnd {
public:
    explicit VXWnd(VXUIBase* root = nullptr);
    explicit VXWnd(const std::wstring& title);
    VXWnd(const std::wstring& title, VXUIBase* root);
    VXWnd(const std::wstring& title, uint32_t style, VXUIBase* root);
    // The restored rect from "Pos.x", "Pos.y", "Size.w", "Size.h".
    explicit VXWnd(const JObj& layout);
    virtual ~VXWnd();
    VXWnd(const VXWnd&) = delete;
    VXWnd& operator=(const VXWnd&) = delete;

    virtual void saveLayout(JObjMut& obj);
    virtual int getWndType() const { return 0; }
    virtual bool handleWndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool create();
    virtual int doModal();
    virtual SIZE getInitSize();
    virtual void onNCMouse(UINT msg, POINT pt);
    virtual void onMouse(uint32_t code, POINT pt, MouseInfo* info);
    virtual void onKeyboard(uint32_t code, uint32_t key, KeyInfo* info);
    virtual void onSize(const RECT& client);
    virtual void onPaint(HDC hdc, const RECT& paint);
    virtual void draw(VXDC& dc, const RECT& paint);
    virtual bool onClose() { return true; }
    virtual void onDestroy();
    virtual void onUIDestroy();
    virtual void onMove(int32_t, int32_t) {}
    virtual void onSetFocus();
    virtual void onKillFocus();
    virtual void onTimer(int wndTimerId);
    virtual void onShowWnd(bool) {}
    virtual void onUserMsg(UINT, WPARAM, LPARAM) {}
    virtual bool isDpiAware() const { return true; }
    virtual void closeWnd(int result);
    virtual void postClose();
    virtual void destroyWnd();
    virtual void onCreate();
    virtual void onCreated();

    // Binding.
    void setRoot(VXUIBase* view);
    VXUIBase* getRoot() const { return m_root; }
    void setHWND(HWND hwnd);
    HWND getHWND() const { return m_hwnd; }
    void setUIThread(UIThread* thread);
    UIThread* getUIThread() const { return m_uiThread; }
    uint32_t getUIThreadID() const;
    void onUIBaseRemoved(VXUIBase* view);

    // Showing and placement.
    bool _createWnd(VXWnd* parent, RECT& rect, uint32_t style, int showState);
    bool show(uint32_t flags);
    void show(VXWnd* parent, RECT rect, uint32_t flags);
    void createDefault(VXWnd* parent);
    void setRect(const RECT& rect);
    RECT getNormalRect() const;
    // WM_WINDOWPOSCHANGED: keeps the restored rect of the normal state.
    void saveRect(const WINDOWPOS* pos);
    const RECT& getRestoredRect() const { return m_restoredRect; }

    // Input.
    void setCapture(VXUIBase* view);
    void releaseCapture(VXUIBase* view);
    VXUIBase* getCaptureView() const { return m_captureView; }
    void _setCaptureView(VXUIBase* view) { m_captureView = view; }
    VXUIBase* getFocusView() const { return m_focusView; }
    void _setFocusView(VXUIBase* view) { m_focusView = view; }
    // The hover step of mouse routing: leave for the old hover view, enter for target.
    void _enterMouse(VXUIBase* target, POINT pt, MouseInfo* info, VXUIBase* hoverBefore);
    void disableIME();
    bool isTracking() const { return m_tracking != 0; }
    void setTracking(bool on) { m_tracking = on ? 1 : 0; }

    // Back buffer.
    void createDC(SIZE size);
    VXCacheDC& getCacheDC() { return m_cache; }

    // Clipboard.
    static void setClipboardText(VXUIBase* view, const std::wstring& text);
    // The paste runs later, on the UI thread, with the clipboard's text; an unreadable
    // clipboard writes one "assert" record and never calls it. The caller makes sure
    // whatever the callback touches is still alive (see VXEdit's life token).
    static void requestClipboardText(std::function<void(std::wstring)> paste);

    // Timers: any thread may set or kill; expiries reach the view on the UI thread.
    int setTimer(VXUIBase* view, int viewTimerId, UINT intervalMs);
    void killTimer(VXUIBase* view, int viewTimerId);

    // DPI and scale.
    uint32_t getDpiX() const { return m_dpiX; }
    uint32_t getDpiY() const { return m_dpiY; }
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    void setDpi(uint32_t dpi);
    SIZE getMinTrackSize() const { return m_minTrack; }
    void setMinTrackSize(SIZE size) { m_minTrack = size; }

    const std::wstring& getTitle() const { return m_title; }
    void setTitle(const std::wstring& title) { m_title = title; }
    uint32_t getStyleWord() const { return m_style; }

protected:
    HWND m_hwnd = nullptr;
    uint8_t m_tracking = 0;
    std::wstring m_title;
    uint32_t m_style = 1;
    // The root view: the window's destructor ends its life (releaseLife: deleted when
    // heap-made, left to its owner when a member).
    VXUIBase* m_root = nullptr;
    // Views inside the root, not owned: cleared when they leave the window.
    VXUIBase* m_focusView = nullptr;
    VXUIBase* m_captureView = nullptr;
    UIThread* m_uiThread = nullptr;
    VXCacheDC m_cache;
    uint32_t m_dpiX = 96, m_dpiY = 96;
    float m_scaleX = 1.0f, m_scaleY = 1.0f;
    SIZE m_minTrack{180, 180};
    RECT m_restoredRect;

private:
    std::mutex m_timerLock;
    std::map<int, std::pair<VXUIBase*, int>> m_timersById;
    std::map<std::pair<VXUIBase*, int>, int> m_timersByView;
};
