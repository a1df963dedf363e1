#pragma once
// The trades panel (2006, "成交"): the fills of the account its message group
// has selected, newest first, or of the selected account group. For an
// account the right-button menu filters the list to futures or to options and
// exports it. A click hands the trade's instrument to the message group, so
// the order-entry panels follow it; no row is drawn as selected.
//
// An account's rows are a snapshot of shared trade records taken at the last
// reload (a new fill, a new selection, a new day, a filter change); a group's
// rows are read from the group's list at every count. UI thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "Halvane/Data/HeaderData.h"
#include "Halvane/Frame/Report/DlgReportBase.h"
#include "Halvane/Frame/Report/DlgReportBaseWndMsgGroup.h"
#include "Halvane/Frame/Report/MenuHeaderT.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/FieldValue.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXGridViewSort.h"
#include "VXCtrl/List/VXGridViewTextT.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXHeaderCtrlSort.h"
#include "VXCtrl/List/VXHeaderFieldsLoaderT.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/List/VXListViewSel.h"
#include "VXCtrl/Menu/VXMenuView.h"

using TradeGridStack = DlgReportBase_WndMsgGroup<
    MenuHeaderT<MenuHeaderBaseT<DlgReportBase<VXGridViewTextT<VXGridViewSort<VXListViewSel<VXListViewHover<
        VXHeaderCtrlSort<VXHeaderFieldsLoaderT<VXHeaderCtrlDataT<VXGridViewHeader, HeaderData>, FK_ReportTrade>>>>>>>>>,
    kMsgTradesChanged, kMsgRecount>;

class DlgReportTrade : public TradeGridStack, public VXListView::INotify {
public:
    static constexpr int kTypeID = 2006;
    static constexpr int32_t kColAccountId = 8069, kColAccountName = 8103, kColBlank = 8306;
    static constexpr int32_t kPreferredWidth = 800, kPreferredHeight = 600;  // 96-DPI units
    enum Filter : int32_t { kAll = 0, kFutures = 1, kOptions = 2 };

    class Menu : public VXMenuView {
    public:
        enum Command : int32_t { kFuturesOnly = 0, kOptionsOnly = 1, kExport = 2, kRows = 3 };
        explicit Menu(DlgReportTrade& owner) : VXMenuView(&owner), m_owner(owner) {}
        int32_t getRowCount() override { return kRows; }
        int32_t getItemType(int32_t) override { return VXMenuView::Item; }
        bool hasCheckColumn() override { return true; }
        bool isItemChecked(int32_t row) override;
        int32_t getMaxTextWidth(VXFontRes* font) override;
        const wchar_t* getItemText(int32_t row, wchar_t* buffer, int32_t capacity) override;

    private:
        DlgReportTrade& m_owner;
    };

    // The row being drawn or compared.
    struct RowData {
        TradedInfoPtr trade;
        AccountRef account;  // empty when the trade's account is unknown
        CodeInfoPtr instrument;
    };

    DlgReportTrade();

    int getTypeID() const override { return kTypeID; }
    SIZE getSize(int32_t width, int32_t height) override;

    int32_t filter() const { return m_filter; }
    // The account's trades again under the filter, then the rows recounted and sorted.
    void reloadTrades();
    // The trade of data row idx: the account's snapshot or the group's list; none beyond either.
    TradedInfoPtr getTradedInfoRef(int32_t idx);
    RowData getRowData(int32_t row);
    using TradeGridStack::getRowData;

    int32_t getRowCount() override;
    const wchar_t* getCellText(int32_t row, int32_t fieldId, VXCellValue& value) override;
    int cmpItem(int32_t fieldId, int32_t a, int32_t b) override;
    int32_t getSelectedRow() override { return -1; }
    // A press hands the trade's instrument to the group; nothing is ever selected.
    bool onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t code) override;
    using VXListView::INotify::onListViewRowSelectChanging;
    void onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) override;
    void onReportMsg(uint32_t id, const void* payload) override;

    Menu& menu() { return m_menu; }
    // The menu, unless a group is selected; false when it stays shut.
    bool openMenu();
    void onMenuCommand(int32_t item);
    void onListViewRowClicked(VXListView* list, int32_t row, POINT pt) override;

private:
    TradedInfoPtr accountTrade(int32_t idx);

    int32_t m_filter = kAll;
    std::vector<TradedInfoPtr> m_trades;
    Menu m_menu{*this};
    ItemTextColor m_cell;  // the cell text being drawn
};
