/*
 * Keeps a Native record per window in place of a real one, holding its image, dirty rects and
 * modelled frame. Invalidation collects rects, nativeNextPaint turns them into WM_PAINT, and
 * nativeBeginPaint clips a Cairo context to them and empties the list. Clipboard answers and
 * refused moves are queued and delivered by nativePump, while timers expire only inside
 * advanceClock. The clock and the timer table share one lock, and the wake flag has its own.
 */
#include "Platform/UI/HeadlessPlatform.h"

#include <algorithm>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Platform/UI/PlatformStart.h"

HeadlessPlatform::HeadlessPlatform() {
    // Text painted headless resolves fonts as the program does.
    PlatformStart::prepareEnvironment();
    monitors_.push_back({{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96, true});
}

// The native records must go here: once the base destructor runs, this class's nativeDestroy can
// no longer be reached through a virtual call.
HeadlessPlatform::~HeadlessPlatform() {
    for (HWND h : allWindows())
        if (WindowRec* rec = find(h)) nativeDestroy(*rec);
}

void HeadlessPlatform::setMonitors(std::vector<MonitorInfo> monitors) {
    // An empty list is ignored, so there is at least one monitor at all times.
    if (monitors.empty()) return;
    monitors_ = std::move(monitors);
    monitorsChanged();
}

RECT HeadlessPlatform::frameInsets(const WindowRec& rec) const {
    // WS_CAPTION is made of two bits, so the whole mask is compared; a window with WS_BORDER alone
    // gets no frame.
    if ((rec.style & WS_CAPTION) == WS_CAPTION) return {8, 40, 8, 8};
    return {0, 0, 0, 0};
}

std::vector<MonitorInfo> HeadlessPlatform::monitors() const { return monitors_; }

UIPlatform::ImeFilter HeadlessPlatform::nativeImeFilter(WindowRec& rec, const NativeKeyEvent& e) {
    return imeFilter_ ? imeFilter_(rec.hwnd, e) : ImeFilter{};
}

void HeadlessPlatform::nativeImeUpdate(WindowRec& rec) {
    // With the input method disabled the last caret rect stays as it was.
    if (Native* n = native(rec); n && rec.imeEnabled) n->imeCaret = rec.imeCaret;
}

std::optional<RECT> HeadlessPlatform::imeCursorRect(HWND hwnd) const {
    const WindowRec* rec = find(hwnd);
    const Native* n = rec ? native(*rec) : nullptr;
    return n ? n->imeCaret : std::nullopt;
}

bool HeadlessPlatform::setClipboardText(const std::wstring& text) {
    if (clipboardLocked_) return false;
    clipboard_ = text;
    return true;
}

void HeadlessPlatform::requestClipboardText(ClipboardReply reply) {
    std::optional<std::wstring> text;
    // The text is taken at the time of the request, so a later setClipboardText or lock does not
    // change the answer. A locked clipboard yields nullopt, one never set yields an empty string.
    if (!clipboardLocked_) text = clipboard_ ? clipboard_ : std::optional<std::wstring>(std::wstring());
    clipboardReplies_.push_back([reply = std::move(reply), text = std::move(text)]() mutable {
        if (reply) reply(std::move(text));
    });
}

uint64_t HeadlessPlatform::tickCount() const {
    std::lock_guard lock(clockLock_);
    return now_;
}

void HeadlessPlatform::advanceClock(uint64_t ms) {
    // Expired timers are collected under the lock but fired after it is released, since a handler
    // that starts or stops a timer or reads tickCount takes the same non-recursive mutex. Example:
    // with the clock at 1000000, a 100 ms timer is due at 1000100; advancing by 350 fires it once
    // and moves it to 1000400.
    std::vector<std::pair<HWND, UINT_PTR>> fired;
    {
        std::lock_guard lock(clockLock_);
        now_ += ms;
        for (auto& [key, due] : due_) {
            if (due.at <= now_) {
                fired.push_back(key);
                // Missed periods fold into one expiry, as with system timers.
                while (due.at <= now_) due.at += due.interval;
            }
        }
    }
    for (auto& [hwnd, id] : fired) timerFired(hwnd, id);
}

void HeadlessPlatform::nativeStartTimer(HWND hwnd, UINT_PTR id, UINT intervalMs) {
    std::lock_guard lock(clockLock_);
    // Starting a timer with the same window and id replaces the old entry, and its period counts
    // anew from the current clock.
    due_[{hwnd, id}] = {now_ + intervalMs, intervalMs};
}

void HeadlessPlatform::nativeStopTimer(HWND hwnd, UINT_PTR id) {
    std::lock_guard lock(clockLock_);
    due_.erase({hwnd, id});
}

void HeadlessPlatform::injectButton(HWND hwnd, NativeButtonKind kind, int button, POINT pt,
                                    uint32_t modifiers) {
    // The pointer moves to the spot first, as a real one would before a click.
    injectMotion(hwnd, pt, modifiers);
    if (kind == NativeButtonKind::Press && getFocus() != hwnd) {
        // A press activates the window unless it refuses (pop-ups answer MA_NOACTIVATE).
        if (sendMessage(hwnd, WM_MOUSEACTIVATE, 0, 0) != MA_NOACTIVATE && isWindow(hwnd))
            setForegroundWindow(hwnd);
    }
    NativeButtonEvent e;
    e.kind = kind;
    e.button = button;
    e.x = pt.x;
    e.y = pt.y;
    e.modifiers = modifiers;
    e.timeMs = tickCount();
    deliverInput(hwnd, e);
}

void HeadlessPlatform::injectMotion(HWND hwnd, POINT pt, uint32_t modifiers) {
    deliverInput(hwnd, NativeMotionEvent{pt.x, pt.y, modifiers});
}

bool HeadlessPlatform::nativeCreate(WindowRec& rec) {
    auto* n = new Native();
    n->frame = rec.window;
    rec.native = n;
    return true;
}

void HeadlessPlatform::nativeDestroy(WindowRec& rec) {
    Native* n = native(rec);
    if (!n) return;
    if (n->surface) cairo_surface_destroy(n->surface);
    delete n;
    rec.native = nullptr;
}

void HeadlessPlatform::nativeUpdate(WindowRec& rec) {
    Native* n = native(rec);
    if (!n) return;
    const bool justShown = rec.visible && !n->shown;
    n->shown = rec.visible;
    if (!rec.maximized && !rec.minimized && rec.window != n->frame) {
        // The kept frame stays in n->frame while the record holds the requested one; nativePump
        // reports the kept frame back.
        if (refuseMoves_) n->answerDue = true;
        else n->frame = rec.window;
    }
    // Runs last, after the record is up to date, because the callback may change or close the
    // window.
    if (justShown && onShown_) onShown_(rec.hwnd);
}

void HeadlessPlatform::nativePump() {
    std::vector<std::function<void()>> replies;
    // Swapping first lets a reply ask for the clipboard again: the new request waits for the next
    // pump and does not grow the vector being walked.
    replies.swap(clipboardReplies_);
    for (auto& r : replies) r();
    for (HWND h : allWindows()) {
        // Looked up anew for each handle, as a reply or an earlier geometry change may have
        // destroyed the window.
        WindowRec* rec = find(h);
        Native* n = rec ? native(*rec) : nullptr;
        if (!n || !n->answerDue) continue;
        // Cleared before the report, so a move refused while it is handled sets the flag again. A
        // captioned frame of 100,100,500,400 is reported with the client area 108,140,492,392.
        n->answerDue = false;
        RECT in = frameInsets(*rec);
        RECT client{n->frame.left + in.left, n->frame.top + in.top, n->frame.right - in.right,
                    n->frame.bottom - in.bottom};
        nativeGeometryChanged(h, n->frame, client, rec->maximized, rec->minimized);
    }
}

void HeadlessPlatform::nativeInvalidate(WindowRec& rec, const RECT& r) {
    if (Native* n = native(rec)) n->dirty.push_back(r);
}

void HeadlessPlatform::nativeValidate(WindowRec& rec) {
    if (Native* n = native(rec)) n->dirty.clear();
}

bool HeadlessPlatform::nativeNextPaint(MSG* msg) {
    for (HWND h : zOrder()) {
        const WindowRec* rec = find(h);
        // The dirty list is left alone here, so the same window is returned until nativeBeginPaint
        // or nativeValidate empties it.
        if (rec && rec->visible && !rec->minimized && native(*rec) && !native(*rec)->dirty.empty()) {
            *msg = {h, WM_PAINT, 0, 0};
            return true;
        }
    }
    return false;
}

HDC HeadlessPlatform::nativeBeginPaint(WindowRec& rec, RECT* paintRect) {
    Native* n = native(rec);
    if (!n) return nullptr;
    // At least one pixel each way, so an empty client area still gets an image. The image is kept
    // between paints and replaced only when the size differs.
    int w = std::max(rectWidth(rec.client), 1), h = std::max(rectHeight(rec.client), 1);
    if (!n->surface || cairo_image_surface_get_width(n->surface) != w ||
        cairo_image_surface_get_height(n->surface) != h) {
        if (n->surface) cairo_surface_destroy(n->surface);
        n->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    }
    cairo_t* cr = cairo_create(n->surface);
    // Like a Windows paint DC, drawing reaches only the invalid region.
    RECT all{};
    for (const RECT& r : n->dirty) {
        cairo_rectangle(cr, r.left, r.top, rectWidth(r), rectHeight(r));
        all = unionRect(all, r);
    }
    // With no dirty rects the path is empty, and clipping to it lets no drawing through.
    cairo_clip(cr);
    n->dirty.clear();
    *paintRect = all;
    return cr;
}

void HeadlessPlatform::nativeEndPaint(WindowRec& rec, HDC hdc) {
    // Drops only the context; the image belongs to the Native record and lives on for surface()
    // and writePng.
    cairo_destroy(hdc);
    if (Native* n = native(rec); n && n->surface) cairo_surface_flush(n->surface);
}

void HeadlessPlatform::nativeWait() {
    std::unique_lock lock(wakeLock_);
    // The flag keeps a wake that came before the wait from being lost; several wakes before one
    // wait count as one.
    wakeCv_.wait(lock, [this] { return woken_; });
    woken_ = false;
}

void HeadlessPlatform::nativeWake() {
    {
        std::lock_guard lock(wakeLock_);
        woken_ = true;
    }
    wakeCv_.notify_one();
}

std::vector<RECT> HeadlessPlatform::dirtyRects(HWND hwnd) const {
    const WindowRec* rec = find(hwnd);
    return rec && native(*rec) ? native(*rec)->dirty : std::vector<RECT>();
}

// The record keeps ownership: the pointer holds until the window is destroyed or painted at
// another size. Null before the first paint.
cairo_surface_t* HeadlessPlatform::surface(HWND hwnd) const {
    const WindowRec* rec = find(hwnd);
    return rec && native(*rec) ? native(*rec)->surface : nullptr;
}

bool HeadlessPlatform::writePng(HWND hwnd, const std::filesystem::path& file) const {
    cairo_surface_t* s = surface(hwnd);
    if (!s) return false;
    cairo_status_t st = cairo_surface_write_to_png(s, file.c_str());
    if (st != CAIRO_STATUS_SUCCESS) {
        VXLOG_WARN("cannot write {}: {}", file.string(), cairo_status_to_string(st));
        return false;
    }
    return true;
}

std::vector<UIPlatform::StackEntry> HeadlessPlatform::stacking() const {
    std::vector<StackEntry> out = UIPlatform::stacking();
    if (isRectEmpty(foreign_.first)) return out;
    // The list runs from top to bottom, so the place below a window is the one after it. Without a
    // window to sit under, the entry goes first; if that window is not in the list, last.
    auto at = out.begin();
    if (foreign_.second) {
        at = std::find_if(out.begin(), out.end(), [&](const StackEntry& e) { return e.hwnd == foreign_.second; });
        if (at != out.end()) ++at;
    }
    out.insert(at, StackEntry{nullptr, foreign_.first});
    return out;
}

std::optional<std::wstring> HeadlessPlatform::runFileChooser(const FileChooserRequest& request, const LoopPump&) {
    VXLOG_ERR("no file chooser for \"{}\"", to_utf8String(request.title));
    return std::nullopt;
}
