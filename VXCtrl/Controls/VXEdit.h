#pragma once
// The single-line text input: an owner-drawn view that keeps its text, caret and
// selection itself, handles the editing keys, talks to the clipboard and blinks its
// caret while it holds the focus. Editing changes getEditText; drawing, hit testing and
// the clipboard use getShowText (the same string here; asterisks in a password edit).
// Both always have the same length.

#include <cstdint>
#include <memory>
#include <string>

#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/StyleRecords.h"
#include "VXCtrl/VXUIBase.h"
#include "VXCtrl/VXWnd.h"


class VXEdit : public VXUIBase {
public:
    class INotify {
    public:
        virtual void onEditChanged(VXEdit*) {}
        virtual void onEditKeyboard(VXEdit*, uint32_t /*code*/, uint32_t /*key*/) {}
        virtual bool onEditKillFocus(VXEdit*) { return true; }

    protected:
        ~INotify() = default;
    };

    static constexpr int kCaretTimer = 1;
    static constexpr UINT kCaretBlinkMs = 500;

    // Appended to the parent when one is given; the listener is not owned.
    VXEdit(VXUIBase* parent, INotify* notify);
    ~VXEdit() override;

    void setText(const std::wstring& text);
    void setText(const wchar_t* text) { setText(std::wstring(text ? text : L"")); }
    const std::wstring& getText() { return getEditText(); }
    void clear();
    void setEmpty();
    void selAll();
    void selRight();
    void setPlaceholder(std::wstring text) { m_placeholder = std::move(text), repaint(); }

    int32_t caret() const { return m_caret; }
    int32_t anchor() const { return m_anchor; }
    bool hasSelection() const { return m_anchor != -1 && m_anchor != m_caret; }
    bool caretOn() const { return m_caretOn; }
    const EditStyle* editStyle() const { return m_editStyle; }
    void setEditStyle(const EditStyle* style);

    virtual std::wstring& getEditText() { return m_text; }
    virtual std::wstring& getShowText() { return m_text; }
    virtual void onChar(wchar_t ch);
    virtual void onValidChar(wchar_t ch);
    virtual bool insertChar(wchar_t ch);
    virtual void onKeyBack();
    virtual void onKeyDelete();
    virtual void onKeyCut();
    virtual void onKeyPaste();
    virtual void onKeyCopy();
    virtual void onKeySelAll();
    virtual void onKeyLeft(ModifierStates& mods);
    virtual void onKeyRight(ModifierStates& mods);
    virtual void onKeyHome(ModifierStates& mods);
    virtual void onKeyEnd(ModifierStates& mods);
    virtual bool isSkipChar(wchar_t ch);
    virtual void onTextChanged();
    virtual void onBeforeEdit() {}
    virtual void drawText(VXDC& dc, const wchar_t* text, int count, RECT& rect);
    virtual void drawSelText(VXDC& dc, const wchar_t* text, int count, RECT& rect);
    virtual void scrollToCaret();
    // Hands the caret rect to the window's input method, which shows its composition
    // there; only while this edit holds the focus and the window's method is enabled.
    void updateImePos();
    virtual int32_t getScrollX() { return m_scrollX; }
    // The rect the text lives in; the frame wrapper insets it.
    virtual RECT getContentRect() { return getRect(); }

    void onPaint(VXDC& dc, const RECT& clip) override;
    void onSize() override;
    void onVisibleChanged(bool shown) override;
    void onSetFocus() override;
    void onKillFocus() override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;
    void onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) override;
    HCURSOR getCursor(POINT) override;
    bool acceptsFocus() const override { return true; }
    void onTimer(int id) override;

    // The character index under a window x.
    int32_t charIndexAt(int32_t x);
    // Pastes text as if it came from the clipboard (the clipboard's reply lands here).
    void pasteText(std::wstring text);

protected:
    // The character the shown text holds for an edited one.
    virtual wchar_t showChar(wchar_t ch) const { return ch; }
    void _delSelText(std::wstring& editText);
    void setCaret(int32_t caret) { m_caret = caret < 0 ? 0 : caret; }
    void setAnchor(int32_t anchor) { m_anchor = anchor; }
    void setScrollX(int32_t x) { m_scrollX = x; }
    // Caret moved: scroll to it and repaint.
    void caretMoved();
    int32_t textWidth(const wchar_t* text, int32_t count);
    INotify* notify() const { return m_notify; }

private:
    // The text line inside the content rect: where the text and the caret are drawn.
    RECT textLine(RECT content);
    void moveCaret(int32_t to, bool shift);
    void startBlink();
    void stopBlink();

    std::shared_ptr<HCURSOR> m_cursor;
    std::wstring m_placeholder;
    int32_t m_dragStart = -1;
    bool m_caretOn = false;
    int32_t m_scrollX = 0;
    std::wstring m_text;
    int32_t m_caret = 0;
    int32_t m_anchor = -1;
    bool m_pasting = false;
    INotify* m_notify;
    const EditStyle* m_editStyle = nullptr;  // in the theme
    // Clipboard replies arrive later: they paste only while this edit lives.
    std::shared_ptr<VXEdit*> m_life;
};

// Shows one asterisk per character; copy and cut therefore take asterisks too.
class VXEditPassword : public VXEdit {
public:
    using VXEdit::VXEdit;
    ~VXEditPassword() override;
    std::wstring& getEditText() override { return m_plain; }
    void onTextChanged() override;

protected:
    wchar_t showChar(wchar_t) const override { return L'*'; }

private:
    std::wstring m_plain;
};

// A view with a one-pixel border, its content inset inside it.
template <class V>
class VXUIBaseFrame : public V {
public:
    using V::V;
    void draw(VXDC& dc, const RECT& clip) override;
    RECT getContentRect() override {
        const int32_t side = static_cast<int32_t>(4 * (this->getWnd() ? this->getWnd()->getScaleX() : 1.0f)) + 1;
        const RECT r = this->getRect();
        return RECT{r.left + side, r.top + 1, r.right - side, r.bottom - 1};
    }
    SIZE getSize(int32_t width, int32_t height) override {
        SIZE s = V::getSize(width, height);
        return SIZE{s.cx + 2, s.cy + 2};
    }
};

template <class V>
void VXUIBaseFrame<V>::draw(VXDC& dc, const RECT& clip) {
    const RECT r = this->getRect();
    const RECT old = dc.getClipRect();
    const RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    dc.setClip(intersectRect(old, inner));
    V::draw(dc, intersectRect(clip, inner));
    dc.setClip(old);
    if (const ViewStyle* s = this->getStyle()) dc.frameRect(r, this->isDisabled() ? s->disabledBorder : s->border);
}
