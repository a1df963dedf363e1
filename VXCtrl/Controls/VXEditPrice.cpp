/*
 * Edits a price in two modes. In input mode digits enter at the right end and push the old ones
 * out, while the decimal point keeps its distance from the end; m_typedCount is the length of the
 * typed run at the end, point included. Focus or a plain click starts the mode, and onValidChar
 * prepares the text before the base takes the character. The mode ends when the run fills the
 * text, a point is typed, or an editing or caret key is handled; ordinary editing follows.
 */
#include "VXCtrl/Controls/VXEditPrice.h"

#include <algorithm>
#include <utility>

#include "Include/VXLog.h"

namespace {
const VXColor kTypedColour(255, 68, 68);
const VXColor kInputBar(192, 192, 192);
}  // namespace

bool VXEditPrice::clampValue(double& value) {
    // The field's range applies first, then ±kLimit, so the limit holds even with the default
    // range of a whole double.
    const bool moved = VXEditNumeric::clampValue(value);
    if (value > kLimit) {
        value = kLimit;
        return true;
    }
    if (value < -kLimit) {
        value = -kLimit;
        return true;
    }
    return moved;
}

void VXEditPrice::beginInput() {
    // Focusing again in the middle of a run keeps the typed count.
    if (m_inputMode) return;
    m_inputMode = true;
    setAnchor(-1);
    m_typedCount = 0;
    selRight();
}

void VXEditPrice::endInput() {
    m_inputMode = false;
    m_typedCount = 0;
    repaint();
}

bool VXEditPrice::setFocus() {
    const bool ok = VXUIBase::setFocus();
    beginInput();
    return ok;
}

// In input mode a second point passes too, since onValidChar removes the old one first.
bool VXEditPrice::isSkipChar(wchar_t ch) {
    // Also in a whole-number price: a dropped point would join the digits around it.
    if (m_inputMode && ch == L'.') return false;
    return VXEditNumeric::isSkipChar(ch);
}

// Makes room for one digit, which then goes in at the end. Typing 5, 6, 7 over "12.34" shows
// "12.35", "12.56", "15.67". At the 7 the point sits just before the run: it swaps with the 5,
// giving "125.6", joins the run (count 4), and the 2 is erased.
void VXEditPrice::pushTyped() {
    std::wstring& text = getEditText();
    const int32_t b = static_cast<int32_t>(text.size()) - m_typedCount;
    int32_t c = b - 1;
    const size_t dot = text.find(L'.');
    if (dot != std::wstring::npos && static_cast<int32_t>(dot) >= c) {
        const auto p = static_cast<int32_t>(dot);
        if (m_typedCount > 0) {
            if (p == static_cast<int32_t>(text.size()) - 1) {
                VX_ASSERT_FAIL();
                ++m_typedCount;
                return;
            }
            std::swap(text[dot], text[dot + 1]);
            if (p == c) {
                ++m_typedCount;
                c = b - 2;
            }
        } else {
            // A trailing point goes along with the digit before it: "12." then 5 gives "15".
            if (c >= 0 && c < static_cast<int32_t>(text.size())) text.erase(static_cast<size_t>(c), 1);
            c = b - 2;
        }
    }
    ++m_typedCount;
    if (c >= 0 && c < static_cast<int32_t>(text.size())) text.erase(static_cast<size_t>(c), 1);
}

void VXEditPrice::onValidChar(wchar_t ch) {
    if (m_inputMode) {
        std::wstring& text = getEditText();
        if (ch == L'.') {
            // Only the typed run survives as the whole part: "12.56" with two typed becomes "56",
            // then takes the point. The count must be read before endInput clears it.
            const auto b = static_cast<size_t>(std::max<int32_t>(static_cast<int32_t>(text.size()) - m_typedCount, 0));
            text.erase(0, std::min(b, text.size()));
            const size_t dot = text.find(L'.');
            if (dot != std::wstring::npos) text.erase(dot, 1);
            endInput();
        } else {
            pushTyped();
        }
        if (&getShowText() != &text) getShowText() = text;
        setCaret(static_cast<int32_t>(text.size()));
        setAnchor(-1);
    }
    VXEditNumeric::onValidChar(ch);
    // A typed point has already ended the mode above.
    if (!m_inputMode) return;
    if (m_typedCount < static_cast<int32_t>(getEditText().size()))
        selRight();
    else
        endInput();
}

void VXEditPrice::onMouse(uint32_t code, POINT pt, MouseInfo* info) {
    VXEditNumeric::onMouse(code, pt, info);
    if (code == WndMsg::LButtonDown && !(info && info->value == 1)) endInput();
    // The base has handled the release by now, so a drag that selected text stays in ordinary
    // editing.
    if (code == WndMsg::LButtonUp && !hasSelection() && !getEditText().empty()) beginInput();
}

void VXEditPrice::onPaint(VXDC& dc, const RECT& clip) {
    VXEditNumeric::onPaint(dc, clip);
    if (!m_inputMode || !editStyle()) return;
    const std::wstring& shown = getShowText();
    const int32_t n = static_cast<int32_t>(shown.size());
    const RECT content = getContentRect();
    const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
    const VXFontRes* old = dc.selectFont(editStyle()->font.getFont(dpi));
    const int32_t left = content.left - getScrollX();
    const int32_t width = textWidth(shown.c_str(), n);
    dc.fillRectA(RECT{left, content.bottom - 2, left + width, content.bottom}, kInputBar);
    // For "12.56" with two typed, the red bar starts after "12." and covers "56".
    if (m_typedCount > 0 && m_typedCount < n) {
        const int32_t from = left + textWidth(shown.c_str(), n - m_typedCount);
        dc.fillRectA(RECT{from, content.bottom - 2, left + width, content.bottom}, kTypedColour);
    }
    dc.selectFont(old);
}

void VXEditPrice::drawText(VXDC& dc, const wchar_t* text, int count, RECT& rect) {
    // While typing, the typed run shows in red; the selected last character is part of it.
    const bool typing = m_inputMode && m_typedCount > 0 && hasSelection();
    if (!typing || count <= 0) return VXEditNumeric::drawText(dc, text, count, rect);
    // The +1 allows for the selected last character, drawn by drawSelText: "12.5" of "12.56" with
    // two typed gives plain 3, leaving "5" red.
    const int plain = std::clamp(count - m_typedCount + 1, 0, count);
    RECT r = rect;
    VXEditNumeric::drawText(dc, text, plain, r);
    r.left += textWidth(text, plain);
    const VXColor old = dc.setTextColor(kTypedColour);
    VXEditNumeric::drawText(dc, text + plain, count - plain, r);
    dc.setTextColor(old);
}

void VXEditPrice::drawSelText(VXDC& dc, const wchar_t* text, int count, RECT& rect) {
    if (!(m_inputMode && m_typedCount > 0)) return VXEditNumeric::drawSelText(dc, text, count, rect);
    const VXColor old = dc.setTextColor(kTypedColour);
    // Uses the base drawText, so the last character looks typed rather than selected, and this
    // class's drawText does not split it again.
    VXEditNumeric::drawText(dc, text, count, rect);
    dc.setTextColor(old);
}

void VXEditPrice::onKeyBack() {
    VXEditNumeric::onKeyBack();
    endInput();
}
void VXEditPrice::onKeyDelete() {
    VXEditNumeric::onKeyDelete();
    endInput();
}
void VXEditPrice::onKeyCut() {
    VXEditNumeric::onKeyCut();
    endInput();
}
void VXEditPrice::onKeyPaste() {
    // The base only requests the clipboard; pasteNumber later inserts through insertChar, not
    // onValidChar, so pasted digits are not pushed in from the right.
    VXEditNumeric::onKeyPaste();
    endInput();
}
void VXEditPrice::onKeySelAll() {
    VXEditNumeric::onKeySelAll();
    endInput();
}
void VXEditPrice::onKeyLeft(ModifierStates& mods) {
    VXEditNumeric::onKeyLeft(mods);
    endInput();
}
void VXEditPrice::onKeyRight(ModifierStates& mods) {
    VXEditNumeric::onKeyRight(mods);
    endInput();
}
void VXEditPrice::onKeyHome(ModifierStates& mods) {
    VXEditNumeric::onKeyHome(mods);
    endInput();
}
void VXEditPrice::onKeyEnd(ModifierStates& mods) {
    VXEditNumeric::onKeyEnd(mods);
    endInput();
}
