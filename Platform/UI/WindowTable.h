#pragma once
// The records of the window system: registered window classes, one record per
// top-level window with its state and the geometry last read from the native side, and
// the z-order. UI thread only; the records change through the platform, which tells
// the native side and the window procedures.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/WinTypes.h"

struct WindowRec {
    HWND hwnd = nullptr;
    std::wstring className;
    WNDPROC proc = nullptr;
    HICON icon = nullptr;
    std::wstring title;
    DWORD style = 0, exStyle = 0;
    HWND parent = nullptr;
    RECT window;     // screen coordinates, frame included
    RECT client;     // screen coordinates of the client area
    RECT restored;   // normal-state window rect
    bool visible = false, minimized = false, maximized = false, topmost = false;
    bool destroying = false;
    bool enabled = true;  // a disabled window gets no mouse or key input
    bool trackLeave = false;
    bool imeEnabled = true;  // keys pass through the window's input method
    RECT imeCaret{};         // where the focused edit's caret is, client coordinates
    // A layered window: the constant alpha it blends with, and the parts of its client
    // area that show (empty: all of it).
    bool layered = false;
    uint8_t layeredAlpha = 255;
    std::vector<RECT> shape;
    void* native = nullptr;  // backend data
};

struct WindowClass {
    WNDPROC proc = nullptr;
    UINT style = 0;
    HICON icon = nullptr;
};

class WindowTable {
public:
    WindowTable() = default;
    WindowTable(const WindowTable&) = delete;
    WindowTable& operator=(const WindowTable&) = delete;

    // Window classes: a name is registered once.
    bool registerClass(const std::wstring& name, const WindowClass& cls);
    const WindowClass* findClass(const std::wstring& name) const;

    // A new record with a fresh handle, at the top of the z-order below topmost ones.
    WindowRec& add();
    void remove(HWND hwnd);
    WindowRec* find(HWND hwnd);
    const WindowRec* find(HWND hwnd) const;
    std::vector<HWND> all() const;
    size_t size() const { return records_.size(); }

    // Brings the window to the top; topmost windows stay above the others.
    void raise(HWND hwnd);
    // Top-level windows, topmost first.
    std::vector<HWND> zOrder() const { return {zorder_.rbegin(), zorder_.rend()}; }

    // State as the window system reports it.
    bool isVisible(HWND hwnd) const;
    bool isIconic(HWND hwnd) const;
    bool isZoomed(HWND hwnd) const;
    bool isTopmost(HWND hwnd) const;
    // The style with the visible, maximised and minimised bits of the state.
    DWORD style(HWND hwnd) const;
    std::optional<RECT> windowRect(HWND hwnd) const;
    // (0, 0, width, height); empty while minimised.
    std::optional<RECT> clientRect(HWND hwnd) const;
    // The rect the window returns to from minimised or maximised.
    std::optional<RECT> restoredRect(HWND hwnd) const;
    // Screen position of the client area's origin.
    std::optional<POINT> clientOrigin(HWND hwnd) const;

private:
    std::map<std::wstring, WindowClass> classes_;
    std::map<HWND, std::unique_ptr<WindowRec>> records_;
    std::vector<HWND> zorder_;  // bottom first
    uintptr_t nextHandle_ = 0x10;
};
