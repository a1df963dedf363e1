#pragma once
// The window system the toolkit runs on: a small user32 of window classes, top-level
// windows, one posted-message queue, paint, timers, capture, focus, monitors and the
// clipboard. The records live in a WindowTable and the queue in a MessageQueue; this
// class carries toolkit requests to the native side through the backend hooks (headless
// records or GTK 3 on X11), and native input comes back through one path, deliverInput.
// Window operations belong to the UI thread; posting, timers and wake-up work from any.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/UI/InputTranslator.h"
#include "Platform/UI/MessageQueue.h"
#include "Platform/UI/WinTypes.h"
#include "Platform/UI/WindowTable.h"

struct MonitorInfo {
    RECT rcMonitor;
    RECT rcWork;
    uint32_t dpi = 96;
    bool primary = false;
};

class UIPlatform {
public:
    virtual ~UIPlatform();
    UIPlatform(const UIPlatform&) = delete;
    UIPlatform& operator=(const UIPlatform&) = delete;

    // The installed backend; the GTK backend is installed on first use when none is.
    static UIPlatform& get();
    // Replaces the installed backend (tests install the headless one). Windows of the
    // old backend must be gone.
    static void install(std::unique_ptr<UIPlatform> backend);

    virtual bool isHeadless() const = 0;
    // False when the native window system could not be reached (no X display): no
    // window can be created.
    virtual bool ready() const = 0;

    // Window classes.
    bool registerClass(const std::wstring& name, WNDPROC proc, UINT classStyle, HICON icon);

    // Windows.
    HWND createWindowEx(DWORD exStyle, const std::wstring& className, const std::wstring& title,
                        DWORD style, int32_t x, int32_t y, int32_t width, int32_t height,
                        HWND parent, void* param);
    bool destroyWindow(HWND hwnd);
    bool isWindow(HWND hwnd) const;
    bool showWindow(HWND hwnd, int cmd);  // true when the window was visible before
    bool setWindowPos(HWND hwnd, HWND insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy,
                      UINT flags);
    bool moveWindow(HWND hwnd, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
    bool setForegroundWindow(HWND hwnd);
    // Gives the keyboard to a window that never takes the activation (a no-activate
    // pop-up): the server's focus moves to it directly, the window manager is not
    // asked. True when the window now holds the focus on record; losing it later
    // arrives as WM_KILLFOCUS.
    bool takeKeyboard(HWND hwnd);
    bool getWindowRect(HWND hwnd, RECT* rect) const;
    bool getClientRect(HWND hwnd, RECT* rect) const;  // (0, 0, width, height)
    // The rect the window returns to from minimised or maximised (GetWindowPlacement).
    bool getRestoredRect(HWND hwnd, RECT* rect) const;
    bool isWindowVisible(HWND hwnd) const;
    bool isIconic(HWND hwnd) const;
    bool isZoomed(HWND hwnd) const;
    bool isTopmost(HWND hwnd) const;
    DWORD getStyle(HWND hwnd) const;
    DWORD getExStyle(HWND hwnd) const;
    void setStyle(HWND hwnd, DWORD style);
    std::wstring getWindowText(HWND hwnd) const;
    // A disabled window drops mouse and key input (a modal dialog's owners).
    bool enableWindow(HWND hwnd, bool enable);
    bool isWindowEnabled(HWND hwnd) const;
    HWND getParent(HWND hwnd) const;
    bool setWindowText(HWND hwnd, const std::wstring& text);
    bool clientToScreen(HWND hwnd, POINT* pt) const;
    bool screenToClient(HWND hwnd, POINT* pt) const;
    // Top-level windows, topmost first.
    std::vector<HWND> zOrder() const;

    // Painting.
    bool invalidateRect(HWND hwnd, const RECT* rect, bool erase);
    bool validateRect(HWND hwnd);
    void updateWindow(HWND hwnd);
    HDC beginPaint(HWND hwnd, PAINTSTRUCT* ps);
    void endPaint(HWND hwnd, const PAINTSTRUCT* ps);

    // Messages.
    LRESULT sendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    bool postMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);        // any thread
    bool postThreadMessage(uint32_t threadId, UINT msg, WPARAM wParam, LPARAM lParam);
    void postQuitMessage(int exitCode);
    bool peekMessage(MSG* msg, bool remove);
    // Waits for the next message; false for WM_QUIT.
    bool getMessage(MSG* msg);
    LRESULT dispatchMessage(const MSG& msg);
    LRESULT defWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // Dispatches every message that waits now; the number dispatched.
    int dispatchPending();

    // Timers (any thread). WM_TIMER arrives through the queue, one pending per timer.
    UINT_PTR setTimer(HWND hwnd, UINT_PTR id, UINT intervalMs);
    bool killTimer(HWND hwnd, UINT_PTR id);

    // Input state.
    HWND setCapture(HWND hwnd);
    bool releaseCapture();
    HWND getCapture() const { return capture_; }
    HWND setFocus(HWND hwnd);
    HWND getFocus() const { return focus_; }
    int16_t getKeyState(int vk) const { return translator_.getKeyState(vk); }
    static int mapScanToVkEx(uint32_t scan) { return InputTranslator::mapScanToVkEx(scan); }
    bool trackMouseLeave(HWND hwnd);
    bool getCursorPos(POINT* pt) const;
    HCURSOR setCursor(HCURSOR cursor);
    HCURSOR currentCursor() const { return cursor_; }

    // The move loop of a window dragged by its caption (WM_NCLBUTTONDOWN with HTCAPTION
    // reaching defWindowProc starts it): the window follows the pointer, each step a
    // WM_MOVE, until the left button goes up, which ends it with WM_EXITSIZEMOVE. Ours,
    // not the window manager's, so the window hears every step and the release.
    // `press`, the press's screen point (WM_NCLBUTTONDOWN's lParam when not 0), is where
    // the drag is measured from; without it, from the pointer now. A press handled late
    // would otherwise lose the motion delivered since.
    bool beginMoveLoop(HWND hwnd, const POINT* press = nullptr);
    // The same loop for a press on a sizing border (hit codes HTLEFT to
    // HTBOTTOMRIGHT): the edges the code names follow the pointer, the window kept at
    // least at the minimum its WM_GETMINMAXINFO answers.
    bool beginSizeLoop(HWND hwnd, int hit, const POINT* press = nullptr);
    // WM_NCLBUTTONDOWN's lParam for a press at `client` of `hwnd`.
    LPARAM pressParam(HWND hwnd, POINT client) const;
    HWND moveLoopWindow() const { return moveLoop_ ? moveLoop_->hwnd : nullptr; }
    // HTCAPTION while moving, the border's code while sizing, 0 without a loop.
    int moveLoopHit() const { return moveLoop_ ? moveLoop_->hit : 0; }

    // Layered windows (drop targets): a constant alpha for the whole window and the
    // parts of its client area that show. Without a compositor nothing can blend, and
    // the backend shows only the shape.
    void setLayered(HWND hwnd, uint8_t alpha, std::vector<RECT> shape);
    virtual bool composited() const { return false; }

    // Top-level windows of the screen, topmost first, with their frames; `hwnd` is null
    // for a window of another program.
    struct StackEntry {
        HWND hwnd = nullptr;
        RECT rect;
    };
    virtual std::vector<StackEntry> stacking() const;
    // The window under a point below `below` in the stacking order (visible ones only):
    // ours, or null when another program's window or nothing is there.
    HWND windowBelowAt(HWND below, POINT pt) const;

    // Screen.
    virtual std::vector<MonitorInfo> monitors() const = 0;
    MonitorInfo monitorFromPoint(POINT pt) const;   // the nearest monitor
    MonitorInfo monitorFromRect(const RECT& rect) const;
    MonitorInfo monitorFromWindow(HWND hwnd) const;
    MonitorInfo primaryMonitor() const;
    virtual uint32_t getDpiForSystem() const = 0;
    uint32_t getDpiForWindow(HWND hwnd) const;

    // Clipboard (UI thread).
    virtual bool setClipboardText(const std::wstring& text) = 0;
    // The clipboard's text arrives later, in the reply, on the UI thread: the owner of
    // the selection may be another program, and waiting for it in a nested loop would
    // hand input to views in the middle of a paste. No text (locked, no owner, not text):
    // std::nullopt.
    using ClipboardReply = std::function<void(std::optional<std::wstring>)>;
    virtual void requestClipboardText(ClipboardReply reply) = 0;

    // The system's own message box with one button, for failures before the toolkit
    // runs (no theme, no window classes yet); returns when it is closed.
    virtual void messageBox(const std::wstring& text, const std::wstring& caption) = 0;

    // The system's file chooser, over `owner` (none: over no window).
    struct FileChooserRequest {
        bool save = false;
        HWND owner = nullptr;
        std::wstring title;
        std::wstring folder;  // initial folder, empty for the chooser's own choice
        std::wstring name;    // proposed file name
        std::vector<std::pair<std::wstring, std::wstring>> filters;  // description, "*.csv;*.txt"
        int filterIndex = 1;                                          // 1-based
        bool confirmOverwrite = false;
    };
    // Returns when the chooser is closed: the chosen path, or none when it was cancelled
    // or the backend has none to show (the headless one: a record says so). While it is
    // open, `pump` runs one round of the caller's message loop, so the caller keeps its
    // own modal rules; a pump that answers false (its loop must end) cancels the chooser.
    using LoopPump = std::function<bool()>;
    virtual std::optional<std::wstring> runFileChooser(const FileChooserRequest& request,
                                                       const LoopPump& pump) = 0;

    // Native child widgets over a window's client area (the browser of a web view). The
    // widget is the backend's own kind (a GtkWidget on GTK) and passes the seam untyped,
    // so the toolkit names no backend. A backend without native widgets hosts none, and
    // a run on it has no browser.
    using NativeWidget = void*;
    virtual bool hostsChildWidgets() const = 0;
    // Lays the child over the window at a client rect; destroying the child takes it out.
    virtual bool addChildWidget(HWND hwnd, NativeWidget child, const RECT& client) = 0;
    virtual void placeChildWidget(NativeWidget child, const RECT& client) = 0;

    // Input method, one context per top-level window (UI thread). Key presses pass
    // through the window's context first; what it commits arrives as WM_CHAR, one per
    // character. We draw no composition: the input method shows it at the caret rect
    // the focused edit hands over. A disabled context is bypassed (order panels that
    // read keys as commands).
    void setImeEnabled(HWND hwnd, bool enabled);
    bool isImeEnabled(HWND hwnd) const;
    // The caret rect in client coordinates of the window.
    void setImeCursorRect(HWND hwnd, const RECT& caret);
    // What the window's input method made of a key event: consumed (part of a
    // composition, or typed through it), and the text it committed while filtering.
    struct ImeFilter {
        bool consumed = false;
        std::wstring committed;
    };

    // Milliseconds of the platform clock (the injected clock when headless).
    virtual uint64_t tickCount() const = 0;
    static uint32_t currentThreadId();

protected:
    UIPlatform();
    using WindowRec = ::WindowRec;

    WindowRec* find(HWND hwnd) { return table_.find(hwnd); }
    const WindowRec* find(HWND hwnd) const { return table_.find(hwnd); }
    std::vector<HWND> allWindows() const { return table_.all(); }

    // Native side; every hook runs on the UI thread unless noted.
    virtual bool nativeCreate(WindowRec& rec) = 0;
    virtual void nativeDestroy(WindowRec& rec) = 0;
    // Visibility, state, geometry, title, style or z-order of the record changed.
    virtual void nativeUpdate(WindowRec& rec) = 0;
    virtual void nativeInvalidate(WindowRec& rec, const RECT& clientRect) = 0;
    virtual void nativeValidate(WindowRec& rec) = 0;
    virtual HDC nativeBeginPaint(WindowRec& rec, RECT* paintRect) = 0;
    virtual void nativeEndPaint(WindowRec& rec, HDC hdc) = 0;
    // A WM_PAINT the backend wants dispatched now, if any (headless: dirty windows).
    virtual bool nativeNextPaint(MSG* msg) = 0;
    virtual void nativeCapture(WindowRec* rec) = 0;   // null: release
    virtual void nativeFocus(WindowRec& rec) = 0;
    virtual void nativeActivate(WindowRec& rec) = 0;
    // The owner of a window that had the keyboard and is going (hidden, not yet
    // destroyed) takes it back at once: keys typed meanwhile must not go elsewhere.
    virtual void nativeReturnFocus(WindowRec& owner, WindowRec&) { nativeActivate(owner); }
    // The server's keyboard focus to the window, whether or not it accepts activation.
    virtual void nativeTakeKeyboard(WindowRec& rec) { nativeFocus(rec); }
    virtual void nativeSetCursor(WindowRec* rec, HCURSOR cursor) = 0;
    // Timer sources; called under the queue lock from any thread.
    virtual void nativeStartTimer(HWND hwnd, UINT_PTR id, UINT intervalMs) = 0;
    virtual void nativeStopTimer(HWND hwnd, UINT_PTR id) = 0;
    // Lets native events through without blocking (GTK runs its pending sources).
    virtual void nativePump() = 0;
    // Blocks until something may have arrived.
    virtual void nativeWait() = 0;
    // Ends a nativeWait from any thread.
    virtual void nativeWake() = 0;
    // Frame thickness around the client area of the window (left, top, right, bottom in
    // the fields): what the native side measured, or its best estimate before it has.
    virtual RECT frameInsets(const WindowRec& rec) const = 0;
    virtual ImeFilter nativeImeFilter(WindowRec& rec, const NativeKeyEvent& e) = 0;
    // The record's imeEnabled or imeCaret changed.
    virtual void nativeImeUpdate(WindowRec& rec) = 0;
    // The record's layered alpha or shape changed.
    virtual void nativeLayeredUpdate(WindowRec&) {}

    // Input from the backend, in client coordinates of the window it arrived in (screen
    // coordinates for the wheel): the one way native input reaches the toolkit.
    void deliverInput(HWND hwnd, const NativeInput& input);
    // Text the input method committed on its own (a candidate picked after the key).
    void deliverCommit(HWND hwnd, const std::wstring& text);
    // The native window now has this frame and client rect (screen coordinates) and
    // state, whatever was asked for: the record follows and the window is told.
    void nativeGeometryChanged(HWND hwnd, const RECT& window, const RECT& client, bool maximized,
                               bool minimized);
    void nativeFocusChanged(HWND hwnd, bool focused);
    // The monitor list changed: a window left on no monitor moves onto the work area of
    // the nearest one, and a maximised window fills the work area of its monitor again.
    void monitorsChanged();
    // The application gained or lost the activation: WM_ACTIVATEAPP to every window.
    void notifyAppActivation(bool active);
    // A timer source expired: WM_TIMER becomes pending unless one is already.
    void timerFired(HWND hwnd, UINT_PTR id) { queue_.timerFired(hwnd, id); }
    // Modifier state the native side reports with a pointer event.
    void syncModifiers(uint32_t modifiers) { translator_.syncModifiers(modifiers); }

private:
    // The queue's view of the backend.
    class QueueNative final : public MessageQueue::Native {
    public:
        explicit QueueNative(UIPlatform& p) : p_(p) {}
        void startTimer(HWND hwnd, UINT_PTR id, UINT intervalMs) override {
            p_.nativeStartTimer(hwnd, id, intervalMs);
        }
        void stopTimer(HWND hwnd, UINT_PTR id) override { p_.nativeStopTimer(hwnd, id); }
        void wake() override { p_.nativeWake(); }

    private:
        UIPlatform& p_;
    };

    void deliverKey(HWND hwnd, const NativeKeyEvent& e);
    void deliverButton(HWND hwnd, NativeButtonEvent e);
    void deliverMotion(HWND hwnd, const NativeMotionEvent& e);
    void deliverScroll(HWND hwnd, const NativeScrollEvent& e);
    void deliverLeave(HWND hwnd);
    void postCommit(HWND target, const std::wstring& text);
    // Input arrives in bursts; the deliverer wakes the loop once at the end.
    void postInput(HWND hwnd, const MSG& m) {
        queue_.post({hwnd, m.message, m.wParam, m.lParam}, false);
    }
    bool takeMessage(MSG* msg, bool remove);
    void applyGeometry(WindowRec& rec, const RECT& window, UINT swpFlags, bool sendSize);
    // Tells the window that its record's rects changed (WM_WINDOWPOSCHANGED, WM_MOVE,
    // WM_SIZE as they apply).
    void notifyGeometry(HWND hwnd, const RECT& oldClient, UINT swpFlags, bool sendSize);
    RECT clientFromWindow(HWND hwnd, const RECT& window);

    // The move loop's steps: true when the input belonged to it.
    bool moveLoopMotion(HWND hwnd, const NativeMotionEvent& e);
    bool moveLoopButton(HWND hwnd, const NativeButtonEvent& e);
    void endMoveLoop();

    struct MoveLoop {
        HWND hwnd = nullptr;
        POINT offset;  // pointer position less the window's top-left corner
        int hit = 2;   // HTCAPTION moves; a border code sizes
        RECT start{};  // the window's rect when the loop began
        POINT press{};  // the pointer then, in screen coordinates
    };
    bool beginLoop(HWND hwnd, int hit, const POINT* press);
    std::optional<MoveLoop> moveLoop_;
    WindowTable table_;
    QueueNative queueNative_{*this};
    MessageQueue queue_{queueNative_};
    InputTranslator translator_;
    HWND pointerWnd_ = nullptr;
    POINT pointerScreen_;
    HWND capture_ = nullptr;
    HWND focus_ = nullptr;
    HCURSOR cursor_ = nullptr;
    int cascade_ = 0;
};
