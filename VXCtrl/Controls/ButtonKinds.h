#pragma once
// The kinds of buttons: what each draws over the state logic of VXButtonView.

#include <memory>

#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Render/VXBitmap.h"
#include "VXCtrl/Render/VXDC.h"

class VXRadioGroup;

// Rounded background (9 by 9 corners) and a rounded one-pixel frame.
class ButtonBorderRadiusView : public VXButtonTextView {
public:
    using VXButtonTextView::VXButtonTextView;
    void drawBk(VXDC& dc, VXColor background, RECT& textRect) override;
};
using ButtonRadiusDefaultView = ButtonBorderRadiusView;

// Text with an underline in the text colour.
class VXButtonLink : public VXButtonTextView {
public:
    using VXButtonTextView::VXButtonTextView;
    void drawText(VXDC& dc, const wchar_t* text, const RECT& rect) override;
};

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

// A radio button: checked while it is its group's selection; looks pressed then.
class VXButtonRadioView : public VXButtonTextView {
public:
    VXButtonRadioView(VXUIBase* parent, INotify* notify, VXRadioGroup* group);
    bool isChecked() const;
    void onClicked() override;
    VXColor getTextColor(const ButtonStyle& style) override;
    VXColor getFrameColor(const ButtonStyle& style) override;
    VXRadioGroup* group() const { return m_group; }

private:
    VXRadioGroup* m_group;  // not owned; the same dialog holds both
};

// A radio button drawn as a circle left of the text.
class VXButtonRadioCircleView : public VXButtonRadioView {
public:
    using VXButtonRadioView::VXButtonRadioView;
    void drawBk(VXDC& dc, VXColor background, RECT& textRect) override;
    UINT getTextFormat() override { return DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX; }
    SIZE getSize(int32_t width, int32_t height) override;
};

// An image at natural size, centred.
class ButtonImage : public VXButtonView {
public:
    using VXButtonView::VXButtonView;
    void setImage(std::shared_ptr<VXBitmap> image) { m_image = std::move(image); }
    void onPaint(VXDC& dc, const RECT& clip) override;

protected:
    std::shared_ptr<VXBitmap> m_image;
};

// An image scaled by the window's scale, centred.
class ButtonIcon : public ButtonImage {
public:
    using ButtonImage::ButtonImage;
    void onPaint(VXDC& dc, const RECT& clip) override;
};

// One state strip of a multi-state image over the whole view.
class ButtonImageMultiState : public VXButtonView {
public:
    using VXButtonView::VXButtonView;
    void setImage(std::shared_ptr<VXBitmapMultiState> image) { m_image = std::move(image); }
    void onPaint(VXDC& dc, const RECT& clip) override;

protected:
    std::shared_ptr<VXBitmapMultiState> m_image;
};
using ButtonImageIrregular = ButtonImageMultiState;

// Two multi-state images: the first while checked.
class VXCheckBoxIconViewMultiState : public VXButtonViewCheck<VXButtonView> {
public:
    using VXButtonViewCheck::VXButtonViewCheck;
    void setImages(std::shared_ptr<VXBitmapMultiState> checked,
                   std::shared_ptr<VXBitmapMultiState> unchecked);
    void onPaint(VXDC& dc, const RECT& clip) override;

private:
    std::shared_ptr<VXBitmapMultiState> m_checkedImage, m_uncheckedImage;
};

// A cross in a square of 0.382 of the shorter side.
class ButtonClose : public VXButtonView {
public:
    using VXButtonView::VXButtonView;
    void onPaint(VXDC& dc, const RECT& clip) override;
};
using TabButtonClose = ButtonClose;

// A key cap of the on-screen keyboard: state 1 disabled, 2 pressed, 3 under the mouse.
void drawKeyCap(VXDC& dc, const RECT& rect, const ButtonStyle& style, const VXPen& pen, int state,
                const wchar_t* text, int dpi);
