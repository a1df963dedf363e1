/*
 * Supplies plain value types, numeric constants and small inline helpers that let a window
 * procedure exchange data through two integer parameters. Small values are packed into 16-bit
 * halves by MAKELPARAM and read back by the word helpers, while larger data travels as a pointer
 * to one of the structs cast to LPARAM. Struct members with default initializers start at zero or
 * null, so a sender fills in just what it needs. Rectangles are half-open throughout, and the
 * size, emptiness and hit tests at the end depend on that.
 */
#pragma once
// The window-system vocabulary the toolkit is written in: handles, rectangles and the
// Win32 message, key and style numbers. The UI platform backends speak it, so toolkit
// code reads the same whichever backend carries the windows.

#include <cstdint>
#include <string>

#include <cairo.h>

// Declared but not defined here: each handle gets its own pointer type, so passing an HICON where
// an HWND is expected does not compile.
struct HWND__;
using HWND = HWND__*;         // window id; never dereferenced
struct HICON__;
using HICON = HICON__*;       // backend image (a GdkPixbuf under GTK)
struct HCURSOR__;
using HCURSOR = HCURSOR__*;   // one of the IDC_* ids below
using HINSTANCE = void*;
using HDC = cairo_t*;         // the paint surface of a window

using UINT = uint32_t;
using DWORD = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using UINT_PTR = uintptr_t;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// Edges rather than a size: {10, 20, 110, 70} is 100 wide and 50 high. Equality compares the four
// edges, so two empty rects at different places are not equal.
struct RECT {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const RECT&) const = default;
};
// Signed, since a monitor left of or above the primary one has negative screen coordinates.
struct POINT {
    int32_t x = 0, y = 0;
    bool operator==(const POINT&) const = default;
};
struct SIZE {
    int32_t cx = 0, cy = 0;
    bool operator==(const SIZE&) const = default;
};

// Built by position as {target, WM_CHAR, ch, 1}, so the order of the members must stay.
struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// lParam of WM_NCCREATE.
struct CREATESTRUCTW {
    void* lpCreateParams = nullptr;
    HWND hwndParent = nullptr;
    // Height comes before width and y before x, so positional initialization with 50, 100 here
    // means cy = 50 and cx = 100.
    int32_t cy = 0, cx = 0, y = 0, x = 0;
    DWORD style = 0;
    const wchar_t* lpszName = nullptr;
    const wchar_t* lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

// lParam of WM_WINDOWPOSCHANGED.
struct WINDOWPOS {
    HWND hwnd = nullptr;
    HWND hwndInsertAfter = nullptr;
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    UINT flags = 0;
};

// lParam of WM_GETMINMAXINFO.
struct MINMAXINFO {
    // The sender passes this zeroed and the window fills in its limits. The sizing loop raises a
    // minimum below 1 to 1, so a window that leaves it untouched can shrink to 1 by 1 but not
    // invert.
    POINT ptReserved, ptMaxSize, ptMaxPosition, ptMinTrackSize, ptMaxTrackSize;
};

// lParam of WM_NCCALCSIZE with wParam true: rgrc[0] holds the proposed window rect on
// entry and the client rect (screen coordinates) on return.
struct NCCALCSIZE_PARAMS {
    RECT rgrc[3];
    WINDOWPOS* lppos = nullptr;
};

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    RECT rcPaint;
};

// Messages.
constexpr UINT WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003,
               WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007,
               WM_KILLFOCUS = 0x0008, WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_QUIT = 0x0012,
               WM_ERASEBKGND = 0x0014, WM_SHOWWINDOW = 0x0018, WM_ACTIVATEAPP = 0x001C,
               WM_SETCURSOR = 0x0020, WM_MOUSEACTIVATE = 0x0021, WM_GETMINMAXINFO = 0x0024,
               WM_WINDOWPOSCHANGED = 0x0047, WM_NCCREATE = 0x0081, WM_NCDESTROY = 0x0082,
               WM_NCCALCSIZE = 0x0083, WM_NCPAINT = 0x0085, WM_NCACTIVATE = 0x0086,
               WM_NCMOUSEMOVE = 0x00A0, WM_NCLBUTTONDOWN = 0x00A1, WM_NCLBUTTONUP = 0x00A2,
               WM_NCLBUTTONDBLCLK = 0x00A3, WM_NCMBUTTONDBLCLK = 0x00A9, WM_KEYDOWN = 0x0100,
               WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_DEADCHAR = 0x0103,
               WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106,
               WM_TIMER = 0x0113, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201,
               WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204,
               WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207,
               WM_MBUTTONUP = 0x0208, WM_MBUTTONDBLCLK = 0x0209, WM_MOUSEWHEEL = 0x020A,
               WM_CAPTURECHANGED = 0x0215, WM_ENTERSIZEMOVE = 0x0231, WM_EXITSIZEMOVE = 0x0232, WM_MOUSEHOVER = 0x02A1,
               WM_NCMOUSELEAVE = 0x02A2, WM_MOUSELEAVE = 0x02A3, WM_DPICHANGED = 0x02E0,
               WM_USER = 0x0400;

// Virtual keys.
constexpr int VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04, VK_BACK = 0x08,
              VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D, VK_SHIFT = 0x10,
              VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14,
              VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23,
              VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
              VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_LWIN = 0x5B,
              VK_RWIN = 0x5C, VK_APPS = 0x5D, VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A,
              VK_ADD = 0x6B, VK_SEPARATOR = 0x6C, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E,
              VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F4 = 0x73, VK_F10 = 0x79, VK_F24 = 0x87, VK_NUMLOCK = 0x90,
              VK_SCROLL = 0x91, VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2,
              VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5, VK_OEM_1 = 0xBA,
              VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD,
              VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB,
              VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE;

// Mouse key states in wParam of mouse messages.
constexpr WPARAM MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08,
                 MK_MBUTTON = 0x10;
// One wheel notch; a notch towards the user is -120.
constexpr int WHEEL_DELTA = 120;

// Show commands.
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3,
              SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWNA = 8,
              SW_RESTORE = 9;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0, WS_POPUP = 0x80000000u, WS_CHILD = 0x40000000u,
                WS_MINIMIZE = 0x20000000u, WS_VISIBLE = 0x10000000u, WS_MAXIMIZE = 0x01000000u,
                WS_CAPTION = 0x00C00000u, WS_SYSMENU = 0x00080000u, WS_THICKFRAME = 0x00040000u,
                WS_MINIMIZEBOX = 0x00020000u, WS_MAXIMIZEBOX = 0x00010000u,
                WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                      WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// These bits belong to dwExStyle and overlap the WS_ values: 0x00080000 is WS_EX_LAYERED here but
// WS_SYSMENU in style. The two sets must not be mixed in one word.
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001u, WS_EX_TOPMOST = 0x00000008u,
                WS_EX_TOOLWINDOW = 0x00000080u, WS_EX_LAYERED = 0x00080000u,
                WS_EX_NOACTIVATE = 0x08000000u;

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_DBLCLKS = 0x0008;

// SetWindowPos.
constexpr UINT SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004,
               SWP_NOACTIVATE = 0x0010, SWP_SHOWWINDOW = 0x0040, SWP_HIDEWINDOW = 0x0080;
// The same value as no window at all, so callers that pass null without meaning to restack add
// SWP_NOZORDER, as the move loop does.
inline const HWND HWND_TOP = nullptr;
// Marker values, not windows; they are inline const because reinterpret_cast is not allowed in a
// constant expression.
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-2));

constexpr WPARAM SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;
// The lowest int32_t, -2147483648. Test for it before doing arithmetic on a position or size,
// since subtracting from it overflows.
constexpr int32_t CW_USEDEFAULT = static_cast<int32_t>(0x80000000u);
// Answer to WM_MOUSEACTIVATE: the window stays inactive but the click is still delivered.
constexpr LRESULT MA_NOACTIVATE = 3;
// The border codes must stay contiguous from HTLEFT to HTBOTTOMRIGHT, because beginSizeLoop
// accepts a hit by testing that range, 10 to 17.
constexpr LRESULT HTCLIENT = 1, HTCAPTION = 2, HTLEFT = 10, HTRIGHT = 11, HTTOP = 12, HTTOPLEFT = 13,
                  HTTOPRIGHT = 14, HTBOTTOM = 15, HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17;

// Text formats of DrawText.
constexpr UINT DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
               DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_NOCLIP = 0x100, DT_CALCRECT = 0x400,
               DT_NOPREFIX = 0x800, DT_EDITCONTROL = 0x2000, DT_END_ELLIPSIS = 0x8000;

// Named cursors.
constexpr int IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515,
              IDC_SIZENWSE = 32642, IDC_SIZENESW = 32643, IDC_SIZEWE = 32644,
              IDC_SIZENS = 32645, IDC_SIZEALL = 32646, IDC_NO = 32648, IDC_HAND = 32649;
// The id itself is stored in the pointer value, so nothing is allocated or freed and the handle
// must not be dereferenced. cursorId reverses it.
inline HCURSOR cursorFromId(int id) { return reinterpret_cast<HCURSOR>(static_cast<intptr_t>(id)); }
inline int cursorId(HCURSOR c) { return static_cast<int>(reinterpret_cast<intptr_t>(c)); }

// Word helpers of message parameters.
constexpr uint16_t LOWORD(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
// WM_DPICHANGED carries the resolution in both words: 144 dpi is sent as 0x00900090, and either
// half reads 144.
constexpr uint16_t HIWORD(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
// The int16_t cast restores the sign: a low word of 0xFFF6 gives -10 instead of 65526.
constexpr int32_t GET_X_LPARAM(LPARAM l) { return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(l))); }
constexpr int32_t GET_Y_LPARAM(LPARAM l) { return static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(l))); }
// Each half is cut to 16 bits first, or the sign bits of a negative lo would overwrite hi: (-10,
// 20) packs to 0x0014FFF6. Values outside -32768 to 32767 do not survive the trip; 40000 is read
// back as -25536.
constexpr LPARAM MAKELPARAM(int32_t lo, int32_t hi) {
    return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(lo))) |
                               (static_cast<uint32_t>(static_cast<uint16_t>(hi)) << 16));
}
// Signed as well: 0xFF880000 gives -120, one notch back.
constexpr int32_t GET_WHEEL_DELTA_WPARAM(WPARAM w) { return static_cast<int16_t>(HIWORD(w)); }

// Rectangle helpers (right and bottom exclusive).
inline int32_t rectWidth(const RECT& r) { return r.right - r.left; }
inline int32_t rectHeight(const RECT& r) { return r.bottom - r.top; }
// Inverted edges count as empty, which intersectRect relies on: spans 0 to 10 and 20 to 30 give
// left 20 and right 10, hence no overlap.
inline bool isRectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
// With right and bottom excluded, a point on the edge shared by two adjacent rects belongs to just
// one of them; an empty rect contains no point.
inline bool ptInRect(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
// The overlap of two rects; an empty rect (all zero) when they do not overlap.
RECT intersectRect(const RECT& a, const RECT& b);
// The smallest rect holding both; an empty operand is ignored.
RECT unionRect(const RECT& a, const RECT& b);
// Adds the same shift to opposite edges, so the size is kept; negative values move left or up.
RECT offsetRect(const RECT& r, int32_t dx, int32_t dy);
