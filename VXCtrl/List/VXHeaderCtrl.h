#pragma once
// A column header that is a view of its own (a strip of captions with no rows
// under it, such as the funds header): the header part hosted by the view
// itself. VXHeaderCtrl gives it the behaviour of a header (geometry after a
// size change, dragging and resizing columns, the divider cursor);
// VXHeaderCtrlDataBaseT paints the captions in the header style's text colour
// and leaves what one caption shows to the data layer above (drawHead).

#include "VXCtrl/List/VXHeaderCtrlHorzBase.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/StyleRecords.h"
#include "VXCtrl/VXUIBase.h"

class VXHeaderCtrl : public VXUIBase, public VXHeaderCtrlHorzBase {
public:
    explicit VXHeaderCtrl(VXUIBase* parent = nullptr);

    // The columns move with the horizontal bar after a size change.
    void onSize() override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;
    HCURSOR getCursor(POINT pt) override;
};

template <class B>
class VXHeaderCtrlDataBaseT : public B {
public:
    using B::B;

    void onPaint(VXDC& dc, const RECT&) override {
        const HeaderStyle* style = this->headerStyle();
        if (!style) return;
        const VXColor old = dc.setTextColor(style->c2);
        this->drawItems(dc, this->getRect(), false, true);
        dc.setTextColor(old);
    }
};
