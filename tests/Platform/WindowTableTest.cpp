/*
 * Exercises WindowTable as plain bookkeeping: window classes by name, the stacking order, and
 * questions about a window answered from its record. Tests change a record's fields directly and
 * then ask the table, so the answers must be worked out from the current fields. A handle that is
 * unknown or already removed must give an empty answer and change nothing.
 */
#include <gtest/gtest.h>

#include "Platform/UI/WindowTable.h"

namespace {

// Exists to be a non-null procedure; the tests never call it.
LRESULT noProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

TEST(WindowTableTest, ClassesRegisterOnceWithAProcedure) {
    WindowTable t;
    EXPECT_TRUE(t.registerClass(L"A", {noProc, 0, nullptr}));
    EXPECT_FALSE(t.registerClass(L"A", {noProc, 0, nullptr}));
    EXPECT_FALSE(t.registerClass(L"", {noProc, 0, nullptr}));
    EXPECT_FALSE(t.registerClass(L"B", {nullptr, 0, nullptr}));
    ASSERT_NE(t.findClass(L"A"), nullptr);
    EXPECT_EQ(t.findClass(L"B"), nullptr);
}

TEST(WindowTableTest, ZOrderKeepsTopmostWindowsAbove) {
    WindowTable t;
    HWND a = t.add().hwnd, b = t.add().hwnd, c = t.add().hwnd;
    EXPECT_NE(a, b);
    // The order runs from front to back, and each new window opens in front of the earlier ones.
    EXPECT_EQ(t.zOrder(), (std::vector<HWND>{c, b, a}));
    t.find(a)->topmost = true;
    t.raise(a);
    t.raise(b);  // raised, yet below the topmost one
    EXPECT_EQ(t.zOrder(), (std::vector<HWND>{a, b, c}));
    HWND d = t.add().hwnd;  // a new window opens below topmost ones too
    EXPECT_EQ(t.zOrder(), (std::vector<HWND>{a, d, b, c}));
    t.remove(b);
    EXPECT_EQ(t.zOrder(), (std::vector<HWND>{a, d, c}));
    EXPECT_EQ(t.find(b), nullptr);
    t.raise(b);  // a stale handle changes nothing
    EXPECT_EQ(t.size(), 3u);
}

TEST(WindowTableTest, StateAndGeometryAnswers) {
    WindowTable t;
    // The record is edited through this reference for the whole test, and no other window is added
    // meanwhile.
    WindowRec& r = t.add();
    r.window = {100, 50, 516, 398};
    r.client = {108, 90, 508, 390};
    r.restored = {10, 10, 210, 110};
    r.style = WS_OVERLAPPEDWINDOW;
    HWND h = r.hwnd;
    // The client area in its own coordinates: 508 - 108 = 400 wide and 390 - 90 = 300 high.
    EXPECT_EQ(t.clientRect(h), (RECT{0, 0, 400, 300}));
    EXPECT_EQ(t.clientOrigin(h)->x, 108);
    EXPECT_EQ(t.restoredRect(h), r.window);  // a normal window returns to where it is
    EXPECT_EQ(t.style(h), DWORD(WS_OVERLAPPEDWINDOW));
    r.visible = r.maximized = true;
    EXPECT_TRUE(t.isZoomed(h));
    EXPECT_EQ(t.restoredRect(h), r.restored);
    // Only WS_OVERLAPPEDWINDOW was stored; the visible and maximised bits are added from the
    // record's flags.
    EXPECT_EQ(t.style(h), DWORD(WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_MAXIMIZE));
    // The maximized flag stays set, so minimized has to win, and the client area becomes empty.
    r.minimized = true;
    EXPECT_FALSE(t.isZoomed(h));  // minimised from maximised
    EXPECT_TRUE(t.isIconic(h));
    EXPECT_EQ(t.clientRect(h), RECT{});
    HWND stale = reinterpret_cast<HWND>(0x999);
    EXPECT_FALSE(t.windowRect(stale));
    EXPECT_FALSE(t.isVisible(stale));
    EXPECT_EQ(t.style(stale), 0u);
}

}  // namespace
