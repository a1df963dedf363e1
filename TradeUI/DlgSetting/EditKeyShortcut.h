#pragma once
// The key editor of the shortcut grid: a cell-sized view that records the next
// key pressed (with Ctrl, Shift and Alt) instead of typing text. Escape is a
// key like any other here, so it is recorded and does not close the editor;
// Backspace clears the key; Enter commits. While it is open the window's input
// method is detached, so a composing method never swallows the keys; closing
// attaches it again.

#include <cstdint>

#include "Halvane/Configure/TradeShortKey.h"
#include "VXCtrl/Controls/VXEditPop.h"
#include "VXCtrl/VXUIBase.h"

class GridKeyboard;

class EditKeyShortcut : public VXPopFocusBaseT<VXUIBase> {
public:
    static constexpr int kCaretTimer = 1;
    static constexpr unsigned kCaretBlinkMs = 500;
    static constexpr size_t kMaxTextChars = 31;

    explicit EditKeyShortcut(GridKeyboard& owner);
    ~EditKeyShortcut() override;

    // Over a cell of the owner's window: takes the row's key, detaches the
    // input method, takes the focus.
    void open(const RECT& cell, const _tagKeyShortcut& key);
    const _tagKeyShortcut& key() const { return m_key; }
    bool caretShown() const { return m_caret; }

    // The owner takes the key or refuses it (a conflict): refused keeps the
    // editor open.
    bool commit() override;
    void close() override;

    bool acceptsFocus() const override { return true; }
    void onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) override;
    void onSetFocus() override;
    void onKillFocus() override;
    bool shouldKillFocus(VXUIBase* target, uint32_t code) override;
    void onTimer(int id) override;
    void onPaint(VXDC& dc, const RECT& clip) override;

private:
    void attachIme();

    GridKeyboard& m_owner;
    _tagKeyShortcut m_key;
    bool m_caret = false;
    bool m_imeDetached = false;  // detached by this editor, to attach again
    bool m_committing = false;
};
