/*
 * Turns clicks on a shuffled key grid into input for the target edit. showFor opens the window,
 * takes the target and shuffles; mouse events then pass through codeAt to a key code, which act
 * carries out on release. Painting, hit testing and keyRect all ask keyOfCell what a cell holds,
 * so what is drawn and what is typed stay in step. Caps Lock is read anew for each of these, since
 * the letters' codes depend on it.
 */
#include "Halvane/Controls/PasswordKeyboard.h"

#include <numeric>
#include <random>

#include "Halvane/Controls/SystemCapsLock.h"
#include "Halvane/Controls/Themes.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/Controls/ButtonClose.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXWnd.h"

namespace {

// A plain pointer, so that forgetTarget can see that no keyboard exists without building one.
PasswordKeyboard* g_keyboard = nullptr;

// Caps Lock where there is no keyboard to ask: the headless platform's.
class PrivateCapsLock : public PasswordKeyboard::CapsLock {
public:
    bool isOn() override { return m_on; }
    void toggle() override { m_on = !m_on; }

private:
    bool m_on = false;
};

struct Key {
    int code = 0;
    int first = 0, span = 1;  // first column and width in cells
};

}  // namespace

PasswordKeyboardEdit::~PasswordKeyboardEdit() { PasswordKeyboard::forgetTarget(this); }

PasswordKeyboard& PasswordKeyboard::getInstance() {
    // Never destroyed: its window must not outlive the window system at exit.
    if (!g_keyboard) g_keyboard = new PasswordKeyboard;
    return *g_keyboard;
}

void PasswordKeyboard::forgetTarget(const VXEdit* edit) {
    if (!g_keyboard || !edit || g_keyboard->m_target != edit) return;
    // Cleared before closing, so that nothing the close sets off, such as onSetFocus, reaches an
    // edit in its destructor.
    g_keyboard->m_target = nullptr;
    g_keyboard->close();
}

// Table order until the first shuffle; left at zero, the orders would give every key of a group
// the same character.
PasswordKeyboard::PasswordKeyboard() {
    std::iota(m_digits.begin(), m_digits.end(), 0);
    std::iota(m_letters.begin(), m_letters.end(), 0);
    std::iota(m_symbols.begin(), m_symbols.end(), 0);
}

template <size_t N>
void PasswordKeyboard::shuffleGroup(std::array<uint8_t, N>& order) {
    std::random_device device;
    auto word = [&]() -> uint32_t { return m_random ? m_random() : device(); };
    // Fisher–Yates from the table order, so a showing's order follows from
    // its own draws alone; each j uniform in 0..i by rejecting the words
    // below the remainder of 2^32 by i + 1.
    std::iota(order.begin(), order.end(), 0);
    for (uint32_t i = 1; i < N; ++i) {
        // The unsigned wrap gives 2^32 - bound, whose remainder equals that of 2^32. For i = 2,
        // bound is 3 and threshold 1, so only the word 0 is drawn again; for bound 4 the threshold
        // is 0 and no word is. A replacement source must therefore vary: one stuck at 0 would
        // never get past i = 2.
        const uint32_t bound = i + 1, threshold = (0u - bound) % bound;
        uint32_t r = word();
        while (r < threshold) r = word();
        const uint32_t j = r % bound;
        if (j != i) std::swap(order[i], order[j]);
    }
}

void PasswordKeyboard::shuffle() {
    shuffleGroup(m_digits);
    shuffleGroup(m_letters);
    shuffleGroup(m_symbols);
}

PasswordKeyboard::CapsLock& PasswordKeyboard::caps() {
    if (!m_capsLock) {
        if (!UIPlatform::get().isHeadless()) m_capsLock = makeSystemCapsLock();
        // Also reached when the system lock could not be made. The choice is kept until
        // setCapsLock replaces it; setting null there makes the next call choose again.
        if (!m_capsLock) m_capsLock = std::make_unique<PrivateCapsLock>();
    }
    return *m_capsLock;
}

bool PasswordKeyboard::capsLock() { return caps().isOn(); }

void PasswordKeyboard::showFor(const RECT& fieldScreenRect, VXWnd* owner, PasswordKeyboardEdit* target) {
    if (!isOpen()) {
        // The old window goes before the new one is built, as both are given this same view;
        // assigning alone would build the new one first.
        m_wnd.reset();
        m_wnd = std::make_unique<VXPopWnd>(this);
    }
    m_wnd->showRoundTopBottom(fieldScreenRect, owner, 0);
    m_target = target;
    if (m_target) m_target->setFocus();
    shuffle();
    // The codes now lie under other places, so a hover or press from the earlier order no longer
    // means anything.
    m_hover = m_pressed = 0;
    repaint();
}

void PasswordKeyboard::close() {
    m_hover = m_pressed = 0;
    if (isOpen()) m_wnd->postClose();
}

bool PasswordKeyboard::isOpen() const { return m_wnd && m_wnd->getHWND() != nullptr; }

wchar_t PasswordKeyboard::charAt(int group, int place) const {
    switch (group) {
        case 0: return place >= 0 && place < kDigits ? static_cast<wchar_t>(L'0' + m_digits[place]) : 0;
        case 1:
            if (place < 0 || place >= kLetters) return 0;
            // The cast is needed because asking for Caps Lock may create the lock on first use.
            return static_cast<wchar_t>((const_cast<PasswordKeyboard*>(this)->capsLock() ? L'A' : L'a') +
                                        m_letters[place]);
        case 2: return place >= 0 && place < kSymbols ? kSymbolChars[m_symbols[place]] : 0;
        default: return 0;
    }
}

namespace {
// The key holding a cell of the 16 × 5 grid.
Key keyOfCell(const PasswordKeyboard& k, int column, int row, bool caps) {
    auto ch = [](wchar_t c) { return static_cast<int>(c); };
    // Columns 10 to 15 hold six symbols a row, 30 in all: row 2, column 12 is place 14. Taken
    // first, so the row tests below concern columns 0 to 9 only.
    if (column >= 10) return {ch(PasswordKeyboard::kSymbolChars[k.symbolOrder()[row * 6 + column - 10]]), column, 1};
    if (row == 0) return {ch(L'0' + k.digitOrder()[column]), column, 1};
    if (row == 4) {
        if (column < 3) return {PasswordKeyboard::kCapsLock, 0, 3};
        if (column < 6) return {PasswordKeyboard::kClose, 3, 3};
        return {PasswordKeyboard::kConfirm, 6, 4};
    }
    if (row == 3 && column >= 6) return {PasswordKeyboard::kBackspace, 6, 4};
    // Rows 1 to 3 hold 10, 10 and 6 letters; row 3, column 5 is place 25, the last. A wide key is
    // returned for every cell it covers, and callers skip those where first differs from the
    // column.
    return {ch((caps ? L'A' : L'a') + k.letterOrder()[(row - 1) * 10 + column]), column, 1};
}
}  // namespace

RECT PasswordKeyboard::cellRect(int column, int row, int span) const {
    const float s = getWnd() ? getWnd()->getScaleX() : 1.0f;
    const RECT r = getRect();
    auto at = [s](int units) { return static_cast<int>(units * s); };
    // Each edge is scaled from the grid's origin, so rounding does not add up along a row. At
    // scale 1 the close key (column 3, span 3) runs from 3 × 29 + 4 = 91 to 6 × 29 = 174.
    return RECT{r.left + at(column * kCell + kGap), r.top + at(row * kCell + kGap),
                r.left + at((column + span) * kCell), r.top + at((row + 1) * kCell)};
}

int PasswordKeyboard::codeAt(POINT pt) {
    const bool caps = capsLock();
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const Key key = keyOfCell(*this, column, row, caps);
            if (key.first != column) continue;
            if (::ptInRect(cellRect(column, row, key.span), pt)) return key.code;
        }
    return 0;
}

// A letter is found only in its present case: with Caps Lock on, 'A' has a rectangle and 'a' gives
// the empty one.
RECT PasswordKeyboard::keyRect(int code) {
    const bool caps = capsLock();
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const Key key = keyOfCell(*this, column, row, caps);
            if (key.code == code && key.first == column) return cellRect(column, row, key.span);
        }
    return RECT{};
}

const wchar_t* PasswordKeyboard::fixedLabel(int code) {
    switch (code) {
        case kBackspace: return L"退  格";
        // Names the case a press leads to, not the present one.
        case kCapsLock: return capsLock() ? L"小  写" : L"大  写";
        case kClose: return L"关  闭";
        case kConfirm: return L"确  认";
        default: return nullptr;
    }
}

SIZE PasswordKeyboard::getSize(int32_t, int32_t) {
    const float s = getWnd() ? getWnd()->getScaleX() : 1.0f;
    // 468 is 16 × 29 + 4 and 149 is 5 × 29 + 4: the cells and a closing gap. Both are written out,
    // so a change to kCell, kGap or the grid must be made here too.
    return SIZE{static_cast<int>(468 * s) + 2, static_cast<int>(149 * s) + 2};
}

void PasswordKeyboard::onPaint(VXDC& dc, const RECT&) {
    const MainThemes& theme = MainThemes::getInstance();
    if (!theme.keyboardBk.isNone()) dc.clear(theme.keyboardBk);
    const ButtonStyle& style = theme.keyboardKey;
    const VXPen pen{style.frame, 1.0f};
    const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
    const bool caps = capsLock();
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const Key key = keyOfCell(*this, column, row, caps);
            if (key.first != column) continue;
            // Pressed outranks hover. The fixed keys' codes lie below 32, so none equals a
            // character's code, and 0 stands for no key.
            const int state = key.code == m_pressed ? 2 : key.code == m_hover ? 3 : 0;
            const wchar_t* label = fixedLabel(key.code);
            const wchar_t text[2] = {static_cast<wchar_t>(key.code), 0};
            drawKeyCap(dc, cellRect(column, row, key.span), style, pen, state, label ? label : text, dpi);
        }
}

void PasswordKeyboard::onSetFocus() {
    // Typing on the real keyboard still goes to the edit.
    if (m_target) m_target->setFocus();
}

void PasswordKeyboard::onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) {
    if (code == WndMsg::KeyDown && key == kCapsLock && !isHidden()) repaint();
    if (m_target) m_target->onKeyboard(code, key, info);
}

void PasswordKeyboard::onMouse(uint32_t code, POINT pt, MouseInfo*) {
    switch (code) {
        case WndMsg::MouseMove: {
            const int hover = codeAt(pt);
            if (hover != m_hover) {
                m_hover = hover;
                if (!isHidden()) repaint();
            }
            break;
        }
        case WndMsg::LButtonDown:
        case WndMsg::LButtonDblClk: {
            const int pressed = codeAt(pt);
            if (pressed != m_pressed) {
                m_pressed = pressed;
                repaint();
            }
            break;
        }
        case WndMsg::LButtonUp: {
            // Taken and cleared before act runs. codeAt reads Caps Lock again, so an 'a' pressed
            // before the case changed meets 'A' on release and types nothing.
            const int pressed = m_pressed;
            m_pressed = 0;
            // Released over another key, or a gap: nothing is typed.
            if (pressed && codeAt(pt) == pressed) act(pressed);
            repaint();
            break;
        }
        case WndMsg::MouseLeave:
            if (m_hover) {
                m_hover = 0;
                repaint();
            }
            break;
        default: break;
    }
}

void PasswordKeyboard::act(int code) {
    switch (code) {
        case kConfirm:
        case kClose: close(); return;
        case kCapsLock:
            caps().toggle();
            repaint();
            return;
        default: break;
    }
    // Tested after the keys above, so close, confirm and Caps Lock work without a target or with a
    // disabled one.
    if (!m_target || m_target->isDisabled()) return;
    if (code == kBackspace) {
        KeyInfo info;
        // Backspace goes in as a key press, the way onKeyboard passes on the real one, while
        // characters go through onValidChar.
        m_target->onKeyboard(WndMsg::KeyDown, kBackspace, &info);
        return;
    }
    m_target->onValidChar(static_cast<wchar_t>(code));
}
