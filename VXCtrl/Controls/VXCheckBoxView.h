#pragma once
// Check state over a button kind, and the check box drawn with a box left of its text.

#include "VXCtrl/Controls/VXButtonView.h"

// A check state over a button kind; a click flips it before the listener hears.
template <class B>
class VXButtonViewCheck : public B {
public:
    using B::B;
    bool isChecked() const { return m_checked; }
    void setChecked(bool checked) {
        m_checked = checked;
        this->repaint();
    }
    void onClicked() override {
        m_checked = !m_checked;
        if (this->isVisible()) this->repaint();
        VXButtonView::onClicked();
    }

protected:
    bool m_checked = false;
};

// A box (0.618 of the height) left of the text.
class VXCheckBoxView : public VXButtonViewCheck<VXButtonTextView> {
public:
    using VXButtonViewCheck::VXButtonViewCheck;
    void drawBk(VXDC& dc, VXColor background, RECT& textRect) override;
    UINT getTextFormat() override { return DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX; }
    SIZE getSize(int32_t width, int32_t height) override;
};
