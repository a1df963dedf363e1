#pragma once
// A one-pixel horizontal rule between groups of a settings page, drawn along the top
// edge of its rectangle in the theme's dialog border colour.

#include "VXCtrl/VXUIBase.h"

class VXSplitLine : public VXUIBase {
public:
    explicit VXSplitLine(VXUIBase* parent = nullptr);
    void onPaint(VXDC& dc, const RECT& clip) override;
};
