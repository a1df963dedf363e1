#pragma once
// The toolkit's message codes and the records that travel with key and mouse messages.
// Key and mouse codes equal the Win32 message numbers; 1024 and up are application
// messages.

#include <cstdint>

#include "Platform/UI/WinTypes.h"

struct WndMsg {
    enum : uint32_t {
        KeyDown = 256,
        KeyUp = 257,
        Char = 258,
        MouseMove = 512,
        LButtonDown = 513,
        LButtonUp = 514,
        LButtonDblClk = 515,
        RButtonDown = 516,
        RButtonUp = 517,
        RButtonDblClk = 518,
        MButtonDown = 519,
        MButtonUp = 520,
        MButtonDblClk = 521,
        MouseWheel = 522,
        CaptureChanged = 533,  // capture lost; sent to views directly by the window
        MouseEnter = 673,      // the mouse enters a view
        MouseLeave = 675,      // the mouse leaves a view
        App = 1024,
    };
};

// Message 1028: a window asks itself to close; it is destroyed when the message is
// handled, never inside the handler that asked.
constexpr UINT WM_VX_CLOSE = WM_USER + 4;
// Message 1025: wakes the UI thread for queued events; nothing handles it.
constexpr UINT WM_VX_EVENTS = WM_USER + 1;

// Win32 message number to toolkit code; another number writes an "assert" record and
// gives 0.
uint32_t WM2WndMsg(UINT msg);

// Modifier states: three 2-bit fields (bits 0-1 Ctrl, 2-3 Shift, 4-5 Alt); 3 means not
// read yet, and the first reader asks the key state and stores 1 (down) or 0 (up).
class ModifierStates {
public:
    bool ctrl() { return read(0, VK_CONTROL); }
    bool shift() { return read(2, VK_SHIFT); }
    bool alt() { return read(4, VK_MENU); }
    void setCtrl(bool down) { set(0, down); }
    void setShift(bool down) { set(2, down); }
    uint32_t raw() const { return m_states; }

private:
    bool read(int shift, int vk);
    void set(int shift, bool down) {
        m_states = (m_states & ~(3u << shift)) | ((down ? 1u : 0u) << shift);
    }
    uint32_t m_states = 0x3F;
};

struct KeyInfo {
    ModifierStates mods;
    uint8_t repeat = 0;  // the key was already down (bit 30 of lParam)
};

struct MouseInfo {
    ModifierStates mods;
    // 522: wheel notches; a button release: 1 after a left double-click; 513: set to 1
    // by the view the click gave the keyboard focus; else 0.
    int32_t value = 0;
    uint8_t flag1 = 0;
    uint8_t flag2 = 0;  // cleared by the window procedure before dispatch
    // A move: the buttons held as the pointer moved (MK_ bits of the message). A press
    // followed from view to view can miss its release; the move itself still tells.
    uint32_t buttons = 0;
};
