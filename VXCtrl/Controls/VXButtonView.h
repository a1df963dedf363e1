#pragma once
// Buttons. VXButtonView owns the press-and-release logic and the choice of colours by
// state; kinds only change what is drawn. A click goes to the one listener given at
// construction. A button never takes the focus by a click; a dialog may give it the
// focus (a tab ring), and Return then clicks it.

#include <cstddef>
#include <string>

#include "VXCtrl/Theme/StyleRecords.h"
#include "VXCtrl/VXUIBase.h"

class VXButtonView : public VXUIBase {
public:
    class INotify {
    public:
        virtual void onButtonClicked(VXButtonView* button) = 0;

    protected:
        ~INotify() = default;
    };

    // Adds the button to the parent; its style is the theme's button slot.
    VXButtonView(VXUIBase* parent, INotify* notify);

    virtual bool isPressed() const { return m_pressed; }
    virtual void onPressed();
    virtual void onClicked();
    virtual VXColor getBkColor(const ButtonStyle& style);
    virtual VXColor getTextColor(const ButtonStyle& style);
    virtual VXColor getFrameColor(const ButtonStyle& style);

    void onPaint(VXDC& dc, const RECT& clip) override;
    void onVisibleChanged(bool shown) override;
    void onSetFocus() override { repaint(); }
    void onKillFocus() override { repaint(); }
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;
    void onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) override;
    // No capture: moving off a pressed button is a leave, which cancels the press.
    bool wantsCapture() override { return false; }

    const ButtonStyle* buttonStyle() const { return m_btnStyle; }
    void setButtonStyle(const ButtonStyle* style);
    INotify* notify() const { return m_notify; }
    // Under the mouse or focused.
    bool isHot() const;
    virtual bool isUnderMouse() const;
    // The widget state of images and key caps: 1 disabled, 2 pressed, 3 under the mouse,
    // 0 normal.
    int widgetState() const;

protected:
    // Picks one of the four colours of a role by state.
    VXColor chooseColour(VXColor normal, VXColor hot, VXColor pressed, VXColor disabled) const;
    int dpi() const;
    float scaleX() const;

    const ButtonStyle* m_btnStyle = nullptr;  // in the theme
    INotify* m_notify = nullptr;               // not owned; may be absent
    bool m_pressed = false;
};

// A button that draws a background and a text.
class VXButtonTextView : public VXButtonView {
public:
    using VXButtonView::VXButtonView;

    virtual void drawBk(VXDC& dc, VXColor background, RECT& textRect);
    virtual void drawText(VXDC& dc, const wchar_t* text, const RECT& rect);
    virtual const wchar_t* getText(wchar_t* buffer, size_t capacity);
    virtual UINT getTextFormat() { return DT_CENTER | DT_VCENTER | DT_SINGLELINE; }

    void onPaint(VXDC& dc, const RECT& clip) override;
    // The text's extent in the style font; a non-zero argument replaces that dimension.
    SIZE getSize(int32_t width, int32_t height) override;

protected:
    // Background when its alpha is not 0, then a one-pixel frame when it is not 0.
    void drawPlainBk(VXDC& dc, VXColor background);
};

// A compile-time text for a type argument: VXButtonConstT<L"确定", ...>.
template <size_t N>
struct FixedStringT {
    wchar_t text[N] = {};
    constexpr FixedStringT(const wchar_t (&s)[N]) {
        for (size_t i = 0; i < N; ++i) text[i] = s[i];
    }
};

// A text that can be set.
template <class B>
class VXButtonText : public B {
public:
    using B::B;
    void setText(std::wstring text) {
        m_text = std::move(text);
        this->repaint();
    }
    const std::wstring& text() const { return m_text; }
    const wchar_t* getText(wchar_t*, size_t) override { return m_text.c_str(); }

private:
    std::wstring m_text;
};

// A text fixed at construction.
template <class B>
class VXButtonConstText : public B {
public:
    template <class... Args>
    VXButtonConstText(const wchar_t* text, Args&&... args)
        : B(std::forward<Args>(args)...), m_text(text ? text : L"") {}
    const wchar_t* getText(wchar_t*, size_t) override { return m_text; }

private:
    const wchar_t* m_text;
};

template <FixedStringT Text, class B>
class VXButtonConstT : public B {
public:
    using B::B;
    const wchar_t* getText(wchar_t*, size_t) override { return Text.text; }
};
