#pragma once
// The on-screen keyboard of the password fields: one process-wide pop-up with
// a target edit. A grid of 16 × 5 cells: digits, letters and symbols, each
// group in an order shuffled at every showing (so the places of the clicks say
// nothing about the password), and the fixed keys backspace, Caps Lock, close
// and confirm. A key acts when the mouse is released over the key it went down
// on. The target is a PasswordKeyboardEdit, which tells the keyboard when it
// goes away: the keyboard outlives every login window. UI thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "VXCtrl/Controls/VXEdit.h"
#include "VXCtrl/VXPopWnd.h"
#include "VXCtrl/VXUIBase.h"

// A password edit the keyboard may type into; its end drops it as the target.
class PasswordKeyboardEdit : public VXEditPassword {
public:
    using VXEditPassword::VXEditPassword;
    ~PasswordKeyboardEdit() override;
};

class PasswordKeyboard : public VXUIBase {
public:
    static constexpr int kDigits = 10, kLetters = 26, kSymbols = 30;
    static constexpr const wchar_t* kSymbolChars = L"`~!@#$%^&*()-_=+[{]};:\",<.>/?'";
    // Codes of the fixed keys; the others are their character's code.
    static constexpr int kBackspace = 8, kConfirm = 13, kCapsLock = 20, kClose = 27;
    // Grid in 96-DPI units: key side, gap before each key, cell.
    static constexpr int kKey = 25, kGap = 4, kCell = kKey + kGap, kColumns = 16, kRows = 5;

    // The system's Caps Lock: read when painting, toggled by the Caps key.
    class CapsLock {
    public:
        virtual ~CapsLock() = default;
        virtual bool isOn() = 0;
        virtual void toggle() = 0;
    };
    // 32-bit words of a random source.
    using RandomWord = std::function<uint32_t()>;

    // Built on first use.
    static PasswordKeyboard& getInstance();
    // The edit is going away: when it is the target, the keyboard drops it and
    // closes. Does nothing when no keyboard was ever built.
    static void forgetTarget(const VXEdit* edit);

    // Opens at the field's screen rectangle, owned by the window, typing into
    // the target (none: the keys only close); shuffles each group and clears
    // the hover and pressed keys.
    void showFor(const RECT& fieldScreenRect, VXWnd* owner, PasswordKeyboardEdit* target);
    void close();
    bool isOpen() const;
    // Each group's order is shuffled separately, uniformly.
    void shuffle();
    // Tests: the words behind the shuffle (empty: the system's random device),
    // and the Caps Lock (null: the X server's, or a private one when headless).
    void setRandomSource(RandomWord source) { m_random = std::move(source); }
    void setCapsLock(std::unique_ptr<CapsLock> capsLock) { m_capsLock = std::move(capsLock); }

    // The character at a key place of a group (0 digits, 1 letters, 2 symbols).
    wchar_t charAt(int group, int place) const;
    const std::array<uint8_t, kDigits>& digitOrder() const { return m_digits; }
    const std::array<uint8_t, kLetters>& letterOrder() const { return m_letters; }
    const std::array<uint8_t, kSymbols>& symbolOrder() const { return m_symbols; }
    VXEdit* target() const { return m_target; }
    bool capsLock();
    // The key under a point of the view: its code, 0 in a gap or outside.
    int codeAt(POINT pt);
    // The rectangle of the key with that code; empty for none.
    RECT keyRect(int code);
    // The fixed keys' labels (Caps Lock's by the current state).
    const wchar_t* fixedLabel(int code);

    void onPaint(VXDC& dc, const RECT& clip) override;
    void onSetFocus() override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;
    void onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) override;
    SIZE getSize(int32_t width, int32_t height) override;

private:
    PasswordKeyboard();
    // The key's action: the fixed keys' own, or its character into the target.
    void act(int code);
    // Cells of a key: first column and row, and how many columns it spans.
    struct Cells {
        int column = -1, row = -1, span = 1;
    };
    Cells cellsOf(int code);
    RECT cellRect(int column, int row, int span) const;
    template <size_t N>
    void shuffleGroup(std::array<uint8_t, N>& order);
    CapsLock& caps();

    std::array<uint8_t, kDigits> m_digits{};
    std::array<uint8_t, kLetters> m_letters{};
    std::array<uint8_t, kSymbols> m_symbols{};
    PasswordKeyboardEdit* m_target = nullptr;  // cleared by the edit's destructor
    int m_hover = 0, m_pressed = 0;
    RandomWord m_random;
    std::unique_ptr<CapsLock> m_capsLock;
    // A fresh pop-up window at each showing: a window stays bound to the UI
    // thread that made it, and the keyboard outlives the application object.
    std::unique_ptr<VXPopWnd> m_wnd;
};
