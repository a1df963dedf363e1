#pragma once
// The UI platform without a display: windows are records, painting lands in one Cairo
// image per window, input and the clock are injected, and monitors, DPI and the
// clipboard are fakes. Tests drive the toolkit through it.

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>

#include "Platform/UI/UIPlatform.h"

class HeadlessPlatform : public UIPlatform {
public:
    HeadlessPlatform();
    ~HeadlessPlatform() override;

    bool isHeadless() const override { return true; }
    bool ready() const override { return true; }

    // Screen fakes. The first monitor is the primary one unless another says so.
    // Changing the list while windows are open is a display change.
    void setMonitors(std::vector<MonitorInfo> monitors);
    void setSystemDpi(uint32_t dpi) { systemDpi_ = dpi; }
    std::vector<MonitorInfo> monitors() const override;
    uint32_t getDpiForSystem() const override { return systemDpi_; }

    bool setClipboardText(const std::wstring& text) override;
    // Replies wait for the next pump, as a real selection owner answers later.
    void requestClipboardText(ClipboardReply reply) override;
    // Simulates another program holding the clipboard open.
    void setClipboardLocked(bool locked) { clipboardLocked_ = locked; }

    // System boxes are recorded and closed at once.
    struct Box {
        std::wstring text, caption;
    };
    void messageBox(const std::wstring& text, const std::wstring& caption) override {
        boxes_.push_back({text, caption});
    }
    const std::vector<Box>& messageBoxes() const { return boxes_; }

    // No chooser and no native widgets without a display: every file dialog answers
    // nothing with a record, and no browser is hosted.
    std::optional<std::wstring> runFileChooser(const FileChooserRequest& request, const LoopPump& pump) override;
    bool hostsChildWidgets() const override { return false; }
    bool addChildWidget(HWND, NativeWidget, const RECT&) override { return false; }
    void placeChildWidget(NativeWidget, const RECT&) override {}

    // The injected clock; advancing it makes due timers pending.
    uint64_t tickCount() const override;
    void advanceClock(uint64_t ms);

    // Input, in client coordinates of the window (screen coordinates for the wheel).
    void injectKey(HWND hwnd, const NativeKeyEvent& e) { deliverInput(hwnd, e); }
    // A press or release; the event time is the injected clock.
    void injectButton(HWND hwnd, NativeButtonKind kind, int button, POINT pt, uint32_t modifiers = 0);
    void injectMotion(HWND hwnd, POINT pt, uint32_t modifiers = 0);
    void injectScroll(HWND hwnd, const NativeScrollEvent& e) { deliverInput(hwnd, e); }
    void injectLeave(HWND hwnd) { deliverInput(hwnd, NativeLeaveEvent{}); }
    void injectAppActivation(bool active) { notifyAppActivation(active); }

    // The input-method fake. The filter sees every key of a window whose context is
    // enabled (none set: nothing is consumed); commits come from the filter's answer or
    // from injectCommit, as a candidate picked later would.
    using ImeFilterFn = std::function<ImeFilter(HWND, const NativeKeyEvent&)>;
    void setImeFilter(ImeFilterFn filter) { imeFilter_ = std::move(filter); }
    void injectCommit(HWND hwnd, const std::wstring& text) { deliverCommit(hwnd, text); }
    // The caret rect last handed to the window's context; none before the first.
    std::optional<RECT> imeCursorRect(HWND hwnd) const;

    // A modelled window manager that keeps every window where it is: a move or resize
    // asked for is answered, on the next pump, with the geometry the window keeps.
    void setRefuseMoves(bool refuse) { refuseMoves_ = refuse; }

    // Told of each window as it becomes visible, on the UI thread, while the call that
    // shows it runs: a test answers the box that just opened instead of looking for one.
    // Null: nobody is told.
    using ShownFn = std::function<void(HWND)>;
    void setOnShown(ShownFn shown) { onShown_ = std::move(shown); }

    // Another program's window, right below `above` in the stacking order (null: at the
    // top); an empty rect removes it.
    void setForeignWindow(RECT rect, HWND above) { foreign_ = {rect, above}; }
    std::vector<StackEntry> stacking() const override;

    // Painting: the dirty rects not yet painted, and the window's pixels so far.
    std::vector<RECT> dirtyRects(HWND hwnd) const;
    cairo_surface_t* surface(HWND hwnd) const;
    bool writePng(HWND hwnd, const std::filesystem::path& file) const;

protected:
    bool nativeCreate(WindowRec& rec) override;
    void nativeDestroy(WindowRec& rec) override;
    void nativeUpdate(WindowRec& rec) override;
    void nativeInvalidate(WindowRec& rec, const RECT& clientRect) override;
    void nativeValidate(WindowRec& rec) override;
    HDC nativeBeginPaint(WindowRec& rec, RECT* paintRect) override;
    void nativeEndPaint(WindowRec& rec, HDC hdc) override;
    bool nativeNextPaint(MSG* msg) override;
    void nativeCapture(WindowRec*) override {}
    void nativeFocus(WindowRec&) override {}
    void nativeActivate(WindowRec&) override {}
    void nativeSetCursor(WindowRec*, HCURSOR) override {}
    void nativeStartTimer(HWND hwnd, UINT_PTR id, UINT intervalMs) override;
    void nativeStopTimer(HWND hwnd, UINT_PTR id) override;
    void nativePump() override;
    void nativeWait() override;
    void nativeWake() override;
    // The modelled frame: a caption and borders of a caption window, none otherwise.
    RECT frameInsets(const WindowRec& rec) const override;
    ImeFilter nativeImeFilter(WindowRec& rec, const NativeKeyEvent& e) override;
    void nativeImeUpdate(WindowRec& rec) override;

private:
    struct Native {
        cairo_surface_t* surface = nullptr;
        std::vector<RECT> dirty;
        RECT frame;           // where the modelled window manager has the window
        bool answerDue = false;
        bool shown = false;  // visible when last updated
        std::optional<RECT> imeCaret;
    };
    struct Due {
        uint64_t at = 0;
        UINT interval = 0;
    };
    static Native* native(const WindowRec& rec) { return static_cast<Native*>(rec.native); }

    std::vector<MonitorInfo> monitors_;
    uint32_t systemDpi_ = 96;
    std::optional<std::wstring> clipboard_;
    bool clipboardLocked_ = false;
    std::vector<Box> boxes_;
    std::vector<std::function<void()>> clipboardReplies_;  // UI thread
    bool refuseMoves_ = false;
    ImeFilterFn imeFilter_;
    ShownFn onShown_;
    std::pair<RECT, HWND> foreign_{};

    mutable std::mutex clockLock_;
    uint64_t now_ = 1000000;
    std::map<std::pair<HWND, UINT_PTR>, Due> due_;  // under clockLock_

    std::mutex wakeLock_;
    std::condition_variable wakeCv_;
    bool woken_ = false;
};
