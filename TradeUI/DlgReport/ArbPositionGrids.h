#pragma once
// The two grids of the spread position panel: one row per spread position
// (the sum of its details) and one row per spread detail position, newest
// first. The rows are the process-wide spread registry's, never the selected
// account's, so every panel shows the same rows whatever its group selects.
// Nothing is copied: each count and row read takes the registry's lock
// shared for the list access only. A row clicked or double-clicked is handed
// to the message group (1049, 1050) for the linked order panels. UI thread
// only.

#include <cstdint>

#include "Halvane/Controls/Themes.h"
#include "Halvane/Data/HeaderData.h"
#include "Halvane/Frame/Report/DlgReportBase.h"
#include "Halvane/Frame/Report/DlgReportBaseWndMsgGroup.h"
#include "Halvane/Frame/Report/MenuHeaderT.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/FieldValue.h"
#include "Trade/VXTrade/Position/ArbPosInfo.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXGridViewTextT.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXHeaderFieldsLoaderT.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/List/VXListViewSel.h"
#include "TradeUI/DlgReport/ReportGridSupport.h"

// The report stack of the spread grids: single selection kept by the grid
// itself, the header menu, and the hub's quote (4104), spread order (1040)
// and spread position (1041) events while shown.
template <class Key>
using ArbReportGridStack = DlgReportBase_WndMsgGroup<
    MenuHeaderT<MenuHeaderBaseT<DlgReportBase<VXGridViewTextT<
        VXListViewSel<VXListViewHover<VXHeaderFieldsLoaderT<VXHeaderCtrlDataT<VXGridViewHeader, HeaderData>, Key>>>>>>>,
    kMsgQuotesUpdated, kMsgSpreadOrdersChanged, kMsgSpreadPositionsChanged>;

template <class Key>
class ArbReportGrid : public ArbReportGridStack<Key> {
public:

    ArbReportGrid() : ArbReportGridStack<Key>(nullptr, nullptr) { applyGridTheme(*this); }
    // The selected row as the grid's own question answers it; -1 none.
    int32_t getSelectedRow() override {
        VXListRowContext ctx;
        for (int32_t r = 0, n = this->getRowCount(); r < n; ++r) {
            ctx.row = ctx.dataRow = r;
            if (this->isRowSelected(ctx)) return r;
        }
        return -1;
    }

protected:
    ItemTextColor m_cell;  // the cell being drawn, with its row kept alive
};

class DlgReportPositionArbitrageSummary : public ArbReportGrid<FK_ReportPositionArbitrage> {
public:
    int32_t getRowCount() override;
    const wchar_t* getCellText(int32_t row, int32_t fieldId, VXCellValue& value) override;
    // The group's selected item describes the row's position, whatever its kind.
    bool isRowSelected(VXListRowContext& ctx) override;
    bool onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t code) override;
    void onRowClicked(VXListRowContext& ctx, POINT pt, MouseInfo* info) override;
    void onListViewRowLDBDown(VXListRowContext& ctx, POINT pt, MouseInfo* info) override;
    void onReportMsg(uint32_t id, const void* payload) override;

    // The position at a row; empty past the end.
    static ArbPosInfoRef positionAt(int32_t row);
};

class DlgReportPositionArbitrageDetail : public ArbReportGrid<FK_ReportPositionArbitrageDetail> {
public:
    int32_t getRowCount() override;
    const wchar_t* getCellText(int32_t row, int32_t fieldId, VXCellValue& value) override;
    bool isRowSelected(VXListRowContext& ctx) override;
    bool onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t code) override;
    void onRowClicked(VXListRowContext& ctx, POINT pt, MouseInfo* info) override;
    void onListViewRowLDBDown(VXListRowContext& ctx, POINT pt, MouseInfo* info) override;
    void onReportMsg(uint32_t id, const void* payload) override;

    // The id of the selected detail, 0 none; it outlives hiding and showing.
    int32_t keptId() const { return m_keptId; }
    // The detail's id at a row; 0 past the end.
    static int32_t detailIdAt(int32_t row);

private:
    int32_t m_keptId = 0;
    int32_t m_seenGroupId = 0;  // the group's selected detail id at the last 1045/1048
};
