/*
 * Feeds made-up native key, button, scroll and motion events to an InputTranslator and checks the
 * window messages it returns. Key and button cases are tables: a row's earlier events build up the
 * translator's state, and only the answer to its final event is compared. Translating an event and
 * taking its messages are separate steps: getKeyState follows what is handed to noteTaken, so the
 * key state tests pass messages on in the order they were produced.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Include/VXTiming.h"
#include "Platform/UI/InputTranslator.h"

namespace {

// X keysyms used by the cases.
constexpr uint32_t kA = 'a', kC = 'c', kF = 'f', kExclam = '!', kReturn = 0xff0d,
                   kF10 = 0xffc7, kHome = 0xff50, kKpHome = 0xff95, kShiftL = 0xffe1,
                   kShiftR = 0xffe2, kCtrlL = 0xffe3, kCtrlR = 0xffe4, kAltL = 0xffe9,
                   kAltR = 0xffea;

// With unicode left at 0 the event brings no character of its own. Return is fed that way in the
// table and still has to give WM_CHAR 13.
NativeKeyEvent key(uint32_t keyval, bool press = true, uint32_t unicode = 0) {
    NativeKeyEvent e;
    e.press = press;
    e.keyval = keyval;
    e.unicode = unicode;
    return e;
}

// Bits 16 to 23 of lParam hold the scan code. The cast to unsigned comes before the shift because
// a release sets bit 31, which would make a 32-bit signed value negative: 0xC0360001 gives 0x36.
uint32_t scanOf(const MSG& m) { return (static_cast<uint32_t>(m.lParam) >> 16) & 0xFF; }
// Bit 24 marks an extended key, the one thing that separates keys sharing a scan code, such as
// left and right Ctrl.
bool extendedOf(const MSG& m) { return (static_cast<uint32_t>(m.lParam) >> 24) & 1; }
// Used for bit 30, set when the key was already down before the message, and bit 31, set on a
// release.
bool bitOf(const MSG& m, int bit) { return (static_cast<uint32_t>(m.lParam) >> bit) & 1; }
// Key messages carry only VK_SHIFT, VK_CONTROL or VK_MENU in wParam, so the side has to come from
// lParam. An extended key gets the 0xE000 prefix: scan code 0x1D with the flag set is looked up as
// 0xE01D.
int sidedVk(const MSG& m) {
    return InputTranslator::mapScanToVkEx(scanOf(m) | (extendedOf(m) ? 0xE000 : 0));
}

struct KeyCase {
    std::string name;
    std::vector<NativeKeyEvent> before;  // keys fed first; their output is not checked
    NativeKeyEvent event;
    // Message and wParam pairs in the order they must come out; a missing or surplus message fails
    // the row too.
    std::vector<std::pair<UINT, WPARAM>> expected;
    int sided = 0;        // the left/right virtual key from the scan code, 0 to skip
    int repeat = -1;      // expected bit 30 of the first message, -1 to skip
};

TEST(InputTranslator, KeyTable) {
    // C is the third letter, so Ctrl+C types 3, while Ctrl and Alt together leave F an ordinary
    // key with its plain character. Shift+1 arrives as the keysym '!', yet the key-down must name
    // the '1' key and only WM_CHAR carries '!'. The last row's keysym is 0x1000000 plus a Unicode
    // code point; no virtual key stands for it, so WM_CHAR comes alone. A release expects bit 30
    // set, since the key was down until then.
    const std::vector<KeyCase> cases = {
        {"letter types its character", {}, key(kA, true, 'a'),
         {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}}, 0, 0},
        {"left shift", {}, key(kShiftL), {{WM_KEYDOWN, VK_SHIFT}}, VK_LSHIFT},
        {"right shift", {}, key(kShiftR), {{WM_KEYDOWN, VK_SHIFT}}, VK_RSHIFT},
        {"left ctrl", {}, key(kCtrlL), {{WM_KEYDOWN, VK_CONTROL}}, VK_LCONTROL},
        {"right ctrl is extended", {}, key(kCtrlR), {{WM_KEYDOWN, VK_CONTROL}}, VK_RCONTROL},
        {"left alt is a system key", {}, key(kAltL), {{WM_SYSKEYDOWN, VK_MENU}}, VK_LMENU},
        {"right alt", {}, key(kAltR), {{WM_SYSKEYDOWN, VK_MENU}}, VK_RMENU},
        {"right shift release", {key(kShiftR)}, key(kShiftR, false),
         {{WM_KEYUP, VK_SHIFT}}, VK_RSHIFT, 1},
        {"held key repeats", {key(kA, true, 'a')}, key(kA, true, 'a'),
         {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}}, 0, 1},
        {"release", {key(kA, true, 'a')}, key(kA, false), {{WM_KEYUP, 'A'}}, 0, 1},
        {"ctrl+c gives control character 3", {key(kCtrlL)}, key(kC, true, 'c'),
         {{WM_KEYDOWN, 'C'}, {WM_CHAR, 3}}},
        {"alt+f gives system character", {key(kAltL)}, key(kF, true, 'f'),
         {{WM_SYSKEYDOWN, 'F'}, {WM_SYSCHAR, 'f'}}},
        {"ctrl+alt (AltGr) is not a system key", {key(kCtrlL), key(kAltR)}, key(kF, true, 'f'),
         {{WM_KEYDOWN, 'F'}, {WM_CHAR, 'f'}}},
        {"F10 is a system key", {}, key(kF10), {{WM_SYSKEYDOWN, VK_F10}}},
        {"return types carriage return", {}, key(kReturn), {{WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13}}},
        {"shifted digit keeps the digit key", {key(kShiftL)}, key(kExclam, true, '!'),
         {{WM_KEYDOWN, '1'}, {WM_CHAR, '!'}}},
        {"character without key", {}, key(0x1000000 + 0x4E2D, true, 0x4E2D), {{WM_CHAR, 0x4E2D}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new translator for each row, because held keys are remembered: a Ctrl left down by one
        // row would turn the next row's letter into a control character.
        InputTranslator t;
        // Nothing is passed to noteTaken here, yet the Ctrl+C row still gets its control
        // character, so translation must rely on the events fed and not on the messages taken.
        for (const auto& e : c.before) t.translateKey(e);
        auto out = t.translateKey(c.event);
        // Has to stop the test on a mismatch, since the loop below indexes expected by the size of
        // out. As no row expects an empty list, it also makes out[0] valid further down.
        ASSERT_EQ(out.size(), c.expected.size());
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].message, c.expected[i].first) << i;
            EXPECT_EQ(out[i].wParam, c.expected[i].second) << i;
        }
        if (c.sided) {
            EXPECT_EQ(sidedVk(out[0]), c.sided);
        }
        if (c.repeat >= 0) {
            EXPECT_EQ(bitOf(out[0], 30), c.repeat == 1);
        }
        EXPECT_EQ(bitOf(out[0], 31), !c.event.press);
    }
}

// Both keys give VK_HOME and no character, so the extended flag is all a handler has to tell the
// keypad's Home from the separate one.
TEST(InputTranslator, KeypadNavigationIsNotExtended) {
    InputTranslator t;
    auto pad = t.translateKey(key(kKpHome));
    auto home = t.translateKey(key(kHome));
    ASSERT_EQ(pad.size(), 1u);
    ASSERT_EQ(home.size(), 1u);
    EXPECT_EQ(pad[0].wParam, static_cast<WPARAM>(VK_HOME));
    EXPECT_EQ(home[0].wParam, static_cast<WPARAM>(VK_HOME));
    EXPECT_FALSE(extendedOf(pad[0]));
    EXPECT_TRUE(extendedOf(home[0]));
}

TEST(InputTranslator, KeyStateFollowsModifiersAndLostFocus) {
    InputTranslator t;
    // Translates and takes in one go, so the state of the messages taken keeps up with that of the
    // keyboard.
    auto feed = [&t](uint32_t keyval, bool press = true) {
        for (const MSG& m : t.translateKey(key(keyval, press))) t.noteTaken(m);
    };
    feed(kShiftR);
    // A negative value means the key is down. One right Shift press must show under both the
    // general code and its own side, but not under the left.
    EXPECT_LT(t.getKeyState(VK_SHIFT), 0);
    EXPECT_LT(t.getKeyState(VK_RSHIFT), 0);
    EXPECT_GE(t.getKeyState(VK_LSHIFT), 0);
    // The native state says Shift is up: a release missed elsewhere is mended.
    t.syncModifiers(0);
    EXPECT_GE(t.getKeyState(VK_SHIFT), 0);
    EXPECT_GE(t.getAsyncKeyState(VK_SHIFT), 0);
    // Ctrl goes down and no release is ever fed; releaseAllKeys alone must clear both states,
    // without a message being taken.
    feed(kCtrlL);
    t.releaseAllKeys();
    EXPECT_GE(t.getKeyState(VK_CONTROL), 0);
    EXPECT_GE(t.getAsyncKeyState(VK_CONTROL), 0);
}

// A busy loop takes Ctrl+C's messages after Ctrl was released: the handler of C's
// key-down still sees Ctrl down (the copy happens), and the state moves on as the
// later messages are taken.
TEST(InputTranslator, KeyStateIsThatOfTheMessageTakenNotOfTheKeyboardNow) {
    InputTranslator t;
    std::vector<MSG> queued;
    // Four key events make five messages, because the press of C yields both WM_KEYDOWN and
    // WM_CHAR.
    for (const auto& [keyval, press] : std::vector<std::pair<uint32_t, bool>>{
             {kCtrlR, true}, {kC, true}, {kC, false}, {kCtrlR, false}}) {
        auto out = t.translateKey(key(keyval, press, keyval == kC ? 'c' : 0));
        queued.insert(queued.end(), out.begin(), out.end());
    }
    // The release of Ctrl has been translated by now, so the asynchronous state is already up
    // although all five messages still wait.
    EXPECT_GE(t.getAsyncKeyState(VK_CONTROL), 0);
    EXPECT_GE(t.getKeyState(VK_CONTROL), 0) << "nothing taken yet";
    std::vector<std::pair<UINT, bool>> seen;  // each message with Ctrl's state when taken
    for (const MSG& m : queued) {
        // Must come before the state is read: a message's own change counts while it is being
        // handled, so C is down during its key-down and Ctrl is up during its own release.
        t.noteTaken(m);
        seen.emplace_back(m.message, t.getKeyState(VK_CONTROL) < 0);
        if (m.wParam == 'C' && m.message == WM_KEYDOWN) EXPECT_LT(t.getKeyState('C'), 0);
    }
    const std::vector<std::pair<UINT, bool>> expected{
        {WM_KEYDOWN, true}, {WM_KEYDOWN, true}, {WM_CHAR, true}, {WM_KEYUP, true}, {WM_KEYUP, false}};
    EXPECT_EQ(seen, expected);
    EXPECT_GE(t.getKeyState(VK_RCONTROL), 0);
}

// The window comes before the modifiers, so a row that sets modifiers must spell out window 1 as
// well. Times count from the start of the row.
struct MouseStep {
    NativeButtonKind kind;
    int button;
    int32_t x, y;
    uint64_t time;
    uintptr_t window = 1;
    uint32_t modifiers = 0;
};

struct MouseCase {
    std::string name;
    std::vector<MouseStep> steps;
    UINT message;   // of the last step
    WPARAM wParam;
};

TEST(InputTranslator, ButtonTable) {
    using K = NativeButtonKind;
    // Read from the timing profile, so the two rows at the limit follow the configured value: a
    // second press after exactly dbl ms is still a double-click, one after dbl + 1 is not.
    const uint64_t dbl = static_cast<uint64_t>(TimingProfile::getInstance().uiDoubleClickTime.count());
    // A double-click allows a small movement: (11, 9) after (10, 10) counts, 3 pixels to the side
    // does not. It also uses up the pair, so a third quick press is a plain one. In the last row
    // modifiers is 0, yet MK_LBUTTON is expected with the right press, so the translator must
    // itself remember held buttons. A release leaves its own button out of wParam.
    const std::vector<MouseCase> cases = {
        {"left press", {{K::Press, 1, 10, 20, 0}}, WM_LBUTTONDOWN, MK_LBUTTON},
        {"left release", {{K::Press, 1, 10, 20, 0}, {K::Release, 1, 10, 20, 5}}, WM_LBUTTONUP, 0},
        {"right press with shift", {{K::Press, 3, 1, 1, 0, 1, NativeMod::Shift}}, WM_RBUTTONDOWN,
         MK_RBUTTON | MK_SHIFT},
        {"middle press with ctrl", {{K::Press, 2, 1, 1, 0, 1, NativeMod::Control}}, WM_MBUTTONDOWN,
         MK_MBUTTON | MK_CONTROL},
        {"second press in time is a double-click",
         {{K::Press, 1, 10, 10, 0}, {K::Release, 1, 10, 10, 10}, {K::Press, 1, 11, 9, dbl}},
         WM_LBUTTONDBLCLK, MK_LBUTTON},
        {"third press starts over",
         {{K::Press, 1, 10, 10, 0}, {K::Release, 1, 10, 10, 1}, {K::Press, 1, 10, 10, 2},
          {K::Release, 1, 10, 10, 3}, {K::Press, 1, 10, 10, 4}},
         WM_LBUTTONDOWN, MK_LBUTTON},
        {"too late", {{K::Press, 1, 10, 10, 0}, {K::Release, 1, 10, 10, 1}, {K::Press, 1, 10, 10, dbl + 1}},
         WM_LBUTTONDOWN, MK_LBUTTON},
        {"moved too far", {{K::Press, 1, 10, 10, 0}, {K::Release, 1, 10, 10, 1}, {K::Press, 1, 13, 10, 2}},
         WM_LBUTTONDOWN, MK_LBUTTON},
        {"other window", {{K::Press, 1, 10, 10, 0}, {K::Release, 1, 10, 10, 1}, {K::Press, 1, 10, 10, 2, 2}},
         WM_LBUTTONDOWN, MK_LBUTTON},
        {"right double-click", {{K::Press, 3, 5, 5, 0}, {K::Release, 3, 5, 5, 1}, {K::Press, 3, 5, 5, 2}},
         WM_RBUTTONDBLCLK, MK_RBUTTON},
        {"left held while right pressed", {{K::Press, 1, 5, 5, 0}, {K::Press, 3, 5, 5, 1}},
         WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InputTranslator t;
        std::vector<MSG> out;
        for (const auto& s : c.steps) {
            NativeButtonEvent e;
            e.kind = s.kind;
            e.button = s.button;
            e.x = s.x;
            e.y = s.y;
            // The offset keeps the first press away from time zero and leaves the gaps between
            // steps unchanged.
            e.timeMs = 1000 + s.time;
            e.window = s.window;
            e.modifiers = s.modifiers;
            // Overwritten at each step, so only the last step's messages are checked.
            out = t.translateButton(e);
        }
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].message, c.message);
        EXPECT_EQ(out[0].wParam, c.wParam);
        EXPECT_EQ(GET_X_LPARAM(out[0].lParam), c.steps.back().x);
        EXPECT_EQ(GET_Y_LPARAM(out[0].lParam), c.steps.back().y);
    }
}

TEST(InputTranslator, WheelNotchesAndSmoothDeltas) {
    InputTranslator t;
    NativeScrollEvent up;
    up.notches = 1;
    up.rootX = -5;
    up.rootY = 700;
    auto m = t.translateScroll(up);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].message, WM_MOUSEWHEEL);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(m[0].wParam), 120);
    EXPECT_EQ(GET_X_LPARAM(m[0].lParam), -5);  // screen coordinates, signed
    EXPECT_EQ(GET_Y_LPARAM(m[0].lParam), 700);

    NativeScrollEvent down2;
    down2.notches = -2;
    // Two notches make one message of 2 * -120 = -240, not two messages.
    m = t.translateScroll(down2);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(m[0].wParam), -240);

    // Smooth deltas toward the user count as negative wheel units; less than one
    // unit waits for more.
    NativeScrollEvent half;
    half.smooth = true;
    half.smoothDeltaY = 0.5;
    // 0.5 * -120 = -60, which stands in the high word as 65476. The cast through uint16_t gives
    // that pattern; widening -60 directly would set the upper bits of WPARAM as well and never
    // match.
    EXPECT_EQ(t.translateScroll(half)[0].wParam >> 16, static_cast<WPARAM>(static_cast<uint16_t>(-60)));
    NativeScrollEvent tiny;
    tiny.smooth = true;
    tiny.smoothDeltaY = 0.001;
    // 0.001 * 120 is 0.12 of a unit, so there is no message yet. The -60 before it came out whole
    // and left no remainder to add.
    EXPECT_TRUE(t.translateScroll(tiny).empty());
}

TEST(InputTranslator, MotionCarriesHeldButtons) {
    InputTranslator t;
    // No press was fed, so the held button can only come from the event's modifier mask. The
    // negative y must survive as a signed 16-bit word.
    MSG m = t.translateMotion({300, -2, NativeMod::Button1 | NativeMod::Shift});
    EXPECT_EQ(m.message, WM_MOUSEMOVE);
    EXPECT_EQ(m.wParam, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(GET_X_LPARAM(m.lParam), 300);
    EXPECT_EQ(GET_Y_LPARAM(m.lParam), -2);
}

}  // namespace
