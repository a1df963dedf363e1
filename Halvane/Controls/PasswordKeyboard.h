#pragma once
// The on-screen keyboard of the password fields: one process-wide pop-up with
// a target edit. Its keys come in three groups (10 digits, 26 letters in the
// Caps Lock case, 30 symbols); each group has an order table from key place
// to character, which the login form shuffles every time it opens the
// keyboard, so that the places of the clicks say nothing about the password.
// UI thread only.

#include <array>
#include <cstdint>
#include <string>

#include "VXCtrl/VXPopWnd.h"
#include "VXCtrl/VXUIBase.h"
#include "VXCtrl/VXWndUIBase.h"

class VXEdit;

class PasswordKeyboard : public VXUIBase {
public:
    static constexpr int kDigits = 10, kLetters = 26, kSymbols = 30;
    static constexpr const wchar_t* kSymbolChars = L"`~!@#$%^&*()-_=+[{]};:\",<.>/?'";

    // Built on first use.
    static PasswordKeyboard& getInstance();

    // Opens at the field's screen rectangle, owned by the window, typing into
    // the target; shuffles each group and clears the state word.
    void showFor(const RECT& fieldScreenRect, VXWnd* owner, VXEdit* target);
    void close();
    // Each group's order is shuffled separately, uniformly, from a
    // non-deterministic source.
    void shuffle();

    // The character at a key place of a group (0 digits, 1 letters, 2 symbols).
    wchar_t charAt(int group, int place) const;
    const std::array<uint8_t, kDigits>& digitOrder() const { return m_digits; }
    const std::array<uint8_t, kLetters>& letterOrder() const { return m_letters; }
    const std::array<uint8_t, kSymbols>& symbolOrder() const { return m_symbols; }
    VXEdit* target() const { return m_target; }
    uint64_t state() const { return m_state; }
    bool capsLock() const { return (m_state & 1) != 0; }
    // Types the key at the place into the target (the Caps key flips the case).
    void press(int group, int place);

    void onPaint(VXDC& dc, const RECT& clip) override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;
    SIZE getSize(int32_t width, int32_t height) override;

private:
    PasswordKeyboard();
    // The key under a point: group and place, or group -1; the Caps key is group 3.
    std::pair<int, int> keyAt(POINT pt) const;
    RECT keyRect(int group, int place) const;

    std::array<uint8_t, kDigits> m_digits{};
    std::array<uint8_t, kLetters> m_letters{};
    std::array<uint8_t, kSymbols> m_symbols{};
    VXEdit* m_target = nullptr;  // the field's edit; the field outlives the open keyboard
    uint64_t m_state = 0;        // bit 0: Caps Lock
    VXPopWnd m_wnd;
};
