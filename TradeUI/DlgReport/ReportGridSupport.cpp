/*
 * Repositions a child view, repainting it unless it is hidden.
 */
#include "TradeUI/DlgReport/ReportGridSupport.h"

void placeChild(VXUIBase& child, const RECT& rect) {
    if (child.getRect() == rect) return;
    child.setRect(rect);
    if (!child.isHidden()) child.repaint();
}
