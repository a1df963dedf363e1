#pragma once
// The position grids of one account: the rows are the positions of the
// account selected in the grid's message group, of the grid's list kind,
// counted and fetched through two accessors of the account (a count per list
// kind, an item by list kind and index), so the grid keeps no copy and every
// row reads the live position. A group or nothing selected gives no rows
// (groups have grids of their own). A click hands the row's position to the
// message group, so the order-entry panels of the group take it; a double
// click, except on the two stop-profit/loss columns that open editors of
// their own, also tells the group with message 1050. A row counts as selected
// while its position is the group's selected item.
//
// Grid is a sortable, single-selection report stack with a window message
// group (VXGridViewSort over VXListViewSel, DlgReportBase_WndMsgGroup) and no
// header-fields layer: this template adds it for Key. UI thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "Halvane/Frame/Report/ReportCells.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "VXCtrl/List/VXHeaderFieldsLoaderT.h"

template <class Grid, class Key, class Acc, auto Count, auto Item>
class DlgGroupReportBaseFun : public VXHeaderFieldsLoaderT<Grid, Key> {
    using Base = VXHeaderFieldsLoaderT<Grid, Key>;

public:
    // The position record a row stands for (a shared reference).
    using RowData = std::invoke_result_t<decltype(Item), const Acc&, int, size_t>;
    // Cells that open the stop-profit/loss editors on a double click instead.
    static constexpr int32_t kColStopProfit = 8031, kColStopLoss = 8032;

    template <class... Args>
    explicit DlgGroupReportBaseFun(int listKind, Args&&... args)
        : Base(std::forward<Args>(args)...), m_listKind(listKind) {}

    int listKind() const { return m_listKind; }

    // The group's selection as an account; none for a group or nothing.
    std::shared_ptr<Acc> account() { return this->getAccRef(); }

    int32_t getRowCount() override {
        const std::shared_ptr<Acc> acc = account();
        return acc ? static_cast<int32_t>(std::invoke(Count, *acc, m_listKind)) : 0;
    }

    // The position at display row row; empty without an account or beyond the list.
    using Base::getRowData;  // the list's own, by row context
    RowData getRowData(int32_t row) {
        const std::shared_ptr<Acc> acc = account();
        const int32_t idx = row >= 0 ? this->getRowItem(row) : -1;
        if (!acc || idx < 0) return RowData();
        return at(*acc, idx);
    }

    const wchar_t* getCellText(int32_t row, int32_t fieldId, VXCellValue& value) override {
        const RowData pos = getRowData(row);
        if (!pos) {
            VX_ASSERT_FAIL();
            return nullptr;
        }
        return reportcells::recordText(*pos, [&pos] { return pos->code.getCodeInfo(); }, fieldId, m_cell, value);
    }

    int cmpItem(int32_t fieldId, int32_t a, int32_t b) override {
        const std::shared_ptr<Acc> acc = account();
        if (!acc) {
            VX_ASSERT_FAIL();
            return Base::kCmpNoRows;
        }
        const RowData x = at(*acc, a);
        const RowData y = at(*acc, b);
        return reportcells::cmpRecords(x.get(), y.get(), fieldId,
                                       [](const auto& p) { return p.code.getCodeInfo(); });
    }

    bool isRowSelected(VXListRowContext& ctx) override { return isSelected(ctx.row); }
    int32_t getSelectedRow() override {
        for (int32_t r = 0, n = getRowCount(); r < n; ++r)
            if (isSelected(r)) return r;
        return -1;
    }
    bool onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t /*code*/) override {
        if (ctx.row < 0 || ctx.row >= getRowCount()) return false;
        const RowData pos = getRowData(ctx.row);
        if (!pos) {
            VX_ASSERT_FAIL();
            return false;
        }
        return this->clickGroupPosition(*pos);
    }
    void onGridViewItemDblClicked(int32_t row, int32_t col, const RECT& cell, POINT pt) override {
        Base::onGridViewItemDblClicked(row, col, cell, pt);
        const int32_t field = col >= 0 ? this->getColFieldID(col) : 0;
        if (row < 0 || field == kColStopProfit || field == kColStopLoss) return;
        const RowData pos = getRowData(row);
        if (!pos) {
            VX_ASSERT_FAIL();
            return;
        }
        this->dbclickGroupPosition(*pos);
    }

private:
    RowData at(const Acc& acc, int32_t idx) const {
        return idx >= 0 ? std::invoke(Item, acc, m_listKind, static_cast<size_t>(idx)) : RowData();
    }
    bool isSelected(int32_t row) {
        if (row < 0 || row >= getRowCount()) return false;
        const RowData pos = getRowData(row);
        if (!pos) {
            VX_ASSERT_FAIL();
            return false;
        }
        return this->getGroupSelItemKey().compare(*pos) != 0;
    }

    int m_listKind;
    ItemTextColor m_cell;  // the cell text being drawn
};
