/*
 * Puts a two-item right-button menu on the option summary grid and turns a choice into a dialog. A
 * right-button release over a row pops the menu up, a click on an enabled item looks the selected
 * position up in the account, and openDialog shows the exercise or self-close dialog for it. The
 * menu and the look-up both read the group's selected item, not the row under the mouse.
 */
#include "TradeUI/DlgReport/DlgReportPositionOption.h"

#include "Include/VXLog.h"
#include "TradeUI/DlgReport/DlgReportPositionBase.h"
#include "TradeUI/DlgTrade/DlgOptionExerciseSelfCloseBase.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/VXWnd.h"

bool DlgReportPositionOptionAcc::Menu::isItemDisabled(int32_t row) {
    if (row != kExercise) return false;
    const SelItemKey sel = m_owner.getGroupSelItemKey();
    if (sel.direction == DirectionType::Sell) return true;
    const CodeInfoPtr info = sel.getCodeInfo();
    // An instrument that cannot be found leaves the item enabled; only a known CFFEX one greys it
    // here.
    return info && info->exchangeType == ET_CFFEX;
}

DlgReportPositionOptionAcc::DlgReportPositionOptionAcc(int listKind) : Base(listKind) {
    openDialog = [](int32_t command, const LocalPosInfoPtr& pos, VXUIBase* parent) {
        if (command == Menu::kExercise) openOptionExercise(parent, pos);
        else openOptionSelfClose(parent, pos);
    };
}

void DlgReportPositionOptionAcc::onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) {
    Base::onRowBKMouse(ctx, code, pt, info);
    if (code == WndMsg::RButtonUp) openMenu(ctx.row >= 0 && ctx.row < getRowCount());
}

bool DlgReportPositionOptionAcc::openMenu(bool rowUnderMouse) {
    if (!rowUnderMouse) return false;
    m_menu.popupAtCursor(getWnd());
    return true;
}

void DlgReportPositionOptionAcc::onListViewRowClicked(VXListView* list, int32_t row, POINT) {
    if (list == &m_menu && !m_menu.isItemDisabled(row)) onMenuCommand(row);
}

void DlgReportPositionOptionAcc::onMenuCommand(int32_t item) {
    if (item != Menu::kExercise && item != Menu::kSelfClose) return;
    const std::shared_ptr<Account> acc = getAccRef();
    if (!acc) {
        showError(getWnd(), DlgReportPositionBase::kNoAccount);
        return;
    }
    // The look-up takes the account's position lock and leaves it before any box.
    const LocalPosInfoPtr pos = acc->getPosInfo(getGroupSelItemKey().getPosKey());
    if (!pos) {
        showError(getWnd(), kNoPosition);
        return;
    }
    // An empty std::function would throw when called, hence the test.
    if (openDialog) openDialog(item, pos, this);
}
