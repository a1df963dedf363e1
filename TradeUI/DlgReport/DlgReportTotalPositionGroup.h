#pragma once
// The group totals grid of the position panels: one row per total position of
// the selected account group (instrument, direction, hedge flag summed over
// the members), each expandable into the member accounts' positions right
// below it. The grid reads the group's published totals once per update and
// keeps that snapshot until the next, so a rebuild of the totals on another
// thread never changes the rows it is drawing. Expanded totals are kept by
// position key: a total that vanishes and returns comes back expanded; a new
// selection or a new trading day collapses all. No sorting. UI thread only.

#include <cstdint>
#include <optional>
#include <vector>

#include "Halvane/Data/HeaderData.h"
#include "Halvane/Frame/Report/DlgReportBase.h"
#include "Halvane/Frame/Report/DlgReportBaseWndMsgGroup.h"
#include "Halvane/Frame/Report/MenuHeaderT.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/Position/GroupPositionInfo.h"
#include "TradeUI/DlgReport/DlgReportPositionGrids.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXGridViewTextT.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXHeaderFieldsLoaderT.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/List/VXListViewSel.h"

class AccGroup;

// Without its columns' source: each panel's grid puts its own header key on top.
using PositionGroupGridStack =
    DlgReportBase_WndMsgGroup<MenuHeaderT<MenuHeaderBaseT<DlgReportBase<VXGridViewTextT<
                                  VXListViewSel<VXListViewHover<VXHeaderCtrlDataT<VXGridViewHeader, HeaderData>>>>>>>,
                              kMsgQuotesUpdated, kMsgRecount, kMsgTrendArrived, kMsgOrdersChanged, kMsgPositionsQueried,
                              kMsgAccLoggedIn, kMsgStopProfitLossChanged>;

class DlgReportPositionOptionGroupBase : public DlgReportPositionBaseT<PositionGroupGridStack> {
    using Base = DlgReportPositionBaseT<PositionGroupGridStack>;

public:
    using Row = GroupTotalPosInfos::PosInfos::Row;
    using ExpandedKeys = GroupTotalPosInfos::PosInfos::ExpandedKeys;
    static constexpr int32_t kTotalIndent = 35, kMemberIndent = 66, kPad = 4, kFitExtra = 62;  // 96-DPI units

    DlgReportPositionOptionGroupBase();

    // Takes the group's totals again and counts the rows.
    void updateRows() override;
    // Expands or collapses the total of the key.
    void toggle(const PosKey& key);
    void collapseAll() { m_expanded.clear(); }
    const ExpandedKeys& expanded() const { return m_expanded; }
    // The row at a display row; the zeroed row (no total) past the end.
    Row rowAt(int32_t row) const;
    bool hasTotals() const { return m_totals != nullptr; }

    int32_t getRowCount() override { return static_cast<int32_t>(m_rowCount); }
    const wchar_t* getCellText(int32_t row, int32_t fieldId, VXCellValue& value) override;
    bool isRowSelected(VXListRowContext& ctx) override;
    int32_t getSelectedRow() override;
    bool onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t code) override;
    void onListViewRowLDBDown(VXListRowContext& ctx, POINT pt, MouseInfo* info) override;
    void onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code, POINT pt) override;
    void drawItem0(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override;
    void drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override;
    void drawCellText(VXDC& dc, const wchar_t* text, const VXGridCellContext& cell) override;
    void calcRowContentMaxWidths(VXListRowContext& row, std::vector<int32_t>& widths, const VXFont& font) override;
    void onReportMsg(uint32_t id, const void* payload) override;
    // The expand box of a first-column cell.
    RECT expandBoxRect(const RECT& cell) const;

protected:
    // Which of the group's two total lists the grid shows.
    virtual const std::vector<GroupTotalPosInfoPtr>& listOf(const GroupTotalPosInfos& totals) const = 0;

private:
    std::shared_ptr<AccGroup> selectedGroup();
    // The position a row stands for: the member's on a member row, else the total.
    std::shared_ptr<PosInfoBase> rowPosition(const Row& r) const;
    bool handOver(int32_t row, bool twice);

    GroupTotalPosInfosPtr m_totals;
    std::optional<GroupTotalPosInfos::PosInfos> m_rows;
    uint32_t m_rowCount = 0;
    ExpandedKeys m_expanded;
    int32_t m_drawRow = -1;
    ItemTextColor m_cell;
};

// The futures panel's group grid: every total of the group.
class DlgReportTotalPositionGroup
    : public VXHeaderFieldsLoaderT<DlgReportPositionOptionGroupBase, FK_ReportPositionGroup> {
public:
    static constexpr int32_t kTypeID = 20023;
    int getTypeID() const override { return kTypeID; }

protected:
    const std::vector<GroupTotalPosInfoPtr>& listOf(const GroupTotalPosInfos& totals) const override {
        return totals.getAll();
    }
};
