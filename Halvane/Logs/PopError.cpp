/*
 * Works out the error pop-up's text, corner position and lifetime as plain state, with no window
 * calls here. showRecord fills that state for each record, and the mouse, timer and close handlers
 * then move it between timed, pinned and closed.
 */
#include "Halvane/Logs/PopError.h"

#include <fmt/xchar.h>

#include "Halvane/Logs/LogTypes.h"
#include "Include/VXTiming.h"

PopErrorLogic::PopErrorLogic(WorkAreaFn workArea, MainRectFn mainRect, ExitingFn exiting)
    : workArea_(std::move(workArea)), mainRect_(std::move(mainRect)), exiting_(std::move(exiting)) {}

void PopErrorLogic::setScale(double x, double y) {
    scaleX_ = x;
    scaleY_ = y;
}

bool PopErrorLogic::showRecord(const Logs::LogMsg& record) {
    // Checked before anything is changed, so a refused record leaves the previous text, position
    // and pin as they were.
    if (exiting_ && exiting_()) return false;

    caption_ = record.source.empty() ? std::wstring(L"错误信息")
                                     : fmt::format(L"错误信息:账号({})", record.source);

    // Stays empty when there is no main window rectangle; workArea_ must accept that.
    std::optional<Point> centre;
    if (mainRect_) {
        if (auto r = mainRect_()) centre = Point{(r->left + r->right) / 2, (r->top + r->bottom) / 2};
    }
    const Rect area = workArea_ ? workArea_(centre) : Rect{};
    rect_.right = area.right;
    rect_.bottom = area.bottom;
    // Right and bottom edges stay on the work area's corner, so a larger scale grows the window
    // left and up.
    rect_.left = area.right - static_cast<int>(kWidth * scaleX_);
    rect_.top = area.bottom - static_cast<int>(kHeight * scaleY_);

    shown_ = true;
    // An order or money fault must not pass unseen: it stays as if clicked.
    if (LogTypeIsOrderOrMoneyFault(static_cast<uint32_t>(record.type))) pinned_ = true;
    // A running timer is replaced; a pinned window keeps showing new records.
    timerRunning_ = !pinned_;
    timerMs_ = static_cast<uint32_t>(TimingProfile::getInstance().popErrorAutoClose.count());
    body_ = fmt::format(L"{}: {}", LogTypeName(static_cast<uint32_t>(record.type)), record.text);
    return true;
}

void PopErrorLogic::onMouseDown() {
    timerRunning_ = false;
    pinned_ = true;
}

bool PopErrorLogic::onTimer() {
    timerRunning_ = false;
    // A click before a late timer event still wins: pinned_ makes this false. shown_ stays set
    // until onClose.
    return !pinned_;
}

void PopErrorLogic::onClose() {
    // Without this reset, the next ordinary record would start pinned, with no timer.
    pinned_ = false;
    shown_ = false;
    timerRunning_ = false;
}
