#pragma once
// Radio buttons: checked while they are their group's selection.

#include "VXCtrl/Controls/VXButtonView.h"

class VXRadioGroup;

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
