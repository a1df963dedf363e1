/*
 * Hosts the header part on the view itself: the whole view rect is the header, and mouse and
 * cursor calls pass straight through.
 */
#include "VXCtrl/List/VXHeaderCtrl.h"

VXHeaderCtrl::VXHeaderCtrl(VXUIBase* parent) : VXUIBase(parent), VXHeaderCtrlHorzBase(this) {}

void VXHeaderCtrl::onSize() {
    layoutHeadScrollBar();
    moveFirstVisibleColTo(headScrollBar().isHidden() ? 0 : headScrollBar().pos());
}

void VXHeaderCtrl::onMouse(uint32_t code, POINT pt, MouseInfo* info) { onHeadMouse(code, getRect(), pt, info); }

HCURSOR VXHeaderCtrl::getCursor(POINT pt) { return getHeadCursor(getRect(), pt); }
