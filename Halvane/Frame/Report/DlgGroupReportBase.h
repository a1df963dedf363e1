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
#include <cstring>
#include <string>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "Halvane/Frame/Report/QuoteCompare.h"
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
    // Cells drawn as small trend charts, the margin's share of the balance,
    // and the account's own columns.
    static constexpr int32_t kColTrend = 8070, kColTrendShort = 8072, kColMarginShare = 8102;
    static constexpr int32_t kColAccountId = 8069, kColAccountName = 8103;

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

    // A row's cell: the stop lines (empty without a watcher), nothing for the
    // drawn trend cells, the position (with the account's money, for the
    // shares of the balance), its instrument's quote, the instrument, then
    // the account itself. A combination answers few columns and stays empty
    // quietly.
    const wchar_t* getCellText(int32_t row, int32_t fieldId, VXCellValue& value) override {
        const RowData pos = getRowData(row);
        if (!pos) {
            // The trading thread may drop a position (a close filled) after
            // the grid's last sort: a sorted row then stands for an index the
            // list no longer holds until the grid hears of the change and
            // sorts again. Any other row without a position is a fault.
            const int32_t idx = row >= 0 && this->isSorted() ? this->getRowItem(row) : -1;
            if (idx < 0 || idx < getRowCount()) VX_ASSERT_FAIL();
            return nullptr;
        }
        if (fieldId == kColTrend || fieldId == kColTrendShort) return nullptr;
        const std::shared_ptr<Acc> acc = account();
        m_cell.reset();
        m_cell.color = value.text.toUInt();
        auto answered = [this](const wchar_t* t) { return (t && *t) || !m_cell.value.isEmpty(); };
        const wchar_t* text = nullptr;
        if (acc) {
            // Only the margin share needs the option value, which sums every position.
            const double optionValue = fieldId == kColMarginShare ? acc->calcMoneySums().optionMarketValue : 0;
            text = pos->getValueWithMoney(acc->getMoneyInfo(), optionValue, fieldId, m_cell);
        }
        if (fieldId == kColStopProfit || fieldId == kColStopLoss) {
            if (!text) text = L"";
        } else if (!answered(text)) {
            text = reportcells::quoteText(pos->code, fieldId, m_cell);
            const CodeInfoPtr info = answered(text) ? nullptr : pos->code.getCodeInfo();
            if (info) text = m_cell.set(info->getValue(fieldId));
            if (!answered(text) && acc) text = m_cell.set(acc->getMoneyValue(fieldId, false));
            if (!answered(text)) {
                if (!isCombination(*pos)) VX_ASSERT_FAIL();
                return nullptr;
            }
        }
        value.text = VXColor::fromUInt(m_cell.color);
        value.firstFont = m_cell.valueClass != FieldValue::NumberLike;
        return text;
    }

    // The column a sort compares by: the code by its exchange code, the trend
    // cells by their change, the margin share by the margin.
    static int32_t sortField(int32_t fieldId) {
        switch (fieldId) {
        case 63: return 8120;
        case kColTrend:
        case kColTrendShort: return 8201;
        case kColMarginShare: return 152;
        default: return fieldId;
        }
    }

    int cmpItem(int32_t fieldId, int32_t a, int32_t b) override {
        const std::shared_ptr<Acc> acc = account();
        if (!acc) return Base::kCmpNoRows;
        const int32_t field = sortField(fieldId);
        const RowData x = at(*acc, a);
        const RowData y = at(*acc, b);
        int code = reportcells::cmpRecords(x.get(), y.get(), field,
                                           [](const auto& p) { return p.code.getCodeInfo(); });
        if (code != reportcells::kUndecided) return code;
        // The trend cells sort by the change, which only the quotes know.
        const QuoteDataPtr qx = x ? TradeQuotes::find(x->code) : nullptr;
        const QuoteDataPtr qy = y ? TradeQuotes::find(y->code) : nullptr;
        code = compareQuoteColumn(field, qx.get(), qy.get());
        if (code != reportcells::kUndecided) return code;
        if (field == kColStopProfit || field == kColStopLoss) {
            auto stop = [this, field, &acc](const RowData& r) {
                const wchar_t* t = r ? r->getValueWithMoney(acc->getMoneyInfo(), 0, field, m_cell) : nullptr;
                return std::wstring(t ? t : L"");
            };
            const std::wstring u = stop(x), v = stop(y);
            if (!u.empty() && !v.empty()) return u < v ? -1 : u > v ? 1 : 0;
            if (!u.empty()) return reportcells::kOnlyFirst;
            if (!v.empty()) return reportcells::kOnlySecond;
            return reportcells::kUndecided;
        }
        // The account's own columns are the same on every row.
        if (field == kColAccountId || field == kColAccountName) return 0;
        VX_ASSERT_FAIL();
        return reportcells::kUndecided;
    }

    bool isRowSelected(VXListRowContext& ctx) override { return isSelected(ctx.row); }
    // The row the arrow keys move from: the one last clicked or moved to
    // while it still stands for the group's position, else the first that
    // does. Several detail rows of one position are each a step of their own.
    int32_t getSelectedRow() override {
        if (m_current >= 0 && m_current < getRowCount() && isSelected(m_current)) return m_current;
        for (int32_t r = 0, n = getRowCount(); r < n; ++r)
            if (isSelected(r)) return r;
        return -1;
    }
    // True when the group took another position or the row moved within one.
    bool onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t /*code*/) override {
        if (ctx.row < 0 || ctx.row >= getRowCount()) return false;
        const RowData pos = getRowData(ctx.row);
        if (!pos) {
            VX_ASSERT_FAIL();
            return false;
        }
        const bool moved = ctx.row != m_current;
        m_current = ctx.row;
        return this->clickGroupPosition(*pos) || moved;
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

protected:
    // The position at a data index (the sort's row numbers).
    RowData at(const Acc& acc, int32_t idx) const {
        return idx >= 0 ? std::invoke(Item, acc, m_listKind, static_cast<size_t>(idx)) : RowData();
    }

private:
    bool isSelected(int32_t row) {
        if (row < 0 || row >= getRowCount()) return false;
        const RowData pos = getRowData(row);
        if (!pos) {
            VX_ASSERT_FAIL();
            return false;
        }
        return this->getGroupSelItemKey().compare(*pos) != 0;
    }

    static bool isCombination(const PosKey& pos) {
        const char* code = pos.getTradeCode();
        return code && std::strchr(code, '&') != nullptr;
    }

    int m_listKind;
    int32_t m_current = -1;  // display row last clicked or moved to
    ItemTextColor m_cell;    // the cell text being drawn
};
