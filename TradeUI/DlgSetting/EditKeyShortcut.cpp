/*
 * Records one key combination in place over a grid cell and offers it to the owning grid. Open
 * copies the row's key into m_key, key presses overwrite that copy, and commit asks the owner to
 * take it. Enter and a loss of focus both go through commit, while close by itself drops whatever
 * was recorded. The caret timer and the detached input method last only as long as the editor is
 * open, so close and the destructor both undo them.
 */
#include "TradeUI/DlgSetting/EditKeyShortcut.h"

#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "TradeUI/DlgSetting/GridKeyboard.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/StyleRecords.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"

EditKeyShortcut::EditKeyShortcut(GridKeyboard& owner) : VXPopFocusBaseT<VXUIBase>(nullptr), m_owner(owner) {}

EditKeyShortcut::~EditKeyShortcut() {
    if (VXAppBase::getFloatingEditor() == this) VXAppBase::setFloatingEditor(nullptr);
    // Stops the timer so that no tick reaches a destroyed view.
    if (getWnd()) getWnd()->killTimer(this, kCaretTimer);
    attachIme();
}

void EditKeyShortcut::open(const RECT& cell, const _tagKeyShortcut& key) {
    m_key = key;
    setRect(cell);
    show();
    VXAppBase::setFloatingEditor(this);
    // Detaches only an input method that is enabled now, and notes it, so closing does not switch
    // one on for a window that had it off.
    if (VXWnd* wnd = getWnd(); wnd && wnd->getHWND() && UIPlatform::get().isImeEnabled(wnd->getHWND())) {
        wnd->disableIME();
        m_imeDetached = true;
    }
    setFocus();
    repaint();
}

// Does its work once per detaching: the flag is cleared first, so the destructor's call after a
// close has no effect.
void EditKeyShortcut::attachIme() {
    if (!m_imeDetached) return;
    m_imeDetached = false;
    if (VXWnd* wnd = getWnd(); wnd && wnd->getHWND()) UIPlatform::get().setImeEnabled(wnd->getHWND(), true);
}

bool EditKeyShortcut::commit() {
    // A refused key shows a box, which takes the window's focus for a while:
    // the editor stays open through it.
    m_committing = true;
    const bool taken = m_owner.onKeyShortcutChanged(this);
    m_committing = false;
    return taken;
}

void EditKeyShortcut::close() {
    VXPopFocusBaseT<VXUIBase>::close();
    if (getWnd()) getWnd()->killTimer(this, kCaretTimer);
    m_caret = false;
    attachIme();
}

// Each key press replaces the whole recorded key. For Ctrl+Shift+A the modifiers are first
// recorded alone, then A leaves code 0x41 with kCtrl and kShift. Backspace and Enter are commands
// here and cannot be recorded themselves.
void EditKeyShortcut::onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) {
    // Characters (an input method's commit among them) are no keys here.
    if (code != WndMsg::KeyDown) return;
    // A key event without a keyboard key of its own (media keys) has no code.
    if (key == 0 || key > 0xFF) return;
    if (key == VK_BACK) {
        m_key = {};
    } else if (key == VK_RETURN) {
        // A refused key leaves the editor open with the typed key still in it. After a taken one
        // the focus goes back to the grid, or is given up if the grid does not accept it.
        if (commit()) {
            close();
            if (!m_owner.setFocus()) killFocus();
        }
        return;
    } else {
        // A modifier alone is recorded as itself; key messages name it without
        // its side, which has no key name, so it is kept as the left one.
        if (key == VK_SHIFT) key = VK_LSHIFT;
        else if (key == VK_CONTROL) key = VK_LCONTROL;
        else if (key == VK_MENU) key = VK_LMENU;
        m_key.keyCode = static_cast<uint16_t>(key);
        m_key.modifiers = 0;
        if (info) {
            if (info->mods.ctrl()) m_key.modifiers |= _tagKeyShortcut::kCtrl;
            if (info->mods.shift()) m_key.modifiers |= _tagKeyShortcut::kShift;
            if (info->mods.alt()) m_key.modifiers |= _tagKeyShortcut::kAlt;
        }
    }
    repaint();
}

void EditKeyShortcut::onSetFocus() {
    // Starts with the caret visible instead of waiting for the first tick.
    m_caret = true;
    if (getWnd()) getWnd()->setTimer(this, kCaretTimer, kCaretBlinkMs);
    repaint();
}

void EditKeyShortcut::onKillFocus() {
    if (!m_committing) close();
}

// Moving within the editor is no reason to leave. Otherwise the base decides first, and then a
// visible editor gives up the focus only if its key is taken; a hidden one has nothing to commit.
bool EditKeyShortcut::shouldKillFocus(VXUIBase* target, uint32_t code) {
    if (target && target->isInside(this)) return false;
    if (!VXPopFocusBaseT<VXUIBase>::shouldKillFocus(target, code)) return false;
    return isHidden() || commit();
}

void EditKeyShortcut::onTimer(int id) {
    if (id != kCaretTimer) return;
    m_caret = !m_caret;
    repaint();
}

void EditKeyShortcut::onPaint(VXDC& dc, const RECT&) {
    const RECT r = getRect();
    dc.fillRectA(r, VXColor(255, 255, 255));
    const float sx = getWnd() ? getWnd()->getScaleX() : 1.0f;
    const int left = r.left + static_cast<int>(4 * sx);
    wchar_t text[kMaxTextChars + 1] = {};
    m_key.toText(text, kMaxTextChars + 1);
    const VXFontRes* old = nullptr;
    const VXUITheme* theme = getCurrentTheme();
    if (theme) old = dc.selectFont(theme->textFont.getFont(getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96));
    const VXColor oldColour = dc.setTextColor(VXColor(0, 0, 0));
    RECT textRect{left, r.top, r.right, r.bottom};
    if (text[0]) dc.drawTextW(text, -1, &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc.setTextColor(oldColour);
    // Puts the old font back only if one was selected above; without a theme old is still null.
    if (theme) dc.selectFont(old);
    if (m_caret && hasFocus()) {
        // The caret stays at the left edge because the next key replaces the text instead of
        // extending it. It covers the middle half of the height: 5 to 15 in a cell 20 high.
        const int h = rectHeight(r), top = r.top + h / 4;
        dc.fillRectA(RECT{left, top, left + 1, r.bottom - h / 4}, VXColor(0, 0, 0));
    }
}
