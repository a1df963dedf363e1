/*
 * Wires the two account grids to their panel: menu commands become tool bar actions, the summary
 * grid gets its stop editor, and a newly selected instrument is passed to the price combo.
 */
#include "Halvane/MsgCenter/MsgIds.h"
#include "TradeUI/DlgReport/DlgReportPosition.h"

#include "Include/VXLog.h"
#include "TradeUI/DlgReport/DlgStopProfitLoss.h"

DlgReportPosition::DlgReportPosition() : DlgReportPositionPanelT(kSummaryList, kDetailList) {
    // The menus' quick actions follow the tool bar, on the grid shown.
    auto menuAction = [this](int32_t item) {
        // Only these three commands arrive here; the grid's menu handles the stop editor and the
        // export itself.
        switch (item) {
        case PositionMenu::kClose: runAction(DlgPosTools::kClose100); break;
        case PositionMenu::kReverse: runAction(DlgPosTools::kReverse); break;
        case PositionMenu::kLock: runAction(DlgPosTools::kLock); break;
        default: VX_ASSERT_FAIL(); break;
        }
    };
    summaryGrid().quickAction = menuAction;
    detailGrid().quickAction = menuAction;
    summaryGrid().stopEditor = [](const LocalPosInfoPtr& pos, VXUIBase* parent) { openStopProfitLoss(pos, parent); };
}

void DlgReportPosition::onUserWndMsg(uint32_t id, const void* payload) {
    DlgReportPositionPanel::onUserWndMsg(id, payload);
    // The base class has handled the message by now, so the combo follows last.
    if (id == kMsgSelItemChanged) tools().priceCombo().onSelCode(getGroupSelItemKey().code);
}
