/*
 * Turns native key, button, motion and scroll records into MSG values with a null window, and
 * keeps the state that later events depend on. A key goes from keysym to virtual key to scan code,
 * then becomes one key message and, on a press, perhaps a character message. Key state is held
 * twice: translateKey updates down_ as events arrive, while noteTaken updates taken_ as messages
 * leave the queue, so the loop has to report the messages it takes. Mouse messages combine the
 * tracked buttons with the modifier mask of the event. Nothing here locks, so calls on one
 * translator must not overlap.
 */
#include "Platform/UI/InputTranslator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Include/VXTiming.h"

namespace {

// The double-click rectangle of Win32 is 4 pixels wide, centred on the first press.
constexpr int32_t kDoubleClickSlop = 2;

// X keysyms used below (keysymdef.h).
enum : uint32_t {
    XK_ISO_Level3_Shift = 0xfe03, XK_ISO_Left_Tab = 0xfe20,
    XK_BackSpace = 0xff08, XK_Tab = 0xff09, XK_Clear = 0xff0b, XK_Return = 0xff0d,
    XK_Pause = 0xff13, XK_Scroll_Lock = 0xff14, XK_Escape = 0xff1b,
    XK_Home = 0xff50, XK_Left = 0xff51, XK_Up = 0xff52, XK_Right = 0xff53, XK_Down = 0xff54,
    XK_Page_Up = 0xff55, XK_Page_Down = 0xff56, XK_End = 0xff57, XK_Print = 0xff61,
    XK_Insert = 0xff63, XK_Menu = 0xff67, XK_Num_Lock = 0xff7f, XK_KP_Enter = 0xff8d,
    XK_KP_Home = 0xff95, XK_KP_Left = 0xff96, XK_KP_Up = 0xff97, XK_KP_Right = 0xff98,
    XK_KP_Down = 0xff99, XK_KP_Page_Up = 0xff9a, XK_KP_Page_Down = 0xff9b, XK_KP_End = 0xff9c,
    XK_KP_Begin = 0xff9d, XK_KP_Insert = 0xff9e, XK_KP_Delete = 0xff9f,
    XK_KP_Multiply = 0xffaa, XK_KP_Add = 0xffab, XK_KP_Separator = 0xffac,
    XK_KP_Subtract = 0xffad, XK_KP_Decimal = 0xffae, XK_KP_Divide = 0xffaf,
    XK_KP_0 = 0xffb0, XK_KP_9 = 0xffb9, XK_F1 = 0xffbe, XK_F24 = 0xffd5,
    XK_Shift_L = 0xffe1, XK_Shift_R = 0xffe2, XK_Control_L = 0xffe3, XK_Control_R = 0xffe4,
    XK_Caps_Lock = 0xffe5, XK_Meta_L = 0xffe7, XK_Meta_R = 0xffe8, XK_Alt_L = 0xffe9,
    XK_Alt_R = 0xffea, XK_Super_L = 0xffeb, XK_Super_R = 0xffec, XK_Delete = 0xffff,
};

// Set-1 scan codes of the main block by virtual key; 0 where none.
uint32_t mainScan(int vk) {
    // Indexed by letter, because scan codes follow the rows of the keyboard and not the alphabet:
    // 'C' is index 2 and gives 0x2E.
    static const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                        0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                        0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (vk >= 'A' && vk <= 'Z') return letters[vk - 'A'];
    // '1' gives 0x02 and '9' gives 0x0A. The 0 key sits to the right of 9 and gives 0x0B, so it
    // can't join this run and has its own case below.
    if (vk >= '1' && vk <= '9') return 0x02 + (vk - '1');
    // F1 to F10 run from 0x3B to 0x44. F11 and F12 are not contiguous with them and are listed in
    // the switch.
    if (vk >= VK_F1 && vk < VK_F1 + 10) return 0x3B + (vk - VK_F1);
    switch (vk) {
        case '0': return 0x0B;
        case VK_ESCAPE: return 0x01;
        case VK_OEM_MINUS: return 0x0C;
        case VK_OEM_PLUS: return 0x0D;
        case VK_BACK: return 0x0E;
        case VK_TAB: return 0x0F;
        case VK_OEM_4: return 0x1A;
        case VK_OEM_6: return 0x1B;
        case VK_RETURN: return 0x1C;
        case VK_LCONTROL: return 0x1D;
        case VK_OEM_1: return 0x27;
        case VK_OEM_7: return 0x28;
        case VK_OEM_3: return 0x29;
        case VK_LSHIFT: return 0x2A;
        case VK_OEM_5: return 0x2B;
        case VK_OEM_COMMA: return 0x33;
        case VK_OEM_PERIOD: return 0x34;
        case VK_OEM_2: return 0x35;
        case VK_RSHIFT: return 0x36;
        case VK_MULTIPLY: return 0x37;
        case VK_LMENU: return 0x38;
        case VK_SPACE: return 0x39;
        case VK_CAPITAL: return 0x3A;
        case VK_NUMLOCK: return 0x45;
        case VK_SCROLL: return 0x46;
        case VK_SUBTRACT: return 0x4A;
        case VK_ADD: return 0x4E;
        case VK_F1 + 10: return 0x57;
        case VK_F1 + 11: return 0x58;
        // Extended keys: 0xE000 marks them.
        case VK_RCONTROL: return 0xE01D;
        case VK_RMENU: return 0xE038;
        case VK_DIVIDE: return 0xE035;
        case VK_HOME: return 0xE047;
        case VK_UP: return 0xE048;
        case VK_PRIOR: return 0xE049;
        case VK_LEFT: return 0xE04B;
        case VK_RIGHT: return 0xE04D;
        case VK_END: return 0xE04F;
        case VK_DOWN: return 0xE050;
        case VK_NEXT: return 0xE051;
        case VK_INSERT: return 0xE052;
        case VK_DELETE: return 0xE053;
        case VK_LWIN: return 0xE05B;
        case VK_RWIN: return 0xE05C;
        case VK_APPS: return 0xE05D;
        // The generic VK_SHIFT, VK_CONTROL and VK_MENU end here too, so callers must pass the left
        // or right key. scanCode takes 0 as the sign to try the hardware keycode.
        default: return 0;
    }
}

// The left/right virtual key of a modifier keysym; 0 for other keys.
int sidedModifier(uint32_t keyval) {
    // The Windows keys are absent because keyvalToVk already returns separate left and right codes
    // for them. Meta counts as Alt, and the level-3 shift (AltGr) as right Alt.
    switch (keyval) {
        case XK_Shift_L: return VK_LSHIFT;
        case XK_Shift_R: return VK_RSHIFT;
        case XK_Control_L: return VK_LCONTROL;
        case XK_Control_R: return VK_RCONTROL;
        case XK_Alt_L: case XK_Meta_L: return VK_LMENU;
        case XK_Alt_R: case XK_Meta_R: case XK_ISO_Level3_Shift: return VK_RMENU;
        default: return 0;
    }
}

}  // namespace

InputTranslator::InputTranslator() = default;

// Keysyms of printable ASCII equal their character codes, so letters and digits need no table; 'a'
// and 'A' both give 'A'. Modifiers come back without a side, as the wParam of key messages carries
// them, and translateKey gets the side from sidedModifier.
int InputTranslator::keyvalToVk(uint32_t kv) {
    if (kv >= 'a' && kv <= 'z') return static_cast<int>(kv - 'a' + 'A');
    if ((kv >= 'A' && kv <= 'Z') || (kv >= '0' && kv <= '9')) return static_cast<int>(kv);
    // The keysyms and the virtual keys both run without gaps here: 0xffc0 is two past XK_F1 and
    // gives VK_F1 + 2, which is F3.
    if (kv >= XK_F1 && kv <= XK_F24) return VK_F1 + static_cast<int>(kv - XK_F1);
    // The keypad sends these keysyms for digits; its navigation functions have keysyms of their
    // own, handled below, and map to the same virtual keys as the arrow block.
    if (kv >= XK_KP_0 && kv <= XK_KP_9) return VK_NUMPAD0 + static_cast<int>(kv - XK_KP_0);
    switch (kv) {
        // Shifted symbols of the US layout keep the key of their digit or punctuation.
        case '!': return '1';
        case '@': return '2';
        case '#': return '3';
        case '$': return '4';
        case '%': return '5';
        case '^': return '6';
        case '&': return '7';
        case '*': return '8';
        case '(': return '9';
        case ')': return '0';
        case ' ': return VK_SPACE;
        case ';': case ':': return VK_OEM_1;
        case '=': case '+': return VK_OEM_PLUS;
        case ',': case '<': return VK_OEM_COMMA;
        case '-': case '_': return VK_OEM_MINUS;
        case '.': case '>': return VK_OEM_PERIOD;
        case '/': case '?': return VK_OEM_2;
        case '`': case '~': return VK_OEM_3;
        case '[': case '{': return VK_OEM_4;
        case '\\': case '|': return VK_OEM_5;
        case ']': case '}': return VK_OEM_6;
        case '\'': case '"': return VK_OEM_7;
        case XK_BackSpace: return VK_BACK;
        case XK_Tab: case XK_ISO_Left_Tab: return VK_TAB;
        case XK_Clear: case XK_KP_Begin: return VK_CLEAR;
        case XK_Return: case XK_KP_Enter: return VK_RETURN;
        case XK_Pause: return VK_PAUSE;
        case XK_Scroll_Lock: return VK_SCROLL;
        case XK_Escape: return VK_ESCAPE;
        case XK_Home: case XK_KP_Home: return VK_HOME;
        case XK_Left: case XK_KP_Left: return VK_LEFT;
        case XK_Up: case XK_KP_Up: return VK_UP;
        case XK_Right: case XK_KP_Right: return VK_RIGHT;
        case XK_Down: case XK_KP_Down: return VK_DOWN;
        case XK_Page_Up: case XK_KP_Page_Up: return VK_PRIOR;
        case XK_Page_Down: case XK_KP_Page_Down: return VK_NEXT;
        case XK_End: case XK_KP_End: return VK_END;
        case XK_Print: return VK_SNAPSHOT;
        case XK_Insert: case XK_KP_Insert: return VK_INSERT;
        case XK_Delete: case XK_KP_Delete: return VK_DELETE;
        case XK_Menu: return VK_APPS;
        case XK_Num_Lock: return VK_NUMLOCK;
        case XK_KP_Multiply: return VK_MULTIPLY;
        case XK_KP_Add: return VK_ADD;
        case XK_KP_Separator: return VK_SEPARATOR;
        case XK_KP_Subtract: return VK_SUBTRACT;
        case XK_KP_Decimal: return VK_DECIMAL;
        case XK_KP_Divide: return VK_DIVIDE;
        case XK_Shift_L: case XK_Shift_R: return VK_SHIFT;
        case XK_Control_L: case XK_Control_R: return VK_CONTROL;
        case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R:
        case XK_ISO_Level3_Shift: return VK_MENU;
        case XK_Caps_Lock: return VK_CAPITAL;
        case XK_Super_L: return VK_LWIN;
        case XK_Super_R: return VK_RWIN;
        default: return 0;
    }
}

// Inverse of mainScan: a linear search that returns the lowest matching virtual key. Scan code 0
// must be refused, since mainScan returns 0 for each key it doesn't know and the search would
// otherwise stop at the first of those. noteTaken relies on the modifier cases to recover the
// side.
int InputTranslator::mapScanToVkEx(uint32_t scan) {
    switch (scan) {
        case 0x2A: return VK_LSHIFT;
        case 0x36: return VK_RSHIFT;
        case 0x1D: return VK_LCONTROL;
        case 0xE01D: return VK_RCONTROL;
        case 0x38: return VK_LMENU;
        case 0xE038: return VK_RMENU;
        default: break;
    }
    // The rest of the main block: search the scan table.
    for (int vk = 1; vk < 256; ++vk)
        if (mainScan(vk) == scan && scan != 0) return vk;
    return 0;
}

// Tests the keysym before the virtual key, because several physical keys share one virtual key:
// both Shifts are VK_SHIFT, and both Enter keys are VK_RETURN. mainScan(vk) alone would give no
// code for the first pair and the main Enter's code for the second.
uint32_t InputTranslator::scanCode(int vk, uint32_t keyval, uint16_t keycode, bool* extended) {
    uint32_t scan = 0;
    if (int sided = sidedModifier(keyval)) {
        scan = mainScan(sided);
    } else if (keyval >= XK_KP_Home && keyval <= XK_KP_Delete) {
        // The keypad's navigation keys are the non-extended twins of the arrow block.
        scan = mainScan(vk) & 0xFF;
    } else if (keyval >= XK_KP_0 && keyval <= XK_KP_9) {
        // Indexed by digit in keypad layout, where 7 8 9 is the top row: 7 gives 0x47, the same
        // code as keypad Home, since it is the same physical key.
        static const uint8_t pad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
        scan = pad[keyval - XK_KP_0];
    } else if (keyval == XK_KP_Enter) {
        // The main Enter is 0x1C; the extended mark is what tells the keypad's Enter from it.
        scan = 0xE01C;
    } else if (keyval == XK_KP_Decimal) {
        scan = 0x53;
    } else {
        scan = mainScan(vk);
        // Unknown keys of the main block: evdev codes up to 88 equal set-1 scan codes.
        if (scan == 0 && keycode > 8 && keycode - 8 <= 0x58) scan = keycode - 8u;
    }
    *extended = (scan & 0xE000) == 0xE000;
    // The mark has gone out through extended, so just the low byte is returned, which fits bits 16
    // to 23 of lParam. Right Ctrl, 0xE01D, leaves as 0x1D with extended set.
    return scan & 0xFF;
}

void InputTranslator::setDown(int vk, bool down) {
    if (vk > 0 && vk < 256) down_[static_cast<size_t>(vk)] = down ? 1 : 0;
}

// Shared by both state queries, which differ in the key array they pass. The generic modifiers are
// computed from their left and right entries, so a modifier has to be stored under its sided key
// to be seen here. Mouse buttons and the Caps Lock toggle have one copy each, so both queries see
// their current value.
int16_t InputTranslator::stateIn(const std::array<uint8_t, 256>& keys, int vk) const {
    auto held = [&keys](int k) { return k > 0 && k < 256 && keys[static_cast<size_t>(k)] != 0; };
    bool isDown = false;
    switch (vk) {
        case VK_SHIFT: isDown = held(VK_LSHIFT) || held(VK_RSHIFT); break;
        case VK_CONTROL: isDown = held(VK_LCONTROL) || held(VK_RCONTROL); break;
        case VK_MENU: isDown = held(VK_LMENU) || held(VK_RMENU); break;
        case VK_LBUTTON: isDown = (buttons_ & MK_LBUTTON) != 0; break;
        case VK_RBUTTON: isDown = (buttons_ & MK_RBUTTON) != 0; break;
        case VK_MBUTTON: isDown = (buttons_ & MK_MBUTTON) != 0; break;
        default: isDown = held(vk); break;
    }
    // 0x8000 makes the 16-bit result negative, which is why translateKey tests for a held key with
    // < 0.
    int16_t state = isDown ? static_cast<int16_t>(0x8000) : 0;
    if (vk == VK_CAPITAL && capsToggled_) state = static_cast<int16_t>(state | 1);
    return state;
}

int16_t InputTranslator::getKeyState(int vk) const { return stateIn(taken_, vk); }

int16_t InputTranslator::getAsyncKeyState(int vk) const { return stateIn(down_, vk); }

void InputTranslator::noteTaken(const MSG& m) {
    const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    if (!down && m.message != WM_KEYUP && m.message != WM_SYSKEYUP) return;
    int vk = static_cast<int>(m.wParam);
    // The wParam of a modifier message has no side, and stateIn reads the sided entries only. For
    // right Ctrl, lParam holds scan 0x1D with bit 24 set; these rebuild 0xE01D, which maps to
    // VK_RCONTROL.
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) {
        // The side is in the scan code, as the loop reads it for the handler.
        const auto lp = static_cast<uint32_t>(m.lParam);
        uint32_t scan = (lp >> 16) & 0xFF;
        if (lp & (1u << 24)) scan |= 0xE000;
        if (const int sided = mapScanToVkEx(scan)) vk = sided;
    }
    if (vk > 0 && vk < 256) taken_[static_cast<size_t>(vk)] = down ? 1 : 0;
}

// The Caps Lock toggle is kept, since it is a lock and not a held key.
void InputTranslator::releaseAllKeys() {
    down_.fill(0);
    taken_.fill(0);
    buttons_ = 0;
}

void InputTranslator::syncModifiers(uint32_t modifiers) {
    // A release missed while another program had the keyboard leaves a stale modifier.
    // Key messages still queued set the queue's state again as they are taken.
    for (auto* keys : {&down_, &taken_}) {
        // Clears but never sets, so a modifier present in the mask leaves both arrays as they are.
        // The mask doesn't tell left from right, so both sides go up together.
        auto up = [keys](int vk) { (*keys)[static_cast<size_t>(vk)] = 0; };
        if (!(modifiers & NativeMod::Shift)) up(VK_LSHIFT), up(VK_RSHIFT);
        if (!(modifiers & NativeMod::Control)) up(VK_LCONTROL), up(VK_RCONTROL);
        if (!(modifiers & NativeMod::Alt)) up(VK_LMENU), up(VK_RMENU);
    }
}

std::vector<MSG> InputTranslator::translateKey(const NativeKeyEvent& e) {
    std::vector<MSG> out;
    int vk = keyvalToVk(e.keyval);
    // For example, keysym 0xE9 (e with acute accent) has no virtual key, so its press yields a
    // lone WM_CHAR and its release yields nothing. No key state changes on this path.
    if (vk == 0) {
        // A key the table does not know still types its character.
        if (e.press && e.unicode >= 0x20 && e.unicode != 0x7F)
            out.push_back({nullptr, WM_CHAR, static_cast<WPARAM>(e.unicode), 1});
        return out;
    }
    bool extended = false;
    uint32_t scan = scanCode(vk, e.keyval, e.keycode, &extended);
    int sided = sidedModifier(e.keyval);
    // wParam keeps the generic key while the state is stored per side, so releasing left Shift
    // doesn't release a held right Shift.
    int stateKey = sided ? sided : vk;
    // Must be read before setDown: it marks auto-repeat in bit 30 and keeps a held Caps Lock from
    // toggling again with each repeated press.
    bool wasDown = stateKey < 256 && down_[static_cast<size_t>(stateKey)] != 0;
    if (e.press) {
        if (vk == VK_CAPITAL && !wasDown) capsToggled_ = !capsToggled_;
        setDown(stateKey, true);
    }
    // Read after a press is recorded but before a release is, so Alt counts as down in both of its
    // own messages: alone, it gives WM_SYSKEYDOWN and then WM_SYSKEYUP.
    bool alt = getAsyncKeyState(VK_MENU) < 0;
    bool ctrl = getAsyncKeyState(VK_CONTROL) < 0;
    if (!e.press) setDown(stateKey, false);

    // Alt without Ctrl (Ctrl+Alt is AltGr) makes the system variants, as does F10.
    bool sys = (alt && !ctrl) || vk == VK_F10;
    // Repeat count 1, scan code from bit 16, extended bit 24, Alt bit 29, previous state bit 30,
    // release bit 31. For the A key (scan 0x1E) without Alt, the first press gives 0x001E0001, a
    // repeat 0x401E0001 and the release 0xC01E0001.
    uint32_t lp = 1u | (scan << 16) | (extended ? 1u << 24 : 0u) | (alt ? 1u << 29 : 0u) |
                  ((e.press ? wasDown : true) ? 1u << 30 : 0u) | (e.press ? 0u : 1u << 31);
    LPARAM lParam = static_cast<LPARAM>(static_cast<int32_t>(lp));
    UINT msg = e.press ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    out.push_back({nullptr, msg, static_cast<WPARAM>(vk), lParam});
    if (!e.press) return out;

    // Control characters from the backend are discarded here, and the lines below derive them from
    // the virtual key instead.
    uint32_t ch = (e.unicode >= 0x20 && e.unicode != 0x7F) ? e.unicode : 0;
    // Ctrl with a letter types its control code: Ctrl+C is 0x43 - 0x40 = 3. Ctrl+Alt is left out
    // so that AltGr combinations keep the character the layout gave them.
    if (ctrl && !alt && vk >= 'A' && vk <= 'Z') ch = static_cast<uint32_t>(vk - 0x40);
    else if (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE)
        ch = vk == VK_BACK ? 8 : vk == VK_TAB ? 9 : vk == VK_RETURN ? 13 : 27;
    if (ch) out.push_back({nullptr, sys ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(ch), lParam});
    return out;
}

// Takes a button as held if either the tracked state or the event's mask says so. Native button 2
// is the middle one, hence MK_MBUTTON.
WPARAM InputTranslator::mouseKeys(uint32_t modifiers) const {
    WPARAM mk = buttons_;
    if (modifiers & NativeMod::Button1) mk |= MK_LBUTTON;
    if (modifiers & NativeMod::Button2) mk |= MK_MBUTTON;
    if (modifiers & NativeMod::Button3) mk |= MK_RBUTTON;
    if (modifiers & NativeMod::Shift) mk |= MK_SHIFT;
    if (modifiers & NativeMod::Control) mk |= MK_CONTROL;
    return mk;
}

std::vector<MSG> InputTranslator::translateButton(const NativeButtonEvent& e) {
    // Both tables are indexed by native button number. In Win32 the release follows each button's
    // down message by 1 and the double-click by 2: middle is 0x207 down, 0x208 up, 0x209
    // double-click.
    static const UINT base[4] = {0, WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
    static const uint8_t bit[4] = {0, MK_LBUTTON, MK_MBUTTON, MK_RBUTTON};
    if (e.button < 1 || e.button > 3) return {};
    auto b = static_cast<size_t>(e.button);
    UINT msg = 0;
    WPARAM mk = 0;
    if (e.kind == NativeButtonKind::Press) {
        auto limit = static_cast<uint64_t>(TimingProfile::getInstance().uiDoubleClickTime.count());
        // The time order is checked first because the unsigned subtraction would wrap for an
        // earlier timestamp. Presses at 1000 ms on (10, 10) and 1200 ms on (12, 9) pair up if the
        // limit is at least 200 ms; at x = 13 the second would instead become a new first press.
        bool dbl = last_.valid && last_.button == e.button && last_.window == e.window &&
                   e.timeMs >= last_.timeMs && e.timeMs - last_.timeMs <= limit &&
                   std::abs(e.x - last_.x) <= kDoubleClickSlop &&
                   std::abs(e.y - last_.y) <= kDoubleClickSlop;
        // The press after a double-click starts a new pair.
        if (dbl) last_.valid = false;
        else last_ = {e.button, e.timeMs, e.x, e.y, e.window, true};
        buttons_ = static_cast<uint8_t>(buttons_ | bit[b]);
        msg = base[b] + (dbl ? 2 : 0);
        mk = mouseKeys(e.modifiers) | bit[b];
    } else {
        buttons_ = static_cast<uint8_t>(buttons_ & ~bit[b]);
        msg = base[b] + 1;
        // The event's mask describes the state before the release and may still contain this
        // button, so its bit is removed after the merge.
        mk = mouseKeys(e.modifiers) & ~static_cast<WPARAM>(bit[b]);
    }
    return {{nullptr, msg, mk, MAKELPARAM(e.x, e.y)}};
}

MSG InputTranslator::translateMotion(const NativeMotionEvent& e) {
    return {nullptr, WM_MOUSEMOVE, mouseKeys(e.modifiers), MAKELPARAM(e.x, e.y)};
}

std::vector<MSG> InputTranslator::translateScroll(const NativeScrollEvent& e) {
    int delta = 0;
    if (e.smooth) {
        // Smooth deltas count toward the user; the wheel counts away from the user.
        smoothWheel_ += -e.smoothDeltaY * WHEEL_DELTA;
        // Truncation toward zero leaves a remainder with the sign of the movement, which is
        // carried to the next event. Three deltas of 0.004 add -0.48 each: the first two send
        // nothing, the third reaches -1.44, sends -1 and keeps -0.44.
        delta = static_cast<int>(std::trunc(smoothWheel_));
        smoothWheel_ -= delta;
    } else {
        delta = e.notches * WHEEL_DELTA;
    }
    if (delta == 0) return {};
    // The wheel delta travels as a signed 16-bit word. 274 notches would be 32880 and would wrap
    // to a negative value, reversing the direction.
    delta = std::clamp(delta, -32768, 32767);
    // The cast to uint16_t stops the sign of a negative delta from spreading into the higher bits:
    // -120 becomes 0xFF88 in the high word, with the key flags below it.
    WPARAM w = (static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16) | mouseKeys(e.modifiers);
    return {{nullptr, WM_MOUSEWHEEL, w, MAKELPARAM(e.rootX, e.rootY)}};
}
