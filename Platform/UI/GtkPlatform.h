#pragma once
// The UI platform on GTK 3 over X11: one GtkWindow holding one drawing area per
// top-level window, the GLib main context as the message loop, a thread-safe wake-up
// for posted messages, GLib timeouts as timers, seat grabs for capture, named cursors.
// All views are owner-drawn; GTK only carries windows, input, the clipboard, native
// child widgets and the system's dialogs. The code is split by concern: windows, paint,
// timers and the loop (GtkPlatform.cpp), geometry and frames (…Screen.cpp), input and
// the input method (…Input.cpp), clipboard, child widgets and dialogs (…Children.cpp).

#include <map>

#include <gtk/gtk.h>

#include "Platform/UI/UIPlatform.h"

class GtkPlatform : public UIPlatform {
public:
    GtkPlatform();
    ~GtkPlatform() override;

    bool isHeadless() const override { return false; }
    bool ready() const override { return ready_; }
    // The window's frame as the X server has it now, asked of the server (not cached).
    std::optional<RECT> nativeFrame(HWND hwnd) const;
    // False while a decorated window waits for the window manager's frame, for the
    // placement again on that frame and for its record to follow: until then its client
    // area is a guess, and the frame GTK reports may be the bare window or the frame of
    // a size about to change.
    bool frameKnown(HWND hwnd) const;
    // True when a window manager announces itself on the display.
    static bool windowManagerRunning();
    // Gives a top-level window the screen's default visual (the root's), before it is
    // realised: ours get it on creation, GTK's own dialogs through this.
    static void useScreenVisual(GtkWidget* toplevel);
    // The GTK window of one of ours (GTK's own dialogs are made transient for it).
    GtkWindow* gtkWindow(HWND hwnd) const;
    // Children are GtkWidgets.
    bool hostsChildWidgets() const override { return ready_; }
    bool addChildWidget(HWND hwnd, NativeWidget child, const RECT& client) override;
    void placeChildWidget(NativeWidget child, const RECT& client) override;
    // GTK's file chooser dialog, modal over the owner.
    std::optional<std::wstring> runFileChooser(const FileChooserRequest& request, const LoopPump& pump) override;

    std::vector<MonitorInfo> monitors() const override;
    uint32_t getDpiForSystem() const override;
    bool setClipboardText(const std::wstring& text) override;
    void requestClipboardText(ClipboardReply reply) override;
    // A GTK message dialog; without a display the text goes to standard error.
    void messageBox(const std::wstring& text, const std::wstring& caption) override;
    uint64_t tickCount() const override;
    // The caret rect the window's input-method context was last given; none when it has
    // no enabled context.
    std::optional<RECT> imeCursorRect(HWND hwnd) const;

protected:
    bool nativeCreate(WindowRec& rec) override;
    void nativeDestroy(WindowRec& rec) override;
    void nativeUpdate(WindowRec& rec) override;
    void nativeInvalidate(WindowRec& rec, const RECT& clientRect) override;
    void nativeValidate(WindowRec&) override {}
    HDC nativeBeginPaint(WindowRec& rec, RECT* paintRect) override;
    void nativeEndPaint(WindowRec& rec, HDC hdc) override;
    bool nativeNextPaint(MSG*) override { return false; }
    void nativeCapture(WindowRec* rec) override;
    void nativeFocus(WindowRec& rec) override;
    void nativeActivate(WindowRec& rec) override;
    void nativeReturnFocus(WindowRec& owner, WindowRec& going) override;
    void nativeTakeKeyboard(WindowRec& rec) override;
    void nativeSetCursor(WindowRec* rec, HCURSOR cursor) override;
    void nativeStartTimer(HWND hwnd, UINT_PTR id, UINT intervalMs) override;
    void nativeStopTimer(HWND hwnd, UINT_PTR id) override;
    void nativePump() override;
    void nativeWait() override;
    void nativeWake() override;
    RECT frameInsets(const WindowRec& rec) const override;
    ImeFilter nativeImeFilter(WindowRec& rec, const NativeKeyEvent& e) override;
    void nativeImeUpdate(WindowRec& rec) override;
    void nativeLayeredUpdate(WindowRec& rec) override;

public:
    bool composited() const override;
    // Asked of the X server: root windows' children in stacking order, ours found
    // through their frames.
    std::vector<StackEntry> stacking() const override;

private:
    struct Native;
    struct TimerSource;
    static Native* native(const WindowRec& rec) { return static_cast<Native*>(rec.native); }

    // Signal handlers.
    static gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer data);
    static gboolean onButton(GtkWidget*, GdkEventButton* e, gpointer data);
    static gboolean onMotion(GtkWidget*, GdkEventMotion* e, gpointer data);
    static gboolean onScroll(GtkWidget*, GdkEventScroll* e, gpointer data);
    static gboolean onCrossing(GtkWidget*, GdkEventCrossing* e, gpointer data);
    static gboolean onKey(GtkWidget*, GdkEventKey* e, gpointer data);
    static gboolean onFocus(GtkWidget*, GdkEventFocus* e, gpointer data);
    static gboolean onConfigure(GtkWidget*, GdkEventConfigure* e, gpointer data);
    static gboolean onWindowState(GtkWidget*, GdkEventWindowState* e, gpointer data);
    static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data);
    static gboolean onMap(GtkWidget*, GdkEvent*, gpointer data);
    static void onRealize(GtkWidget* area, gpointer data);
    static void onImCommit(GtkIMContext*, const gchar* text, gpointer data);
    static gboolean onTimeout(gpointer data);
    static gboolean onRetiredExpired(gpointer data);
    static gboolean onHideIdle(gpointer data);
    // Sees the server's events before GDK: late keys of retired windows go to their owners.
    static GdkFilterReturn onXEvent(GdkXEvent* xevent, GdkEvent*, gpointer data);
    static gboolean onActivationCheck(gpointer data);
    static void onMonitorsChanged(GdkScreen*, gpointer data);
    // The Xft resolution is the whole screen's DPI: a change is a monitors change.
    static void onXftDpiChanged(GObject*, GParamSpec*, gpointer data);

    void syncGeometry(Native* n);
    // Moves the frame's top-left corner to the window rect's and sizes the client area.
    void place(Native* n, const WindowRec& rec);

    bool ready_ = false;
    GdkEventKey* currentKey_ = nullptr;  // the key event being delivered, for the input method
    GMainContext* context_ = nullptr;
    std::map<std::pair<HWND, UINT_PTR>, GSource*> sources_;  // under the queue lock
    std::map<int, GdkCursor*> cursors_;
    bool appActive_ = false;
    // The frame the window manager last gave a decorated window: the estimate for
    // decorated windows not yet mapped.
    std::optional<RECT> decoratedInsets_;
    gulong monitorsSignal_ = 0;
    gulong dpiSignal_ = 0;
    guint activationCheck_ = 0;
    // Windows gone while they had the keyboard, kept hidden for a moment: key events the
    // server sent them before the owner took the keyboard back still reach the owner.
    std::vector<Native*> retired_;
};
