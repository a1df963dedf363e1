#pragma once
// Turns native input of either UI backend into the Win32-numbered messages the toolkit
// handles. Both backends feed it the same records, so the translation is tested headless.

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "Platform/UI/WinTypes.h"

// Modifier and button masks of native events (the GDK values).
namespace NativeMod {
constexpr uint32_t Shift = 1u << 0, Lock = 1u << 1, Control = 1u << 2, Alt = 1u << 3,
                   Button1 = 1u << 8, Button2 = 1u << 9, Button3 = 1u << 10;
}

struct NativeKeyEvent {
    bool press = true;
    uint32_t keyval = 0;      // X keysym
    uint16_t keycode = 0;     // X hardware keycode (evdev code + 8), 0 when unknown
    uint32_t modifiers = 0;   // NativeMod mask before the event
    uint32_t unicode = 0;     // character the key types, 0 for none
};

enum class NativeButtonKind { Press, Release };

struct NativeButtonEvent {
    NativeButtonKind kind = NativeButtonKind::Press;
    int button = 1;           // 1 left, 2 middle, 3 right
    int32_t x = 0, y = 0;     // client coordinates
    uint32_t modifiers = 0;
    uint64_t timeMs = 0;      // event time, for double-click detection
    uintptr_t window = 0;     // a double-click needs both presses in the same window
    std::optional<POINT> root;  // screen coordinates when the backend knows them
};

struct NativeMotionEvent {
    int32_t x = 0, y = 0;
    uint32_t modifiers = 0;
    // Screen coordinates when the backend knows them: while a window moves under the
    // pointer, its client origin on record lags behind the server's.
    std::optional<POINT> root;
};

struct NativeScrollEvent {
    // Either whole notches (+1 away from the user, -1 toward) or a smooth delta in
    // notches with positive values toward the user, as GDK reports them.
    int notches = 0;
    double smoothDeltaY = 0;
    bool smooth = false;
    int32_t rootX = 0, rootY = 0;  // screen coordinates, as WM_MOUSEWHEEL carries them
    uint32_t modifiers = 0;
};

// The pointer left the window.
struct NativeLeaveEvent {};

// Any native input a backend hands to the toolkit.
using NativeInput = std::variant<NativeKeyEvent, NativeButtonEvent, NativeMotionEvent,
                                 NativeScrollEvent, NativeLeaveEvent>;

class InputTranslator {
public:
    InputTranslator();

    std::vector<MSG> translateKey(const NativeKeyEvent& e);
    std::vector<MSG> translateButton(const NativeButtonEvent& e);
    MSG translateMotion(const NativeMotionEvent& e);
    // Empty while smooth scrolling has not added up to one unit of wheel delta.
    std::vector<MSG> translateScroll(const NativeScrollEvent& e);

    // GetKeyState: bit 15 set while the key is down, bit 0 toggled (Caps Lock), as of
    // the last key message taken from the queue. A handler sees the modifiers of its own
    // key: Ctrl released while Ctrl+V still waits in the queue is still down for it.
    int16_t getKeyState(int vk) const;
    // The same as the keys arrive, ahead of the queue (translation uses it).
    int16_t getAsyncKeyState(int vk) const;
    // The loop took a message from the queue: a key message moves the queue's state.
    void noteTaken(const MSG& m);
    // Forgets every key held down (the window lost the keyboard).
    void releaseAllKeys();
    // Drops modifiers the native state says are up (a release missed while another
    // program had the keyboard).
    void syncModifiers(uint32_t modifiers);

    // The virtual key of an X keysym; 0 for none.
    static int keyvalToVk(uint32_t keyval);
    // MapVirtualKey with MAPVK_VSC_TO_VK_EX: a scan code (0xE000 added for an extended
    // key) to the virtual key, telling left and right Shift, Ctrl and Alt apart.
    static int mapScanToVkEx(uint32_t scan);

private:
    // Scan code of the key and whether it is extended (bit 24 of key lParam).
    static uint32_t scanCode(int vk, uint32_t keyval, uint16_t keycode, bool* extended);
    WPARAM mouseKeys(uint32_t modifiers) const;
    void setDown(int vk, bool down);
    int16_t stateIn(const std::array<uint8_t, 256>& keys, int vk) const;

    std::array<uint8_t, 256> down_{};   // per virtual key: held down
    std::array<uint8_t, 256> taken_{};  // the same, as of the messages taken so far
    bool capsToggled_ = false;
    uint8_t buttons_ = 0;               // MK_ bits of held buttons

    struct LastPress {
        int button = 0;
        uint64_t timeMs = 0;
        int32_t x = 0, y = 0;
        uintptr_t window = 0;
        bool valid = false;
    } last_;
    double smoothWheel_ = 0;
};
