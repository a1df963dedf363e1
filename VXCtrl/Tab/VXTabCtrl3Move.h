#pragma once
// The full moving tab strip of the dock's tab docks: an item list drawn by text, tabs
// reordered by dragging, and three child buttons (left and right arrows that scroll the
// strip when the tabs do not fit, and a close button at the right end).

#include <string>
#include <string_view>

#include "Include/VXLog.h"
#include "VXCtrl/Controls/ButtonClose.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Tab/VXTabCtrl3ViewT.h"
#include "VXCtrl/Tab/VXTabCtrlItems.h"
#include "VXCtrl/Tab/VXTabCtrlView.h"

// Draws the items of the strip's item list as centred single-line text.
template <class B>
class VXTabCtrlT : public B {
public:
    using B::B;
    void drawItem(VXDC& dc, int index, const RECT& rect) override;

protected:
    virtual const VXTabCtrlItems& items() const = 0;
};

template <class B>
void VXTabCtrlT<B>::drawItem(VXDC& dc, int index, const RECT& rect) {
    const VXTabCtrlItems& list = items();
    if (index < 0 || index >= list.getItemCount()) {
        VX_ASSERT_FAIL();
        return;
    }
    std::wstring text = list.getItemText(index);
    if (text.empty()) return;
    const RECT oldClip = dc.getClipRect();
    dc.setClip(intersectRect(oldClip, rect));
    RECT r = rect;
    dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &r,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc.setClip(oldClip);
}

// Scroll arrows: a frame and a chevron in the grey-frame button style.
class ButtonArrow : public VXButtonView {
public:
    ButtonArrow(VXUIBase* parent, INotify* notify, bool right);
    void onPaint(VXDC& dc, const RECT& clip) override;

private:
    bool m_right;
};
class ButtonArrowLeft : public ButtonArrow {
public:
    ButtonArrowLeft(VXUIBase* parent, INotify* notify) : ButtonArrow(parent, notify, false) {}
};
class ButtonArrowRight : public ButtonArrow {
public:
    ButtonArrowRight(VXUIBase* parent, INotify* notify) : ButtonArrow(parent, notify, true) {}
};

class VXTabCtrl3Move
    : public VXTabCtrl3ViewT<VXTabCtrlT<VXTabCtrlViewMove>, ButtonArrowLeft, ButtonArrowRight, TabButtonClose>,
      public VXTabCtrlItems {
public:
    using Base = VXTabCtrl3ViewT<VXTabCtrlT<VXTabCtrlViewMove>, ButtonArrowLeft, ButtonArrowRight, TabButtonClose>;
    VXTabCtrl3Move(VXUIBase* parent, VXTabCtrlView::INotify* notify);

    int getItemCount() override { return VXTabCtrlItems::getItemCount(); }
    int32_t getItemWidth(int index) override { return VXTabCtrlItems::getItemWidth(index); }
    void moveItem(int from, int to) override { VXTabCtrlItems::moveItem(from, to, m_cur); }
    // Against the stored sum of the item widths.
    bool needArrows() override;
    void setCurItem(int index) override;

    // Item list changes that keep the strip consistent: repaint, scroll and arrows.
    void addTab(std::wstring_view text, int32_t width);
    void delTab(int index);
    void clearTabs();
    // Makes a tab current without telling the owner (the owner chose it).
    void selectTab(int index);

    void onPaint(VXDC& dc, const RECT& clip) override;

protected:
    const VXTabCtrlItems& items() const override { return *this; }
};
