#pragma once
// The account order grids: the orders of the account selected in the window's
// message group, all of them (AccOrderGrid) or the cancellable ones
// (RevocableOrderGrid), sortable, with multiple selection by order key. The
// grid keeps no copy of the orders: its rows are the account's live key list of
// the grid's list kind, read under the account's lock held shared for a count
// or one key, and each drawn row resolves its key to the order record. Any
// change of the account's orders (1051) reloads the rows and clears the
// selection; the sort stays. A hidden grid hears nothing and reloads when
// shown. UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/Data/HeaderData.h"
#include "Halvane/Frame/Report/DlgReportBase.h"
#include "Halvane/Frame/Report/DlgReportBaseWndMsgGroup.h"
#include "Halvane/Frame/Report/MenuHeaderT.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/FieldValue.h"
#include "TradeUI/DlgReport/OrderGridBase.h"
#include "VXCtrl/Controls/VXEditPop.h"
#include "VXCtrl/Controls/VXEditPrice.h"
#include "VXCtrl/List/VXGridViewCheckT.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXGridViewSort.h"
#include "VXCtrl/List/VXGridViewTextT.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXHeaderCtrlSort.h"
#include "VXCtrl/List/VXHeaderFieldsLoaderT.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/List/VXListViewMultiSel.h"

using OrderRowKey = AccountBase::OrderListKey;

// The account's own order of its lists: ordering value, kind, id, each descending.
struct OrderRowKeyLess {
    bool operator()(const OrderRowKey& a, const OrderRowKey& b) const {
        if (a.time != b.time) return a.time > b.time;
        if (a.kind != b.kind) return a.kind > b.kind;
        return a.id > b.id;
    }
};

using AccOrderGridStack = DlgReportBase_WndMsgGroup<
    MenuHeaderT<MenuHeaderBaseT<VXGridViewCheckT<DlgReportBase<VXGridViewTextT<VXGridViewSort<VXListViewMultiSel<
        VXListViewHover<VXHeaderCtrlSort<VXHeaderFieldsLoaderT<VXHeaderCtrlDataT<VXGridViewHeader, HeaderData>,
                                                               FK_ReportOrder>>>,
        OrderRowKey, OrderRowKeyLess>>>>>>>,
    kMsgOrdersChanged, kMsgRecount>;

class AccOrderGridBase : public AccOrderGridStack, public OrderGridBase {
public:
    static constexpr int32_t kColPrice = 129, kColVolume = 684, kColCheck = 8071, kColDirection = 270;

    // The row being drawn or compared; refilled in place, never reallocated.
    struct RowData {
        std::shared_ptr<OrderInfoBase> order;  // empty when the key no longer resolves
        std::shared_ptr<Account> account;
        CodeInfoPtr instrument;  // the order's, resolved on first use
        int32_t row = -1;        // the display row it holds, -1 none
    };

    explicit AccOrderGridBase(int32_t listKind);
    // An editor of the grid that is the application's active one is released from it.
    ~AccOrderGridBase() override;

    int32_t listKind() const { return m_listKind; }
    // A new row source for the group's selected account (none for a group or
    // nothing); the selection is cleared and the rows counted and sorted again.
    void reloadOrders();
    // The key at a display row; no key beyond the list.
    OrderRowKey getRowKey(int32_t row) override;
    bool isNoKey(const OrderRowKey& key) const override { return key.kind == 0 || key.id == 0; }
    // Whether deferred work of this grid may still find it.
    std::weak_ptr<const void> lifeToken() const { return m_life; }

    int32_t getRowCount() override;
    const wchar_t* getCellText(int32_t row, int32_t fieldId, VXCellValue& value) override;
    int cmpItem(int32_t fieldId, int32_t a, int32_t b) override;
    void beginSort(int32_t n) override;
    void endSort() override;
    bool onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t code) override;
    // The menu's listener question of the same name stays the default one.
    using OrderGridBase::onListViewRowSelectChanging;
    void prepareRow(VXListRowContext& ctx) override;
    // Column 8071: the order record's own check mark, flipped only while the
    // order can be cancelled.
    int32_t getCheckFieldId() const override { return kColCheck; }
    bool hasCheckBox(int32_t row) override;
    bool isChecked(int32_t row) override;
    void onCheckClicked(int32_t row) override;
    void onVisibleChanged(bool shown) override;
    void onReportMsg(uint32_t id, const void* payload) override;

    // ---- actions on the selected orders (AccOrderGridActions.cpp) ----
    // The selected orders after the cancel question, each to the account's cancel.
    bool doCancel(int32_t logType);
    // A double click on a row cancels the selection (3315).
    void onListViewRowLDBDown(VXListRowContext& ctx, POINT pt, MouseInfo* info) override;
    // Left press on price or volume: their editor.
    void onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code, POINT pt) override;
    // Opens the context menu for the current selection.
    void openOrderMenu();
    // Menu item 2: each selected order cancelled and placed again at the counter-party price.
    void changeToOppoPrice();
    // Menu items 4, 5 and 6: the selected orders become condition orders.
    void toCondition(int32_t item);
    // Menu item 10: the save dialog, then the export.
    void exportFromMenu();

    bool onPopModifiedPriceEdit(VXEditPrice* edit);
    bool onPopModifiedVolumeEdit(VXEditNumeric* edit);
    using PriceEditor = VXPopFocusT<VXEditPrice, AccOrderGridBase, &AccOrderGridBase::onPopModifiedPriceEdit>;
    using VolumeEditor = VXPopFocusT<VXEditNumeric, AccOrderGridBase, &AccOrderGridBase::onPopModifiedVolumeEdit>;
    // Opens the editor of column 129 or 684 over the cell of that row.
    bool openEditor(int32_t row, int32_t fieldId, const RECT& cell);
    // The commits: the change runs later as a task on the UI queue; true (the editor may close).
    bool onPopModifiedPrice(double price);
    bool onPopModifiedVolume(int32_t volume);
    PriceEditor& priceEditor() { return m_priceEditor; }
    VolumeEditor& volumeEditor() { return m_volumeEditor; }
    // A price the editor may send: within [minimum, maximum] and on a tick (any
    // price when the tick is not positive).
    static bool isValidEditorPrice(double price, double tick, double minimum, double maximum);

protected:
    // A change committed in an editor, run later from the UI queue.
    struct EditorChange;
    void postEditorChange(int32_t id, EditorChange change);
    // A conversion into condition orders waiting for its cancels (AccOrderGridCondition.cpp).
    struct ConversionRun;
    void convertNext(const std::shared_ptr<ConversionRun>& run);
    void onConversionCancelled(const std::shared_ptr<ConversionRun>& run, const OrderRowKey& key, uint32_t day,
                               bool cancelled, const std::wstring& refusal);
    void endConversion(const std::shared_ptr<ConversionRun>& run, const std::wstring& error);

    // The keys the rows show for the account: its list of the grid's kind.
    virtual AccountBase::OrderKeysView rowKeysOf(const Account& account) const;

    SelAccGroup orderSelection() override { return getGroupSelAccGroup(); }
    std::vector<OrderRowKey> selectedOrderKeys() override;
    VXUIBase* orderView() override { return this; }

    int32_t m_listKind;

private:
    // The order record of a key, from the row source's account.
    std::shared_ptr<OrderInfoBase> resolve(const OrderRowKey& key) const;
    // The row data of display row row, refilled when it held another row.
    RowData& rowData(int32_t row);
    // The key at data index idx, read under the list's lock; none beyond it.
    OrderRowKey keyAt(int32_t idx) const;

    std::shared_ptr<Account> m_account;
    AccountBase::OrderKeysView m_rows;
    RowData m_rowData;
    ItemTextColor m_cell;  // the cell text being drawn
    // During a sort: the order of each data row, resolved once for all the
    // comparisons (a sort of 10,000 rows makes about 130,000).
    std::vector<std::shared_ptr<OrderInfoBase>> m_sortRows;
    bool m_sorting = false;
    std::shared_ptr<const void> m_life = std::make_shared<int>(0);

    // The editors and what each was opened for.
    PriceEditor m_priceEditor{nullptr, this};
    VolumeEditor m_volumeEditor{nullptr, this};
    OrderRowKey m_editKey;
    double m_editTick = 0;
};

// All orders (list kind 0), or only futures (1) or options (2).
class AccOrderGrid : public AccOrderGridBase {
public:
    AccOrderGrid() : AccOrderGridBase(0) {}
    // Menu items 8 (futures only) and 9 (options only) switch the filter on,
    // or off again when it is on; then the rows reload.
    void toggleFilter(int32_t item);
    // Right release: the context menu, then the base's handling.
    void onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code, POINT pt) override;
    // A click on a row of the grid's own menu runs that item.
    void onListViewRowClicked(VXListView* list, int32_t row, POINT pt) override;
    void runMenuItem(int32_t item);

protected:
    AccOrderGrid(int32_t listKind) : AccOrderGridBase(listKind) {}
    virtual int32_t allKind() const { return 0; }
};

// Cancellable orders (list kind 6), or only futures (7) or options (8).
class RevocableOrderGrid : public AccOrderGrid {
public:
    RevocableOrderGrid() : AccOrderGrid(6) {}

protected:
    int32_t allKind() const override { return 6; }
};
