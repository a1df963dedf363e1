/*
 * Keeps a one-line text with a caret and a selection, and turns keys, mouse input and clipboard
 * replies into edits, scrolling and painting. Keys enter through onKeyboard, typed characters pass
 * isSkipChar before insertChar, and these edits end in onTextChanged, which tells the listener.
 * The edited and the shown string may be one object or two, so insertions and deletions compare
 * their addresses and change both at the same index. The caret and anchor index these strings, and
 * an anchor of -1 means no selection. scrollToCaret derives m_scrollX from the caret; painting,
 * hit testing and the input method position all subtract it.
 */
#include "VXCtrl/Controls/VXEdit.h"

#include <algorithm>

#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/Render/VXGDIMgr.h"
#include "VXCtrl/Theme/VXUITheme.h"

VXEdit::VXEdit(VXUIBase* parent, INotify* notify)
    : VXUIBase(nullptr), m_notify(notify), m_life(std::make_shared<VXEdit*>(this)) {
    // The base is given a null parent, so this call is what attaches the view, after m_notify and
    // m_life have been set.
    if (parent) parent->addChild(this);
    m_cursor = VXCursorCache::getInstance().getCursor(IDC_IBEAM);
    if (VXUITheme* theme = getCurrentTheme()) setEditStyle(&theme->edit);
}

VXEdit::~VXEdit() = default;

void VXEdit::setEditStyle(const EditStyle* style) {
    m_editStyle = style;
    setStyle(style);
}

HCURSOR VXEdit::getCursor(POINT) { return m_cursor ? *m_cursor : nullptr; }

int32_t VXEdit::textWidth(const wchar_t* text, int32_t count) {
    if (!m_editStyle || count <= 0) return 0;
    const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
    return m_editStyle->font.getFont(dpi)->getTextSize(text, count).cx;
}

// ---------------------------------------------------------------------------------------
// Text and selection

void VXEdit::setText(const std::wstring& text) {
    std::wstring& edit = getEditText();
    // Setting the same text again leaves the caret and selection where they are. A real change
    // does not go through onTextChanged, so the listener is not told of it.
    if (edit == text) return;
    edit = text;
    std::wstring& shown = getShowText();
    if (&shown != &edit) {
        shown.clear();
        for (wchar_t ch : text) shown.push_back(showChar(ch));
    }
    setCaret(static_cast<int32_t>(text.size()));
    m_anchor = -1;
    scrollToCaret();
    repaint();
}

void VXEdit::clear() {
    if (getEditText().empty()) return;
    getEditText().clear();
    getShowText().clear();
    m_caret = 0;
    m_anchor = -1;
    repaint();
}

void VXEdit::setEmpty() {
    m_text.clear();
    const bool moved = m_caret != 0;
    m_caret = 0;
    m_anchor = -1;
    if (moved) scrollToCaret();
    repaint();
}

void VXEdit::selAll() {
    const int32_t n = static_cast<int32_t>(getShowText().size());
    if (n == 0) {
        if (m_caret != 0 || m_anchor != -1) VX_ASSERT_FAIL();
        return;
    }
    m_caret = n;
    m_anchor = 0;
    repaint();
}

void VXEdit::selRight() {
    const int32_t n = static_cast<int32_t>(getShowText().size());
    if (n == 0) {
        if (m_caret != 0 || m_anchor != -1) VX_ASSERT_FAIL();
        return;
    }
    // With five characters the anchor becomes 4 and the caret 5, which selects the last one.
    m_caret = n;
    m_anchor = n - 1;
    repaint();
}

void VXEdit::_delSelText(std::wstring& editText) {
    if (!hasSelection()) return;
    std::wstring& shown = getShowText();
    if (editText.size() != shown.size()) VX_ASSERT_FAIL();
    // The anchor may lie on either side of the caret: anchor 5 with caret 2 gives from 2 and count
    // 3, and so does the reverse.
    const auto from = static_cast<size_t>(std::min(m_anchor, m_caret));
    const auto count = static_cast<size_t>(std::max(m_anchor, m_caret)) - from;
    if (from < editText.size()) editText.erase(from, count);
    if (&shown != &editText && from < shown.size()) shown.erase(from, count);
    const bool moved = m_caret != static_cast<int32_t>(from);
    setCaret(static_cast<int32_t>(from));
    m_anchor = -1;
    if (moved) scrollToCaret();
}

// ---------------------------------------------------------------------------------------
// Characters and keys

bool VXEdit::isSkipChar(wchar_t ch) {
    // Control characters (among them backspace, tab, line feed, carriage return, escape
    // and the ones Ctrl+letter types), NUL, and values outside Unicode scalar values
    // (lone surrogates) never belong in a one-line text.
    return ch < 0x20 || ch == 0x7F || (ch >= 0xD800 && ch <= 0xDFFF) || static_cast<uint32_t>(ch) > 0x10FFFF;
}

void VXEdit::onChar(wchar_t ch) {
    if (isSkipChar(ch)) return;
    onValidChar(ch);
}

void VXEdit::onValidChar(wchar_t ch) {
    // This runs while the old text and selection are still intact. Removing a selection counts as
    // a change by itself, so the listener hears of it even when an override of insertChar refuses
    // the character.
    onBeforeEdit();
    const bool deleted = hasSelection();
    if (deleted) _delSelText(getEditText());
    if (insertChar(ch) || deleted) {
        onTextChanged();
        repaint();
        scrollToCaret();
    }
}

bool VXEdit::insertChar(wchar_t ch) {
    std::wstring& edit = getEditText();
    std::wstring& shown = getShowText();
    const auto at = static_cast<size_t>(std::min<int32_t>(m_caret, static_cast<int32_t>(edit.size())));
    edit.insert(at, 1, ch);
    if (&shown != &edit) shown.insert(std::min(at, shown.size()), 1, showChar(ch));
    setCaret(static_cast<int32_t>(at) + 1);
    scrollToCaret();
    return true;
}

void VXEdit::onTextChanged() {
    if (m_notify) m_notify->onEditChanged(this);
}

void VXEdit::onKeyBack() {
    if (hasSelection()) {
        onBeforeEdit();
        _delSelText(getEditText());
    } else {
        // Nothing lies before the caret, so neither onBeforeEdit nor the listener is called.
        if (m_caret < 1) return;
        onBeforeEdit();
        std::wstring& edit = getEditText();
        std::wstring& shown = getShowText();
        edit.erase(static_cast<size_t>(m_caret - 1), 1);
        if (&shown != &edit) shown.erase(static_cast<size_t>(m_caret - 1), 1);
        setCaret(m_caret - 1);
    }
    scrollToCaret();
    onTextChanged();
    repaint();
}

void VXEdit::onKeyDelete() {
    if (hasSelection()) {
        onBeforeEdit();
        _delSelText(getEditText());
    } else {
        std::wstring& edit = getEditText();
        if (m_caret >= static_cast<int32_t>(edit.size())) return;
        onBeforeEdit();
        std::wstring& shown = getShowText();
        edit.erase(static_cast<size_t>(m_caret), 1);
        if (&shown != &edit) shown.erase(static_cast<size_t>(m_caret), 1);
    }
    scrollToCaret();
    onTextChanged();
    repaint();
}

void VXEdit::onKeyCopy() {
    if (!hasSelection()) return;
    const std::wstring& shown = getShowText();
    const auto from = static_cast<size_t>(std::min(m_anchor, m_caret));
    const auto count = static_cast<size_t>(std::max(m_anchor, m_caret)) - from;
    VXWnd::setClipboardText(this, shown.substr(std::min(from, shown.size()), count));
}

void VXEdit::onKeyCut() {
    if (!hasSelection()) return;
    onBeforeEdit();
    // The copy reads the selection, so it must come before _delSelText erases the text and resets
    // the anchor.
    onKeyCopy();
    _delSelText(getEditText());
    scrollToCaret();
    onTextChanged();
    repaint();
}

void VXEdit::onKeyPaste() {
    if (!getWnd()) return;
    // m_life is destroyed with the edit, which makes lock fail, so a late reply is dropped instead
    // of reaching a dead object.
    std::weak_ptr<VXEdit*> life = m_life;
    VXWnd::requestClipboardText([life](std::wstring text) {
        if (auto edit = life.lock()) (*edit)->pasteText(std::move(text));
    });
}

void VXEdit::pasteText(std::wstring text) {
    // Line breaks and tabs are removed first so that several lines join into one: "a", CR, LF, "b"
    // pastes as "ab". Left in, the first of them would end the loop below, since isSkipChar
    // rejects it.
    std::erase_if(text, [](wchar_t ch) { return ch == L'\r' || ch == L'\n' || ch == L'\t'; });
    if (text.empty()) return;
    onBeforeEdit();
    if (hasSelection()) _delSelText(getEditText());
    // One scroll after the whole paste: measuring the text after every character makes
    // a long paste quadratic.
    m_pasting = true;
    // The paste stops at the first character that is rejected or refused and keeps what was
    // inserted before it.
    for (wchar_t ch : text)
        if (isSkipChar(ch) || !insertChar(ch)) break;
    // The flag must be cleared before scrollToCaret, which returns at once while it is set.
    m_pasting = false;
    scrollToCaret();
    onTextChanged();
    repaint();
}

void VXEdit::onKeySelAll() {
    const int32_t n = static_cast<int32_t>(getShowText().size());
    if (n == 0 || (m_anchor == 0 && m_caret == n)) return;
    m_anchor = 0;
    m_caret = n;
    caretMoved();
}

void VXEdit::caretMoved() {
    scrollToCaret();
    repaint();
}

void VXEdit::moveCaret(int32_t to, bool shift) {
    // The first shifted move fixes the anchor where the caret stood, and later ones leave it
    // there. Going from 3 to 2 and back to 3 empties the selection but keeps anchor 3, so the next
    // shifted move extends from the same place.
    if (shift && m_anchor == -1) m_anchor = m_caret;
    if (!shift) m_anchor = -1;
    setCaret(to);
}

void VXEdit::onKeyLeft(ModifierStates& mods) {
    const bool shift = mods.shift();
    if (hasSelection() && !shift) {
        // Without Shift, a selection collapses to its left end and the caret goes no further:
        // anchor 2 and caret 5 give caret 2, not 4.
        setCaret(std::min(m_anchor, m_caret));
        m_anchor = -1;
    } else if (m_caret > 0) {
        moveCaret(m_caret - 1, shift);
    } else if (!shift) {
        m_anchor = -1;
    }
    caretMoved();
}

void VXEdit::onKeyRight(ModifierStates& mods) {
    const bool shift = mods.shift();
    const int32_t n = static_cast<int32_t>(getShowText().size());
    if (hasSelection() && !shift) {
        setCaret(std::max(m_anchor, m_caret));
        m_anchor = -1;
    } else if (m_caret < n) {
        moveCaret(m_caret + 1, shift);
    } else if (!shift) {
        m_anchor = -1;
    }
    caretMoved();
}

void VXEdit::onKeyHome(ModifierStates& mods) {
    const bool shift = mods.shift();
    if (hasSelection() && !shift) m_anchor = -1;
    if (m_caret > 0) moveCaret(0, shift);
    caretMoved();
}

void VXEdit::onKeyEnd(ModifierStates& mods) {
    const bool shift = mods.shift();
    const int32_t n = static_cast<int32_t>(getShowText().size());
    if (hasSelection() && !shift) m_anchor = -1;
    if (m_caret < n) moveCaret(n, shift);
    caretMoved();
}

void VXEdit::onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) {
    // The listener hears of the key before the edit acts on it, so it still sees the old text.
    if (m_notify) m_notify->onEditKeyboard(this, code, key);
    if (getEditText().size() != getShowText().size()) VX_ASSERT_FAIL();
    KeyInfo none;
    ModifierStates& mods = info ? info->mods : none.mods;
    if (code == WndMsg::Char) {
        onChar(static_cast<wchar_t>(key));
        return;
    }
    if (code != WndMsg::KeyDown) return;
    switch (key) {
    case VK_BACK: onKeyBack(); break;
    case VK_ESCAPE:
        if (hasSelection()) {
            m_anchor = -1;
            repaint();
        }
        break;
    case VK_END: onKeyEnd(mods); break;
    case VK_HOME: onKeyHome(mods); break;
    case VK_LEFT: onKeyLeft(mods); break;
    case VK_RIGHT: onKeyRight(mods); break;
    case VK_DELETE: onKeyDelete(); break;
    case 'A':
        if (mods.ctrl()) onKeySelAll();
        break;
    case 'C':
        if (mods.ctrl()) onKeyCopy();
        break;
    case 'V':
        if (mods.ctrl()) onKeyPaste();
        break;
    case 'X':
        if (mods.ctrl()) onKeyCut();
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------
// Mouse, focus, geometry

int32_t VXEdit::charIndexAt(int32_t x) {
    const std::wstring& shown = getShowText();
    int32_t start = getContentRect().left - m_scrollX;
    for (size_t i = 0; i < shown.size(); ++i) {
        const int32_t w = textWidth(&shown[i], 1);
        // The left half of a character maps to the index before it, the right half to the one
        // after. With 10-pixel characters starting at 0, x 4 gives 0 and x 5 gives 1.
        if (x < start + w / 2) return static_cast<int32_t>(i);
        start += w;
    }
    return static_cast<int32_t>(shown.size());
}

void VXEdit::onMouse(uint32_t code, POINT pt, MouseInfo* info) {
    switch (code) {
    case WndMsg::LButtonDown: {
        // The owner's selection survives the click that brings the focus.
        if (hasSelection() && info && info->value == 1) return;
        if (m_anchor != -1) {
            m_anchor = -1;
            repaint();
        }
        m_dragStart = charIndexAt(pt.x);
        if (m_dragStart != m_caret) {
            setCaret(m_dragStart);
            caretMoved();
        }
        break;
    }
    case WndMsg::MouseMove: {
        if (m_dragStart == -1) return;
        const int32_t i = charIndexAt(pt.x);
        if (i == m_caret) return;
        // The press has put the caret under the mouse, so the first move to another index anchors
        // the selection at the press point; later moves only shift the caret.
        if (m_anchor == -1 || m_anchor == m_caret) m_anchor = m_caret;
        setCaret(i);
        caretMoved();
        break;
    }
    case WndMsg::LButtonUp:
    case WndMsg::CaptureChanged: m_dragStart = -1; break;
    case WndMsg::LButtonDblClk: selAll(); break;
    default: break;
    }
}

void VXEdit::startBlink() {
    // The caret shows at once on gaining the focus instead of waiting for the first timer tick.
    m_caretOn = true;
    if (getWnd()) getWnd()->setTimer(this, kCaretTimer, kCaretBlinkMs);
}

void VXEdit::stopBlink() {
    m_caretOn = false;
    if (getWnd()) getWnd()->killTimer(this, kCaretTimer);
}

void VXEdit::onSetFocus() {
    updateImePos();
    startBlink();
    repaint();
}

void VXEdit::onKillFocus() {
    m_anchor = -1;
    stopBlink();
    repaint();
    if (m_notify) m_notify->onEditKillFocus(this);
}

void VXEdit::onTimer(int id) {
    if (id != kCaretTimer) return;
    m_caretOn = !m_caretOn;
    repaint();
}

// A hidden edit runs no caret timer, and showing it again restarts the blink only if it still has
// the focus.
void VXEdit::onVisibleChanged(bool shown) {
    if (!shown)
        stopBlink();
    else if (isFocus())
        startBlink();
}

void VXEdit::onSize() {
    // The old offset belonged to the old width, so scrolling starts again from 0 and moves only as
    // far as the caret needs.
    m_scrollX = 0;
    const int32_t n = static_cast<int32_t>(getShowText().size());
    if (m_caret > n) m_caret = n;
    scrollToCaret();
}

void VXEdit::scrollToCaret() {
    if (m_pasting) return;
    const std::wstring& shown = getShowText();
    const RECT c = getContentRect();
    const int32_t w = textWidth(shown.c_str(), static_cast<int32_t>(shown.size()));
    if (shown.empty() || w <= rectWidth(c)) {
        m_scrollX = 0;
        updateImePos();
        return;
    }
    const int32_t left = c.left, right = c.right;
    const int32_t caretWidth =
        textWidth(shown.c_str(), std::min<int32_t>(m_caret, static_cast<int32_t>(shown.size())));
    const int32_t x = left + caretWidth - m_scrollX;
    // A caret left of the view is brought to its left edge; one too far right is brought to 3
    // pixels inside the right edge. With a view from 0 to 100, a caret at text offset 150 and no
    // scroll, m_scrollX becomes 53 and the caret lands at 97.
    if (x < left)
        m_scrollX = caretWidth;
    else if (right < x + 3)
        m_scrollX += x - right + 3;
    // After a deletion the text may end short of the right edge, so it is pulled back: in the same
    // view, width 120 with scroll 53 gives scroll 23.
    if (w + left - m_scrollX + 3 < right) m_scrollX = w - (right - left) + 3;
    updateImePos();
}

void VXEdit::updateImePos() {
    VXWnd* wnd = getWnd();
    if (!wnd || !wnd->getHWND() || wnd->getFocusView() != this) return;
    UIPlatform& p = UIPlatform::get();
    if (!p.isImeEnabled(wnd->getHWND())) return;
    const std::wstring& shown = getShowText();
    const RECT c = getContentRect();
    const int32_t x =
        c.left + textWidth(shown.c_str(), std::min<int32_t>(m_caret, static_cast<int32_t>(shown.size()))) - m_scrollX;
    const RECT line = textLine(c);
    p.setImeCursorRect(wnd->getHWND(), {x, line.top, x + 1, line.bottom});
}

RECT VXEdit::textLine(RECT content) {
    const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
    VXFontRes* font = m_editStyle ? m_editStyle->font.getFont(dpi) : nullptr;
    if (!font) return content;
    // The height comes from the font, not from the current text. A line of 20 in a content height
    // of 30 starts 5 below the top.
    const int32_t h = font->getCJKCharSize().cy;
    content.top += (rectHeight(content) - h) / 2;
    content.bottom = content.top + h;
    return content;
}

// ---------------------------------------------------------------------------------------
// Painting

void VXEdit::drawText(VXDC& dc, const wchar_t* text, int count, RECT& rect) {
    if (count <= 0) return;
    dc.drawTextW(text, count, &rect, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}

void VXEdit::drawSelText(VXDC& dc, const wchar_t* text, int count, RECT& rect) { drawText(dc, text, count, rect); }

void VXEdit::onPaint(VXDC& dc, const RECT&) {
    if (!m_editStyle) return;
    dc.fillRectA(getRect(), isDisabled() ? m_editStyle->bkDisabled : m_editStyle->background);
    RECT rect = getContentRect();
    int32_t caretX = rect.left;
    rect.left -= m_scrollX;
    const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
    VXFontRes* font = m_editStyle->font.getFont(dpi);
    const VXFontRes* oldFont = dc.selectFont(font);
    const RECT line = textLine(rect);
    rect.top = line.top;
    rect.bottom = line.bottom;
    const std::wstring& shown = getShowText();
    const int32_t n = static_cast<int32_t>(shown.size());
    const VXColor textColour = isDisabled() ? m_editStyle->textDisabled : m_editStyle->text;
    const VXColor oldColour = dc.getTextColor();
    if (!shown.empty()) {
        dc.setTextColor(textColour);
        // The selection is painted only while the edit has the focus; otherwise the text is drawn
        // in one run.
        if (hasSelection() && isFocus()) {
            // The text is drawn in three runs split at from and to. In "abcdef" with anchor 4 and
            // caret 1 they are "a", "bcd" and "ef", and the caret is drawn at the left edge of the
            // middle one.
            const int32_t from = std::min(std::min(m_anchor, m_caret), n);
            const int32_t to = std::min(std::max(m_anchor, m_caret), n);
            RECT run = rect;
            drawText(dc, shown.c_str(), from, run);
            rect.left += textWidth(shown.c_str(), from);
            const int32_t selWidth = textWidth(shown.c_str() + from, to - from);
            RECT sel{rect.left, rect.top, rect.left + selWidth, rect.bottom};
            dc.fillRectA(sel, m_editStyle->selection);
            // Selected text takes the inverse of the text colour, so black becomes white.
            dc.setTextColor(VXColor(static_cast<uint8_t>(255 - textColour.r), static_cast<uint8_t>(255 - textColour.g),
                                    static_cast<uint8_t>(255 - textColour.b)));
            drawSelText(dc, shown.c_str() + from, to - from, sel);
            caretX = m_caret == to ? sel.right : sel.left;
            dc.setTextColor(textColour);
            rect.left = sel.right;
            drawText(dc, shown.c_str() + to, n - to, rect);
        } else {
            RECT all = rect;
            drawText(dc, shown.c_str(), n, all);
            // updateImePos uses the same sum, so the input method's rect and the drawn caret must
            // be changed together.
            caretX = caretX + textWidth(shown.c_str(), std::min(m_caret, n)) - m_scrollX;
        }
    } else if (!m_placeholder.empty()) {
        dc.setTextColor(isDisabled() ? m_editStyle->textDisabled : m_editStyle->placeholder);
        RECT r = rect;
        drawText(dc, m_placeholder.c_str(), static_cast<int>(m_placeholder.size()), r);
    }
    dc.setTextColor(oldColour);
    if (m_caretOn) dc.drawLine(caretX, rect.top, caretX, rect.bottom, textColour);
    dc.selectFont(oldFont);
}

// ---------------------------------------------------------------------------------------
// Password edit

VXEditPassword::~VXEditPassword() {
    // The plain text does not linger in freed memory.
    std::fill(m_plain.begin(), m_plain.end(), L'\0');
}

void VXEditPassword::onTextChanged() {
    // The asterisks are rebuilt from the plain text's length before the listener is called, so it
    // finds both strings equally long.
    getShowText().assign(m_plain.size(), L'*');
    VXEdit::onTextChanged();
}
