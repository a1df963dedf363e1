#include "Halvane/Controls/PasswordKeyboard.h"

#include <algorithm>
#include <numeric>
#include <random>

#include "VXCtrl/Controls/ButtonClose.h"
#include "VXCtrl/Controls/VXEdit.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"

namespace {
// Key grid in 96-DPI units: 12 keys a row, rows of 10 digits + Caps, 26
// letters, 30 symbols.
constexpr int kKey = 30, kGap = 4, kPerRow = 12;
constexpr int kRows = 7;
}  // namespace

PasswordKeyboard& PasswordKeyboard::getInstance() {
    // Never destroyed: its window must not outlive the window system at exit.
    static PasswordKeyboard* keyboard = new PasswordKeyboard;
    return *keyboard;
}

PasswordKeyboard::PasswordKeyboard() : m_wnd(this) {
    std::iota(m_digits.begin(), m_digits.end(), 0);
    std::iota(m_letters.begin(), m_letters.end(), 0);
    std::iota(m_symbols.begin(), m_symbols.end(), 0);
}

void PasswordKeyboard::shuffle() {
    std::random_device source;
    std::shuffle(m_digits.begin(), m_digits.end(), source);
    std::shuffle(m_letters.begin(), m_letters.end(), source);
    std::shuffle(m_symbols.begin(), m_symbols.end(), source);
}

void PasswordKeyboard::showFor(const RECT& fieldScreenRect, VXWnd* owner, VXEdit* target) {
    m_target = target;
    shuffle();
    m_state = 0;
    m_wnd.showRoundTopBottom(fieldScreenRect, owner, 0);
    repaint();
}

void PasswordKeyboard::close() {
    m_wnd.postClose();
    m_target = nullptr;
}

wchar_t PasswordKeyboard::charAt(int group, int place) const {
    switch (group) {
        case 0: return place >= 0 && place < kDigits ? static_cast<wchar_t>(L'0' + m_digits[place]) : 0;
        case 1:
            if (place < 0 || place >= kLetters) return 0;
            return static_cast<wchar_t>((capsLock() ? L'A' : L'a') + m_letters[place]);
        case 2: return place >= 0 && place < kSymbols ? kSymbolChars[m_symbols[place]] : 0;
        default: return 0;
    }
}

void PasswordKeyboard::press(int group, int place) {
    if (group == 3) {
        m_state ^= 1;
        repaint();
        return;
    }
    const wchar_t ch = charAt(group, place);
    if (ch && m_target && !m_target->isDisabled()) m_target->onValidChar(ch);
}

RECT PasswordKeyboard::keyRect(int group, int place) const {
    const float s = getWnd() ? getWnd()->getScaleX() : 1.0f;
    // Digits then Caps on rows 0; letters from row 1; symbols from row 4.
    int index = group == 0 ? place : group == 3 ? kDigits : group == 1 ? kPerRow + place : 4 * kPerRow + place;
    const int row = index / kPerRow, col = index % kPerRow;
    const RECT r = getRect();
    const int x = r.left + static_cast<int>((kGap + col * (kKey + kGap)) * s);
    const int y = r.top + static_cast<int>((kGap + row * (kKey + kGap)) * s);
    const int w = static_cast<int>(kKey * s) * (group == 3 ? 2 : 1);
    return RECT{x, y, x + w, y + static_cast<int>(kKey * s)};
}

std::pair<int, int> PasswordKeyboard::keyAt(POINT pt) const {
    const int counts[] = {kDigits, kLetters, kSymbols, 1};
    for (int g = 0; g < 4; ++g)
        for (int p = 0; p < counts[g]; ++p)
            if (::ptInRect(keyRect(g, p), pt)) return {g, p};
    return {-1, -1};
}

SIZE PasswordKeyboard::getSize(int32_t, int32_t) {
    const float s = getWnd() ? getWnd()->getScaleX() : 1.0f;
    return SIZE{static_cast<int>((kGap + kPerRow * (kKey + kGap)) * s), static_cast<int>((kGap + kRows * (kKey + kGap)) * s)};
}

void PasswordKeyboard::onPaint(VXDC& dc, const RECT&) {
    VXUITheme* theme = getCurrentTheme();
    if (!theme) return;
    dc.clear(theme->dialogPanel.background);
    const ButtonStyle& style = theme->primaryButton;
    const VXPen pen{style.border};
    const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
    const int counts[] = {kDigits, kLetters, kSymbols};
    for (int g = 0; g < 3; ++g)
        for (int p = 0; p < counts[g]; ++p) {
            const wchar_t text[2] = {charAt(g, p), 0};
            drawKeyCap(dc, keyRect(g, p), style, pen, 0, text, dpi);
        }
    drawKeyCap(dc, keyRect(3, 0), style, pen, capsLock() ? 2 : 0, L"Caps", dpi);
}

void PasswordKeyboard::onMouse(uint32_t code, POINT pt, MouseInfo*) {
    if (code != WndMsg::LButtonDown) return;
    auto [group, place] = keyAt(pt);
    if (group >= 0) press(group, place);
}
