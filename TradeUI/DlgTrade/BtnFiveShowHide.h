#pragma once
// The order panel's small button that hides or shows the quote box: it shows
// "BtnCollapse.png" while the box is shown and "BtnExpand.png" while it is
// hidden, and a click toggles the box and marks the main window's layout as
// changed, so that the next save keeps it. UI thread only.

#include "VXCtrl/Controls/ButtonImage.h"

class DlgTradeBase;

class BtnFiveShowHide : public ButtonIcon {
public:
    static constexpr const wchar_t* kCollapse = L"BtnCollapse.png";
    static constexpr const wchar_t* kExpand = L"BtnExpand.png";

    explicit BtnFiveShowHide(DlgTradeBase* frame);

    // The image for the frame's current state.
    const wchar_t* imageName() const;
    void onClicked() override;
    void onPaint(VXDC& dc, const RECT& clip) override;

private:
    DlgTradeBase* m_frame;  // the frame, which owns this button
};
