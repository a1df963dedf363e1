#pragma once
// The exercise-order grid of panel 2020: the exercise and self-close requests
// of the account the message group has selected, in the account's order
// (newest exchange id first), unsorted. The selection is the key of a record,
// so it follows its record as rows come and go and stays when the record
// leaves; "撤单" then still cancels the remembered request. Up and Down move
// nothing; a double click cancels at once. UI thread only.

#include <cstdint>

#include "Halvane/Data/HeaderData.h"
#include "Halvane/Frame/Report/DlgReportBase.h"
#include "Halvane/Frame/Report/DlgReportBaseWndMsgGroup.h"
#include "Halvane/Frame/Report/MenuHeaderT.h"
#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/FieldValue.h"
#include "Trade/VXTrade/Position/ExecOrderInfo.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXGridViewTextT.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXHeaderFieldsLoaderT.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/List/VXListViewSel.h"

using ExecOrderGridStack = DlgReportBase_WndMsgGroup<
    MenuHeaderT<MenuHeaderBaseT<DlgReportBase<VXGridViewTextT<VXListViewSel<VXListViewHover<
        VXHeaderFieldsLoaderT<VXHeaderCtrlDataT<VXGridViewHeader, HeaderData>, FK_ReportExecOrder>>>>>>>,
    kMsgExecOrdersChanged, kMsgRecount>;

class GridExecOrder : public ExecOrderGridStack {
public:
    static constexpr int32_t kTypeID = 20201;
    static constexpr const wchar_t* kNoAccount = L"请选择账号";
    static constexpr const wchar_t* kNoSelection = L"请选择要撤单的委托合约！";

    GridExecOrder();
    int getTypeID() const override { return kTypeID; }

    // Cancels the selected request; no question asked.
    void cancel(int32_t logType);
    // Cancels every cancellable request of the account after the cancel-all
    // question; the first refusal is shown.
    void cancelAll(int32_t logType);
    // The order panel's buttons.
    void onButtonCancel() { cancel(kLogUserExecCancelButton); }
    void onButtonCancelAll() { cancelAll(kLogUserExecCancelAllButton); }

    // The record of a data row; none without an account or beyond the list.
    ExecOrderInfoPtr getRecord(int32_t row);
    // The remembered selection; empty when nothing was selected.
    const ExecOrderInfoPtr& selected() const { return m_selected; }

    int32_t getRowCount() override;
    const wchar_t* getCellText(int32_t row, int32_t fieldId, VXCellValue& value) override;
    bool isRowSelected(VXListRowContext& ctx) override;
    int32_t getSelectedRow() override;
    bool onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t code) override;
    void onListViewRowLDBDown(VXListRowContext& ctx, POINT pt, MouseInfo* info) override;
    void onReportMsg(uint32_t id, const void* payload) override;

private:
    bool isSelectedKey(const ExecOrderInfo& record) const;

    // The selected request as it was when clicked: its key and kind are what
    // a cancel sends, whatever the list holds now.
    ExecOrderInfoPtr m_selected;
    ItemTextColor m_cell;  // the cell being drawn
};
