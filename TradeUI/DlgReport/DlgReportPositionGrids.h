#pragma once
// The position grids of one account: the summary (one row per position) and
// the details (one row per opening trade still held), both over the account's
// live lists, with the quick actions of every position grid, the small trend
// charts of columns 8070/8072, the main-contract mark on the code columns and
// the right-button menu of quick actions. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>

#include "Halvane/Data/HeaderData.h"
#include "Halvane/Frame/Report/DlgGroupReportBase.h"
#include "Halvane/Frame/Report/DlgReportBase.h"
#include "Halvane/Frame/Report/DlgReportBaseWndMsgGroup.h"
#include "Halvane/Frame/Report/MenuHeaderT.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/Account/Account.h"
#include "TradeUI/DlgReport/DlgReportPositionBase.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXGridViewSort.h"
#include "VXCtrl/List/VXGridViewTextT.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXHeaderCtrlSort.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/List/VXListViewSel.h"
#include "VXCtrl/Menu/VXMenuView.h"

// The ids a position grid hears while shown: quotes, repaint requests, trend
// data, positions queried, stop settings changed.
using PositionGridStack = DlgReportBase_WndMsgGroup<
    MenuHeaderT<MenuHeaderBaseT<DlgReportBase<VXGridViewTextT<VXGridViewSort<
        VXListViewSel<VXListViewHover<VXHeaderCtrlSort<VXHeaderCtrlDataT<VXGridViewHeader, HeaderData>>>>>>>>>,
    kMsgQuotesUpdated, kMsgRecount, kMsgTrendArrived, kMsgPositionsQueried, kMsgStopProfitLossChanged>;

// A report stack with the quick actions, acting on its message group's selection.
template <class Stack>
class DlgReportPositionBaseT : public Stack, public DlgReportPositionBase {
public:
    template <class... Args>
    explicit DlgReportPositionBaseT(Args&&... args) : Stack(std::forward<Args>(args)...) {}

    SelAccGroup getSelAccGroup() override { return this->getGroupSelAccGroup(); }
    SelItemKey getSelItemKey() override { return this->getGroupSelItemKey(); }

    // Watches exactly the instruments of the selection's positions; nothing
    // selected changes nothing. The watch ends with the grid.
    void regPositionQuotes() {
        const SelAccGroup sel = this->getGroupSelAccGroup();
        if (sel) m_quotes._regQuote(positionCodesOf(sel));
    }
    CodeKeySet getRegQuoteKeys() const { return m_quotes.getRegKeys(); }

    // Hidden, the grid heard nothing: shown, it watches the selection's instruments anew.
    void onVisibleChanged(bool shown) override {
        if (shown) regPositionQuotes();
        Stack::onVisibleChanged(shown);
    }

protected:
    VXUIBase* actionView() override { return this; }
    // A new selection or day, a new position list and 4102 may bring other
    // instruments: the watch follows before the rows are read.
    void rewatchOn(uint32_t id) {
        if (id == kMsgSelAccChanged || id == kMsgNewTradingDay || id == kMsgPositionsQueried ||
            id == kMsgRecount)
            regPositionQuotes();
    }

private:
    VXQuoteHandlerBase m_quotes;
};

// Draws the trend cells and the main-contract mark of one position grid.
class PositionCellPainter {
public:
    static constexpr int32_t kTrendInset = 2;
    // After the normal cell: the chart of 8070 / 8072, or the code with its mark.
    static void drawExtra(VXDC& dc, VXUIBase& grid, const ListViewStyle* style, int32_t fieldId, const CodeKey& code,
                          const wchar_t* text, bool firstFont, uint8_t align, const RECT& cell, const RECT& content);
};

// The position-grid stack of one account over a count and a by-index accessor.
template <class Key, auto Count, auto Item>
class DlgGroupReportBaseFunAccT
    : public DlgGroupReportBaseFun<DlgReportPositionBaseT<PositionGridStack>, Key, Account, Count, Item> {
    using Base = DlgGroupReportBaseFun<DlgReportPositionBaseT<PositionGridStack>, Key, Account, Count, Item>;

public:

    explicit DlgGroupReportBaseFunAccT(int listKind) : Base(listKind, nullptr, nullptr) {}

    void onReportMsg(uint32_t id, const void* payload) override {
        this->rewatchOn(id);
        if (id == kMsgPositionsQueried) this->updateRows();
        else if (id == kMsgSelDirChanged || id == kMsgStopProfitLossChanged || id == kMsgQuotesUpdated ||
                 id == kMsgTrendArrived)
            this->repaint();
        else Base::onReportMsg(id, payload);
    }
    void drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override {
        Base::drawItem1(dc, row, cell);
        const int32_t field = this->getColFieldID(cell.col);
        const bool trend = field == Base::kColTrend || field == Base::kColTrendShort;
        const bool code = field == 63 || field == 64 || field == 8120 || field == 8121;
        if (!trend && !code) return;
        const typename Base::RowData pos = this->getRowData(row.row);
        if (!pos) return;
        VXCellValue value;
        const wchar_t* text = code ? this->getCellText(row.row, field, value) : nullptr;
        PositionCellPainter::drawExtra(dc, *this, this->listStyle(), field, pos->code, text, value.firstFont,
                                       this->getColAlign(cell.col), cell.cellRect, cell.contentRect);
    }
};

template <class Key>
using DlgGroupReportBaseFunAcc =
    DlgGroupReportBaseFunAccT<Key, &AccountBase::getPosInfoCount, &AccountBase::getPosInfoByIndex>;
template <class Key>
using DlgGroupReportBaseFunAccDetail =
    DlgGroupReportBaseFunAccT<Key, &AccountBase::getDPosInfoCount, &AccountBase::getDPosInfoByIndex>;

// The summary grid: a double click on a stop cell opens the stop editor.
class DlgReportPositionAcc : public DlgGroupReportBaseFunAcc<FK_ReportPosition> {
public:
    static constexpr int32_t kTypeID = 20021;
    explicit DlgReportPositionAcc(int listKind = 1) : DlgGroupReportBaseFunAcc<FK_ReportPosition>(listKind) {}
    int getTypeID() const override { return kTypeID; }

    void onGridViewItemDblClicked(int32_t row, int32_t col, const RECT& cell, POINT pt) override;
    // The stop-profit/loss dialog of a position; the tests put their own here.
    std::function<void(const LocalPosInfoPtr&, VXUIBase*)> stopEditor;
    // The selected position of the group among the account's, for the menu.
    LocalPosInfoPtr selectedPosition();
};

// The detail grid.
class DlgReportPositionDetail : public DlgGroupReportBaseFunAccDetail<FK_ReportPositionDetail> {
public:
    static constexpr int32_t kTypeID = 20022;
    explicit DlgReportPositionDetail(int listKind = 4)
        : DlgGroupReportBaseFunAccDetail<FK_ReportPositionDetail>(listKind) {}
    int getTypeID() const override { return kTypeID; }
};

// The quick-action menu of a position grid. Variant 1 (summary) may open the
// stop editor; variant 0 (detail) never.
class PositionMenu : public VXMenuView {
public:
    enum Command : int32_t { kClose = 0, kReverse = 1, kLock = 2, kSeparator = 3, kStops = 4, kExport = 5, kRows = 6 };

    PositionMenu(VXListView::INotify* owner, int variant) : VXMenuView(owner), m_variant(variant) {}
    // Whether a row lay under the mouse when it opened.
    void setRowUnderMouse(bool row) { m_row = row; }
    int variant() const { return m_variant; }

    int32_t getRowCount() override { return kRows; }
    int32_t getItemType(int32_t row) override { return row == kSeparator ? Separator : Item; }
    int32_t getSeparatorCount() override { return 1; }
    bool isItemDisabled(int32_t row) override;
    int32_t getMaxTextWidth(VXFontRes* font) override;
    const wchar_t* getItemText(int32_t row, wchar_t* buffer, int32_t capacity) override;

private:
    int m_variant;
    bool m_row = false;
};

// A position grid with its menu. Quick actions from the menu go to the
// panel's current grid with the tool bar's price type when the panel set
// quickAction; else to this grid at market price.
template <class Grid, int Variant>
class DlgRptPosMenuT : public Grid, public VXListView::INotify {
public:
    using Menu = PositionMenu;

    template <class... Args>
    explicit DlgRptPosMenuT(Args&&... args) : Grid(std::forward<Args>(args)...), m_menu(this, Variant) {}

    Menu& positionMenu() { return m_menu; }
    std::function<void(int32_t item)> quickAction;

    // The grid's row question and the menu listener's of the same name.
    using Grid::onListViewRowSelectChanging;
    using VXListView::INotify::onListViewRowSelectChanging;

    void onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) override {
        Grid::onRowBKMouse(ctx, code, pt, info);
        if (code == WndMsg::RButtonUp) openMenu(ctx.row >= 0 && ctx.row < this->getRowCount());
    }
    void openMenu(bool rowUnderMouse) {
        m_menu.setRowUnderMouse(rowUnderMouse);
        m_menu.popupAtCursor(this->getWnd());
    }
    void onListViewRowClicked(VXListView* list, int32_t row, POINT) override {
        if (list == &m_menu && !m_menu.isItemDisabled(row)) runMenuItem(row);
    }
    void runMenuItem(int32_t item) {
        switch (item) {
        case Menu::kClose:
        case Menu::kReverse:
        case Menu::kLock:
            if (quickAction) quickAction(item);
            else if (item == Menu::kClose) this->onBtnClose100(1);
            else if (item == Menu::kReverse) this->onBtnReverse(1);
            else this->onBtnLock(1);
            break;
        case Menu::kStops: openStops(); break;
        case Menu::kExport: exportList(); break;
        default: break;
        }
    }

private:
    void openStops() {
        if constexpr (Variant == 1) {
            if (!this->getAccRef()) {
                showError(this->getWnd(), DlgReportPositionBase::kNoAccount);
                return;
            }
            if (const LocalPosInfoPtr pos = this->selectedPosition(); pos && this->stopEditor) {
                this->stopEditor(pos, this);
                this->repaint();
            }
        }
    }
    void exportList();

    Menu m_menu;
};

using DlgReportPositionSummaryGrid = DlgRptPosMenuT<DlgReportPositionAcc, 1>;
using DlgReportPositionDetailGrid = DlgRptPosMenuT<DlgReportPositionDetail, 0>;

// The save dialog, then the export of the grid's list.
std::string askExportPath(VXWnd* owner);

template <class Grid, int Variant>
void DlgRptPosMenuT<Grid, Variant>::exportList() {
    const std::string path = askExportPath(this->getWnd());
    if (!path.empty()) this->exportToFile(path);
}
