#include "TradeUI/DlgReport/ReportGridSupport.h"

#include "Halvane/Controls/Themes.h"
#include "VXCtrl/Theme/VXUITheme.h"

void applyReportTheme(VXGridViewHeader& grid) {
    if (auto* theme = dynamic_cast<MainThemes*>(getCurrentTheme())) {
        grid.setListStyle(&theme->appGrid1.list);
        grid.setHeaderStyle(&theme->appGrid1.header);
    }
}

void placeChild(VXUIBase& child, const RECT& rect) {
    if (child.getRect() == rect) return;
    child.setRect(rect);
    if (!child.isHidden()) child.repaint();
}
