#pragma once
// The group order grids of the order panels: one row per order sent for the
// account group selected in the panel's message group (newest first) and,
// below each group order the user expanded, one row per exchange order it
// produced in a member account. OrderGridGroup lists every group order,
// RevocableOrderGridGroup those still holding a live exchange order (and of
// those only the live member orders). The grid keeps no copy of the orders:
// every count and row is looked up in the group's lists under their locks.
// The selection and the expanded set are keys (group-order ids), so they
// follow their orders across reloads; neither is stored. UI thread only.

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "Halvane/Data/HeaderData.h"
#include "Halvane/Frame/Report/DlgReportBase.h"
#include "Halvane/Frame/Report/DlgReportBaseWndMsgGroup.h"
#include "Halvane/Frame/Report/MenuHeaderT.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/Account/GroupOrders.h"
#include "Trade/VXTrade/FieldValue.h"
#include "TradeUI/DlgReport/SelOrderKey.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXGridViewTextT.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXHeaderFieldsLoaderT.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/List/VXListViewSel.h"

class AccGroup;
class AccountBase;
class OrderInfo;

// One row of a group order grid: a group order's own row (no member order),
// a member row below it, or nothing past the last row (no group order).
struct GroupOrderRowItem {
    GroupSmartOrderRef order;
    std::shared_ptr<AccountBase> memberAccount;  // a member row's account
    int32_t orderId = 0;                         // and its exchange order's local id
    std::shared_ptr<OrderInfo> memberOrder;      // empty when not found
    bool isMember = false;

    static GroupOrderRowItem from(const GroupOrders::RowItem& item);
};

using OrderGridGroupStack = DlgReportBase_WndMsgGroup<
    MenuHeaderT<MenuHeaderBaseT<DlgReportBase<VXGridViewTextT<VXListViewSel<VXListViewHover<
        VXHeaderFieldsLoaderT<VXHeaderCtrlDataT<VXGridViewHeader, HeaderData>, FK_ReportOrderGroup>>>>>>>,
    kMsgOrdersChanged, kMsgRecount>;

class OrderGridGroupBase : public OrderGridGroupStack {
public:
    static constexpr int32_t kBoxSize = 15, kBoxLeft = 8, kGroupIndent = 35, kMemberIndent = 66, kFitExtra = 62;

    OrderGridGroupBase();

    // The group of the message group's selection; none (with a record) for anything else.
    std::shared_ptr<AccGroup> selectedGroup();
    // The row at a display row; group index -1 past the end.
    virtual GroupOrderRowItem getGroupRowItem(const AccGroup& group, int32_t row,
                                              const std::set<int32_t>& expanded) = 0;
    GroupOrderRowItem rowItem(int32_t row);

    int32_t getRowCount() override;
    const wchar_t* getCellText(int32_t row, int32_t fieldId, VXCellValue& value) override;
    void drawCellText(VXDC& dc, const wchar_t* text, const VXGridCellContext& cell) override;
    void drawItem0(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override;
    void drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override;
    void onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code, POINT pt) override;
    void calcRowContentMaxWidths(VXListRowContext& row, std::vector<int32_t>& widths, const VXFont& font) override;
    // The expand box of a first-column cell.
    RECT expandBoxRect(const RECT& cell) const;
    // Expands or collapses a group order; an id not in the group's list changes nothing.
    void toggle(int32_t id);
    const std::set<int32_t>& expanded() const { return m_expanded; }
    // Every group order collapsed and nothing selected (a new group, a new day).
    void collapseAll() {
        m_expanded.clear();
        m_selection = {};
    }

    SelOrderKey getSelOrderKey(int32_t row);
    const SelOrderKey& selection() const { return m_selection; }
    int32_t getSelectedRow() override;
    bool onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t code) override;
    bool isRowSelected(VXListRowContext& ctx) override;

    // A double click cancels the row's order (3315).
    void onListViewRowLDBDown(VXListRowContext& ctx, POINT pt, MouseInfo* info) override;
    // The selected group order in every member account, or the selected member order.
    void doCancel(int32_t logType);
    // Every group order of the group.
    void cancelAll();

    // 1047 and 1058 collapse everything; 1051 counts the rows again.
    void onReportMsg(uint32_t id, const void* payload) override;

protected:
    // Whether this grid lists only the live orders.
    virtual bool revocableOnly() const = 0;

private:
    std::set<int32_t> m_expanded;
    SelOrderKey m_selection;
    ItemTextColor m_cell;  // the cell text being drawn
    int32_t m_drawRow = -1;  // the row whose cell is being drawn
};

class OrderGridGroup : public OrderGridGroupBase {
public:
    GroupOrderRowItem getGroupRowItem(const AccGroup& group, int32_t row, const std::set<int32_t>& expanded) override;

protected:
    bool revocableOnly() const override { return false; }
};

class RevocableOrderGridGroup : public OrderGridGroupBase {
public:
    GroupOrderRowItem getGroupRowItem(const AccGroup& group, int32_t row, const std::set<int32_t>& expanded) override;

protected:
    bool revocableOnly() const override { return true; }
};
