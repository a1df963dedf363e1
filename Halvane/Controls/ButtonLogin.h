#pragma once
// The login form's main button: an orange capsule with "登 录" that never takes
// the focus, so a click leaves the focus in the field the user was typing in.
// ButtonLoginConstText draws a text its owner sets instead.

#include "VXCtrl/Controls/VXButtonView.h"

class ButtonLogin : public VXButtonTextView {
public:
    using VXButtonTextView::VXButtonTextView;
    bool acceptsFocus() const override { return false; }
    bool setFocus() override { return false; }
    // A capsule filled left to right with the state's two colours; flat in the
    // style's disabled background while disabled. Focus does not count as hover.
    void drawBk(VXDC& dc, VXColor background, RECT& textRect) override;
    const wchar_t* getText(wchar_t*, size_t) override { return L"登 录"; }
};

class ButtonLoginConstText : public ButtonLogin {
public:
    using ButtonLogin::ButtonLogin;
    // The text must outlive the button (a constant, or the owner's member).
    void setText(const wchar_t* text) {
        m_text = text;
        repaint();
    }
    const wchar_t* getText(wchar_t*, size_t) override { return m_text ? m_text : L""; }

private:
    const wchar_t* m_text = nullptr;
};
