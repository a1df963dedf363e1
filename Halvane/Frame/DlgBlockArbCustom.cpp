#include "Halvane/Frame/DlgBlockArbCustom.h"

#include "Include/VXLog.h"

void showBlockArbCustom(VXUIBase* caller) {
    WndBlockArbCustom dlg(caller ? caller->getWnd() : nullptr, DlgBlockArbCustom::kTitle, DlgBlockArbCustom::kWndStyle);
    if (!dlg.wnd.show(0)) {
        VX_ASSERT_FAIL();
        return;
    }
    dlg.wnd.doModal();
    dlg.wnd.destroyWnd();
}
