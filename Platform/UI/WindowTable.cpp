/*
 * Keeps classes by name and records by handle in two maps, with a separate vector for the stacking
 * order. Adding and removing a window change the record map and the vector together, so both hold
 * the same handles, and raise is where the vector gets its order. The state queries go through
 * find; for an unknown handle they answer false, 0 or nullopt.
 */
#include "Platform/UI/WindowTable.h"

#include <algorithm>

bool WindowTable::registerClass(const std::wstring& name, const WindowClass& cls) {
    if (name.empty() || !cls.proc || classes_.count(name)) return false;
    classes_[name] = cls;
    return true;
}

const WindowClass* WindowTable::findClass(const std::wstring& name) const {
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : &it->second;
}

// Handles start at 0x10 and grow by 0x10, so a removed window's handle is not given out again.
// Each record has its own heap allocation, so the returned reference stays valid until that window
// is removed.
WindowRec& WindowTable::add() {
    HWND hwnd = reinterpret_cast<HWND>(nextHandle_);
    nextHandle_ += 0x10;
    auto rec = std::make_unique<WindowRec>();
    rec->hwnd = hwnd;
    WindowRec& r = *rec;
    records_[hwnd] = std::move(rec);
    zorder_.push_back(hwnd);
    // The record must already be in the map, because raise ignores handles that find does not
    // know.
    raise(hwnd);
    return r;
}

void WindowTable::remove(HWND hwnd) {
    records_.erase(hwnd);
    zorder_.erase(std::remove(zorder_.begin(), zorder_.end(), hwnd), zorder_.end());
}

WindowRec* WindowTable::find(HWND hwnd) {
    auto it = records_.find(hwnd);
    return it == records_.end() ? nullptr : it->second.get();
}

const WindowRec* WindowTable::find(HWND hwnd) const {
    auto it = records_.find(hwnd);
    return it == records_.end() ? nullptr : it->second.get();
}

std::vector<HWND> WindowTable::all() const {
    std::vector<HWND> out;
    out.reserve(records_.size());
    for (auto& [h, rec] : records_) out.push_back(h);
    return out;
}

void WindowTable::raise(HWND hwnd) {
    if (!find(hwnd)) return;
    zorder_.erase(std::remove(zorder_.begin(), zorder_.end(), hwnd), zorder_.end());
    zorder_.push_back(hwnd);
    // With T topmost, raising A in [A, B, T] gives [B, T, A], then [B, A, T] here. The stable
    // partition keeps the order within both groups. Changing a record's topmost flag moves nothing
    // until the next raise.
    std::stable_partition(zorder_.begin(), zorder_.end(), [this](HWND h) {
        const WindowRec* r = find(h);
        return !r || !r->topmost;
    });
}

bool WindowTable::isVisible(HWND hwnd) const {
    const WindowRec* rec = find(hwnd);
    return rec && rec->visible;
}

bool WindowTable::isIconic(HWND hwnd) const {
    const WindowRec* rec = find(hwnd);
    return rec && rec->minimized;
}

// Minimized wins when both flags are set, although style then reports both bits.
bool WindowTable::isZoomed(HWND hwnd) const {
    const WindowRec* rec = find(hwnd);
    return rec && rec->maximized && !rec->minimized;
}

bool WindowTable::isTopmost(HWND hwnd) const {
    const WindowRec* rec = find(hwnd);
    return rec && rec->topmost;
}

DWORD WindowTable::style(HWND hwnd) const {
    const WindowRec* rec = find(hwnd);
    if (!rec) return 0;
    return rec->style | (rec->visible ? WS_VISIBLE : 0) | (rec->maximized ? WS_MAXIMIZE : 0) |
           (rec->minimized ? WS_MINIMIZE : 0);
}

std::optional<RECT> WindowTable::windowRect(HWND hwnd) const {
    const WindowRec* rec = find(hwnd);
    if (!rec) return std::nullopt;
    return rec->window;
}

std::optional<RECT> WindowTable::clientRect(HWND hwnd) const {
    const WindowRec* rec = find(hwnd);
    if (!rec) return std::nullopt;
    return rec->minimized ? RECT{} : RECT{0, 0, rectWidth(rec->client), rectHeight(rec->client)};
}

std::optional<RECT> WindowTable::restoredRect(HWND hwnd) const {
    const WindowRec* rec = find(hwnd);
    if (!rec) return std::nullopt;
    return (rec->minimized || rec->maximized) ? rec->restored : rec->window;
}

std::optional<POINT> WindowTable::clientOrigin(HWND hwnd) const {
    const WindowRec* rec = find(hwnd);
    if (!rec) return std::nullopt;
    return POINT{rec->client.left, rec->client.top};
}
