#pragma once
// The line grid of the stop-profit/loss dialog: one row per line of the
// dialog's edited watcher, never a copy of its own. Each line's volume,
// prices, trailing step, close price types and validity are changed in place
// through the grid's pop-up editors; the delete icon removes a line. Every
// read of a line holds the watcher's lock shared, every change exclusively.
// UI thread only.

#include <cstdint>
#include <string>

#include "Halvane/Controls/PriceControls.h"
#include "Halvane/Data/HeaderData.h"
#include "Trade/VXTrade/Strategy/StopProfitLoss.h"
#include "VXCtrl/Controls/VXEditNumeric.h"
#include "VXCtrl/Controls/VXEditPop.h"
#include "VXCtrl/Controls/VXEditPrice.h"
#include "VXCtrl/List/PopCmbListViewT.h"
#include "VXCtrl/List/VXComboBoxListCheck.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXGridViewTextT.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXHeaderFieldsLoaderT.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/Render/VXBitmap.h"

class DlgStopProfitLoss;

struct StopPLFields {
    static constexpr const char* kList = "设置时间,1,148,1,2|数量,2,48,1,2|止损价,3,68,1,2|浮动止损,4,68,1,2|"
                                         "止损委托价,5,80,1,2|止盈价,6,68,1,2|止盈委托价,7,80,1,2|有效期,8058,88,1,2|"
                                         "操作,8006,48,1,2|";
};

// The validity choices of a line: 当日有效 (0) and 永久有效 (1).
class ListValidDateTypes : public VXComboBoxListCheck {
public:
    using VXComboBoxListCheck::VXComboBoxListCheck;
    int32_t getRowCount() override { return 2; }
    std::wstring getRowText(int32_t row) override;
};

// A price edit of the grid: stepping it while empty starts from the
// instrument's latest price (0 without a quote).
class GridStopPLPriceEdit : public VXEditPrice {
public:
    using VXEditPrice::VXEditPrice;
    void setCode(const CodeKey& key) { m_key = key; }
    bool inc(int32_t n) override;

private:
    CodeKey m_key;
};

using GridStopPLBase =
    VXHeaderFieldsLoaderT<VXGridViewTextT<VXListViewHover<VXHeaderCtrlDataT<VXGridViewHeader, HeaderData>>>,
                          StopPLFields>;

class GridStopPL : public GridStopPLBase, public VXListView::INotify {
public:
    enum Field : int32_t {
        kFieldTime = 1,
        kFieldVolume = 2,
        kFieldLoss = 3,
        kFieldFloat = 4,
        kFieldLossPriceType = 5,
        kFieldProfit = 6,
        kFieldProfitPriceType = 7,
        kFieldValidity = 8058,
        kFieldDelete = 8006,
    };
    static constexpr int kArrowArea = 16, kArrowInset = 4;  // 96-DPI units

    bool onSpnModifing(VXEditNumeric* edit);
    bool onPriceMoifing(GridStopPLPriceEdit* edit);
    using SpinEditor = VXPopFocusT<VXEditNumeric, GridStopPL, &GridStopPL::onSpnModifing>;
    using PriceEditor = VXPopFocusT<GridStopPLPriceEdit, GridStopPL, &GridStopPL::onPriceMoifing>;
    using PriceTypeList = ListPriceTypesT<2, 5, 4, 9>;

    explicit GridStopPL(DlgStopProfitLoss& dlg);
    ~GridStopPL() override;

    int32_t getRowCount() override;
    const wchar_t* getCellText(int32_t row, int32_t fieldId, VXCellValue& value) override;
    // A cell's text; "" beyond the lines.
    std::wstring getItemText(int32_t row, int32_t fieldId);
    void drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override;
    void drawCellText(VXDC& dc, const wchar_t* text, const VXGridCellContext& cell) override;
    void onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code, POINT pt) override;
    void onGridViewItemClicked(int32_t row, int32_t col, const RECT& cell, POINT pt) override;
    void onListViewRowClicked(VXListView* list, int32_t row, POINT pt) override;

    // The mouse on a cell (left button down or double click) and a click on
    // one, by row and field id: what the mouse handlers do once they found
    // the cell.
    void onCellMouse(int32_t row, int32_t fieldId, uint32_t code, const RECT& cell, POINT pt);
    void onCellClicked(int32_t row, int32_t fieldId, const RECT& cell);

    // The largest volume `line` may take: what the available volume leaves
    // beside the other lines.
    uint32_t getInfoMaxVol(const StopProfitLoss& watcher, const StopProfitLossInfo& line);
    void onPriceTypeChanged(int32_t row);
    void onValidDateTypeChanged(int32_t row);

    // The line of a row (under the watcher's shared lock); empty beyond.
    StopProfitLossInfoRef lineAt(int32_t row) const;
    int32_t editRow() const { return m_editRow; }
    int32_t editField() const { return m_editField; }
    void setEditCell(int32_t row, int32_t fieldId) {
        m_editRow = row;
        m_editField = fieldId;
    }
    SpinEditor& spinEditor() { return m_spin; }
    PriceEditor& priceEditor() { return m_price; }
    // The display column of a field id; -1 when not shown.
    int32_t colOf(int32_t fieldId);

private:
    void openSpin(const RECT& cell, double value, double maximum, const wchar_t* fieldName);
    void openPrice(const RECT& cell, double price, const CodeInfoPtr& info, const CodeKey& key);

    DlgStopProfitLoss& m_dlg;  // owns this grid
    SpinEditor m_spin{nullptr, this};
    PriceEditor m_price{nullptr, this};
    PopCmbListViewT<PriceTypeList> m_priceTypes{this};
    PopCmbListViewT<ListValidDateTypes> m_validities{this};
    std::shared_ptr<VXBitmap> m_delete;
    int32_t m_editRow = -1;
    int32_t m_editField = 0;
    std::wstring m_text;
};
