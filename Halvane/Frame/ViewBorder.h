#pragma once
// A view with a one-pixel border in its style's border colour, drawn over
// its content's edge; a view without style draws none.

#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/StyleRecords.h"
#include "VXCtrl/VXUIBase.h"

template <class V>
class ViewBorder : public V {
public:
    using V::V;
    void draw(VXDC& dc, const RECT& clip) override {
        V::draw(dc, clip);
        if (const ViewStyle* s = this->getStyle(); s && !s->border.isNone()) dc.frameRect(this->getRect(), s->border);
    }
};
