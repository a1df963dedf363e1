#pragma once
// What the error pop-up shows and when it closes, apart from its window: the
// caption, the body, the rectangle in the bottom-right corner of the work area,
// the auto-close timer and the pinned state. The window (a toolkit top-level
// window, topmost without activation) drives it on the UI thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Halvane/Logs/Logs.h"

class PopErrorLogic {
public:
    struct Point {
        int x = 0, y = 0;
    };
    struct Rect {
        int left = 0, top = 0, right = 0, bottom = 0;
        friend bool operator==(const Rect&, const Rect&) = default;
    };
    // Work area of the monitor nearest to the point; without a point, of the
    // monitor nearest to the desktop window.
    using WorkAreaFn = std::function<Rect(std::optional<Point>)>;
    // The main window's rectangle while it exists, is visible and is not minimised.
    using MainRectFn = std::function<std::optional<Rect>()>;
    // True once the application has begun to shut down.
    using ExitingFn = std::function<bool()>;

    static constexpr int kWidth = 380;   // 96-DPI units
    static constexpr int kHeight = 180;

    PopErrorLogic(WorkAreaFn workArea, MainRectFn mainRect, ExitingFn exiting);

    // The window's current scale (DPI / 96); 1.0 until it has been created.
    void setScale(double x, double y);

    // Shows the record: caption, body, placement, and (re)starts the timer; an
    // order or money fault pins the window instead (LogTypeIsOrderOrMoneyFault).
    // False when nothing is shown (shutting down).
    bool showRecord(const Logs::LogMsg& record);

    // A left button press anywhere on the window: stays until closed by the user.
    void onMouseDown();
    // The auto-close timer fired: true when the window should close itself.
    bool onTimer();
    // Close request: allowed; the next record shows the window again.
    void onClose();

    bool isShown() const { return shown_; }
    bool isPinned() const { return pinned_; }
    bool timerRunning() const { return timerRunning_; }
    uint32_t timerMs() const { return timerMs_; }
    const std::wstring& caption() const { return caption_; }
    const std::wstring& body() const { return body_; }
    const Rect& rect() const { return rect_; }

private:
    WorkAreaFn workArea_;
    MainRectFn mainRect_;
    ExitingFn exiting_;
    double scaleX_ = 1.0, scaleY_ = 1.0;
    bool shown_ = false;
    bool pinned_ = false;
    bool timerRunning_ = false;
    uint32_t timerMs_ = 0;
    std::wstring caption_;
    std::wstring body_;
    Rect rect_;
};
