#pragma once
// The quote sheet: the instruments of one block as sortable rows, the columns
// of a stored column layout as cells (instrument texts, live quote values, the
// mini trends, the main-contract marks). Only the visible rows plus the one
// above are registered for push quotes; a block load asks the quote server
// once for a snapshot of every instrument, so that rows never seen still sort.
// The clicked instrument goes to the window group, and the group's choice
// comes back as the selected row. The sheet is owned by a quote panel, which
// tells it the block to show. UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/Blocks/BlockBase.h"
#include "Halvane/Blocks/BlockCustom.h"
#include "Halvane/Data/HeaderData.h"
#include "Halvane/Frame/Report/DlgReportBase.h"
#include "Halvane/Frame/Report/MenuHeaderT.h"
#include "Halvane/MsgCenter/VXUIBaseWndMsg.h"
#include "Trade/VXTrade/FieldValue.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXGridViewSort.h"
#include "VXCtrl/List/VXGridViewTextT.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXHeaderCtrlSort.h"
#include "VXCtrl/List/VXHeaderFieldsLoaderT.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/List/VXListViewSel.h"
#include "VXQuotation/QuoteData.h"
#include "VXQuotation/VXQuoteHandler.h"

class DlgReportQuoteBase;

// The columns a configuration without "ReportQuote" still shows.
struct DlgSheetBlock_FieldValues {
    static constexpr const char* kKey = "ReportQuote";
    static constexpr const char* kList =
        "代码,63,90,1,0,1|名称,64,110,1,0,1|最新价,138,80,2,0,1|涨跌,8201,70,2,0,1|涨幅,8200,70,2,0,1|买价,2015,80,2,0,1|买量,2016,60,2,0,1|"
        "卖价,2025,80,2,0,1|卖量,2026,60,2,0,1|成交量,113,80,2,0,1|持仓量,2008,80,2,0,1|分时,8070,120,0,0,1|走势,8072,80,0,0,1|";
};

// How the sheet reads a column id.
enum class SheetColumnKind { Instrument, Quote, Option, Trend, Unsupported, None };
SheetColumnKind sheetColumnKind(int32_t columnId);

using DlgSheetBlockStack = VXUIBaseWndMsgGroup<
    MenuHeaderT<MenuHeaderBaseT<DlgReportBase<VXGridViewTextT<VXGridViewSort<VXListViewSel<
        VXListViewHover<VXHeaderCtrlSort<VXHeaderFieldsLoaderT<VXHeaderCtrlDataT<VXGridViewHeader, HeaderData>,
                                                               DlgSheetBlock_FieldValues>>>>>>>>>,
    kMsgBlockText, kMsgQuotesUpdated, kMsgRecount, kMsgBlockCodesChanged, kMsgTrendArrived>;

class DlgSheetBlock : public DlgSheetBlockStack {
public:
    // The row context menu (its own file).
    class Menu;

    // owner may be null (a sheet alone); it is told after every reload and
    // asked to show what the group selects.
    DlgSheetBlock(VXUIBase* parent, DlgReportQuoteBase* owner);
    ~DlgSheetBlock() override;

    // Shows the block of that id; an empty id or the shown one does nothing.
    void setBlockId(const std::wstring& id);
    const std::wstring& getBlockId() const { return m_blockId; }
    // Back to the top, unsorted rows of the block found again.
    void resetBlock();
    // The shown block's content changed.
    void reloadBlock();
    // Clears the block: an empty sheet.
    void clearBlock();

    const std::shared_ptr<BlockBase>& getBlock() const { return m_block; }
    BlockCodesPtr getCodes() const { return m_codes; }
    // The key at a data index; an empty key (with a record) beyond the list.
    CodeKey getCodeKeyByIndex(int32_t idx) const;
    // Makes the instrument's row visible, scrolled to the middle when it was not.
    void scrollToCodeKey(const CodeKey& code);
    // The data index of the group's instrument becomes the selection.
    void selectGroupCode(const SelItemKey& item);
    int32_t getSelectedIndex() const { return m_selIdx; }
    // Registers the visible rows and the one above.
    void _regQuote();
    CodeKeySet getRegKeys() const { return m_quotes.getRegKeys(); }

    // The text and style of a cell; null for none.
    const wchar_t* getItemTextColor(int32_t dataIdx, int32_t columnId, VXCellValue& value);

    int32_t getRowCount() override;
    int32_t getSelectedRow() override;
    bool isRowSelected(VXListRowContext& ctx) override;
    bool onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t code) override;
    const wchar_t* getCellText(int32_t row, int32_t fieldId, VXCellValue& value) override;
    int cmpItem(int32_t fieldId, int32_t a, int32_t b) override;
    void beginSort(int32_t n) override;
    void endSort() override;
    void drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override;
    void onSize() override;
    void onFirstRowChanged() override;
    void onSortChanged() override;
    void onVisibleChanged(bool shown) override;
    void onUserWndMsg(uint32_t id, const void* payload) override;
    void onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) override;

    // Editing: rows of a custom list are reordered by dragging, and a right
    // click on a row opens the row menu (unless switched off).
    void setMenuEnabled(bool on) { m_menuEnabled = on; }
    bool isMenuEnabled() const { return m_menuEnabled; }
    Menu& rowMenu() { return *m_menu; }
    // The configuration key of the default columns (the market watch's
    // unless the panel names its own); the columns are loaded again.
    void setHeaderKey(const char* key);
    void restoreHeaderData() override;

    // One drag step at a visual row: a left press sets the origin, a move with
    // the left button held moves the origin's instrument there, a move without
    // it or a right release ends the drag. True when the list changed.
    bool onDragMouse(int32_t row, uint32_t code, bool leftHeld);
    bool isDragging() const { return m_dragging; }
    // The shown block when it is a custom list; empty otherwise.
    std::shared_ptr<BlockCustomBase> customBlock() const;

private:
    // The row record of a data index: its key, record and (on first use) quote.
    struct RowData {
        int32_t idx = -1;
        CodeKey code;
        CodeInfoBasePtr info;
        QuoteDataPtr quote;
        bool quoteAsked = false;
    };
    RowData& rowData(int32_t idx);
    static const QuoteData* quoteOf(RowData& row);
    // Steps of every reload: the block found again, its list taken, snapshots asked.
    void reloadCodes();
    int compareRows(int32_t columnId, RowData& a, RowData& b);

    DlgReportQuoteBase* m_owner;  // not owned; outlives the sheet
    VXQuoteHandler m_quotes;
    std::wstring m_blockId;
    BlockCodesPtr m_codes;
    std::shared_ptr<BlockBase> m_block;
    int32_t m_selIdx = -1;  // data index of the selected row
    RowData m_row, m_cmpA, m_cmpB;
    ItemTextColor m_cell;
    std::wstring m_text;
    // During a sort, each row's record and snapshot, reached once for all comparisons.
    std::vector<RowData> m_sortRows;
    bool m_sorting = false;
    const char* m_headerKey = DlgSheetBlock_FieldValues::kKey;  // static text
    std::unique_ptr<Menu> m_menu;
    bool m_menuEnabled = true;
    bool m_dragging = false;
    int32_t m_dragFrom = -1;  // data index of the dragged row; -1 none
    CodeKey m_dragCode;       // the instrument that stood there at the press
};
