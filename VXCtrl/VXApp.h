#pragma once
// The UI thread and the application base. Every window and view lives on the one UI
// thread: the thread that constructs the application object. Other threads hand work
// to it through the event queue; the message loop runs queued events whenever no
// window message waits, at most 99 at a time.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Platform/UI/WinTypes.h"
#include "VXCtrl/UIEvent.h"
#include "VXCtrl/WndMsg.h"

class VXWnd;
class VXUIBase;
class VXUITheme;

class UIThread {
public:
    struct HiddenWnd {
        VXWnd* wnd = nullptr;
        uint8_t wasMaximized = 0;
        uint8_t wasMinimized = 0;
    };

    UIThread();
    ~UIThread();
    UIThread(const UIThread&) = delete;
    UIThread& operator=(const UIThread&) = delete;

    uint32_t getThreadID() const { return m_threadId; }

    // Window table, sorted by handle.
    VXWnd* findWnd(HWND hwnd) const;
    void addWnd(VXWnd* wnd);
    void removeWnd(HWND hwnd);
    size_t wndCount() const { return m_wnds.size(); }
    // Windows in handle order (the screen lock walks them).
    std::vector<VXWnd*> wnds() const;
    HWND createWnd(VXWnd* wnd, DWORD exStyle, const std::wstring& className,
                   const std::wstring& title, DWORD style, int32_t x, int32_t y, int32_t width,
                   int32_t height, HWND parent);

    // Events: post from any thread; they run on the UI thread in posting order.
    void post(UIEvent event);
    void processEvents();
    // Destroys every queued event unrun.
    void clearEvents();
    bool hasPendingEvents() const { return m_pending.load(std::memory_order_acquire) != 0; }

    // The message loop; the quit message's code is the result.
    int run();
    int getExitCode() const { return m_exitCode; }
    void setExitCode(int32_t code) { m_exitCode = code; }
    bool isRunning() const { return m_running != 0; }

    static LRESULT handleWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT handlePopWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    std::vector<HiddenWnd>& hiddenWnds() { return m_hidden; }
    VXWnd* getCaptureWnd() const { return m_captureWnd; }
    void _setCaptureWnd(VXWnd* wnd) { m_captureWnd = wnd; }
    void _releaseCapture(VXWnd* wnd);

private:
    LRESULT wndProc(VXWnd* wnd, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static void closePopWnd();

    uint32_t m_threadId = 0;
    std::vector<std::pair<HWND, VXWnd*>> m_wnds;
    std::vector<HiddenWnd> m_hidden;
    uint8_t m_doubleClick = 0;
    VXWnd* m_captureWnd = nullptr;
    mutable std::mutex m_eventLock;
    std::deque<UIEvent> m_events;
    std::atomic<uint8_t> m_pending{0};
    int32_t m_exitCode = 0;
    uint8_t m_running = 0;
};

class VXAppBase {
public:
    VXAppBase();
    virtual ~VXAppBase();
    VXAppBase(const VXAppBase&) = delete;
    VXAppBase& operator=(const VXAppBase&) = delete;

    // The one application object, or null.
    static VXAppBase* getApp();

    // Once, before any window: DPI, onInit, theme, window classes. 0 on success, else
    // kNoDisplay when the window system cannot be reached (said on standard error too:
    // nothing can be shown), else the nonzero result of onInit.
    int init();
    static constexpr int kNoDisplay = 5;
    HINSTANCE getInstance() const;
    void setInstance(HINSTANCE instance) { m_instance = instance; }
    HICON getIcon() const;
    void setIcon(HICON icon) { m_icon = icon; }
    // The title of windows that have no title of their own (the login window).
    const std::wstring& getAppName() const { return m_appName; }
    void setAppName(std::wstring name) { m_appName = std::move(name); }
    void initWnd();
    // An empty rect lets the system choose position and size.
    HWND createWnd(VXWnd* wnd, const std::wstring& className, const RECT& rect, VXWnd* parent,
                   const std::wstring& title, DWORD style, DWORD exStyle);
    UIThread& uiThread() { return m_uiThread; }
    uint32_t getSystemDpiX() const { return m_systemDpiX; }
    bool isExiting() const { return m_exiting != 0; }
    void setExiting() { m_exiting = 1; }
    std::unique_ptr<VXUITheme>& themeHolder();

    virtual int onInit() { return 0; }
    virtual int exit(int code);
    // Every key message of every window passes here first.
    virtual void onKeyboard(VXWnd* wnd, uint32_t code, uint32_t key, KeyInfo* info);
    virtual void requestClose() {}
    virtual void stop();
    virtual void freeTheme();

    // Process-wide pointers, UI thread only; none owns what it points at. The hover view
    // is cleared when it leaves its window or is destroyed.
    static VXWnd* getPopWnd();
    static void setPopWnd(VXWnd* pop);
    static VXUIBase* getHoverView();
    static void setHoverView(VXUIBase* view);
    static VXUIBase* getFloatingEditor();
    static void setFloatingEditor(VXUIBase* editor);

private:
    HINSTANCE m_instance = nullptr;
    HICON m_icon = nullptr;
    std::wstring m_appName;
    uint8_t m_exiting = 0;
    uint32_t m_systemDpiX = 96, m_systemDpiY = 96;
    std::unique_ptr<VXUITheme> m_theme;
    UIThread m_uiThread;
};
