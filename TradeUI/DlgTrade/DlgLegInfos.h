#pragma once
// The leg table of the spread order form: one row per leg of the selected
// spread with the account that trades the leg, its hedge flag and its order
// condition, each chosen from a pop-up list. The form refills the rows on every
// selection (so a choice lasts until the next one) and reads them to build the
// legs of an order and to decide whether its close buttons may be used. A leg
// text wider than its cell shows in a tooltip over the cell until the mouse
// leaves it. UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/Controls/ListAccountsView.h"
#include "Halvane/Controls/TradeTypeCombos.h"
#include "Trade/VXTrade/ArbPosKey.h"
#include "Trade/VXTrade/SelItemKey.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "VXCtrl/List/PopCmbListViewT.h"
#include "VXCtrl/List/VXGridView.h"
#include "VXCtrl/VXToolTipWndT.h"

class ArbCodeInfo;
class DlgSubTradeArbitrage;

class DlgLegInfos : public VXGridView, public VXListView::INotify {
public:
    static constexpr int32_t kColCount = 4;
    static constexpr int32_t kColWidths[kColCount] = {150, 100, 65, 65};
    static constexpr int32_t kRowHeight = 30;
    static constexpr int32_t kTipPad = 4;  // units between the tooltip's edge and its text

    struct Row {
        AccKey account;
        char hedgeFlag = '1';
        uint8_t condition = 1;  // GFD
    };

    // A leg's whole text in a window of its own, closed when the mouse leaves it.
    class NameToolTip : public VXToolTipWndT<VXUIBase>, public std::enable_shared_from_this<NameToolTip> {
    public:
        void setText(std::wstring text) { m_text = std::move(text); }
        const std::wstring& text() const { return m_text; }
        void onPaint(VXDC& dc, const RECT& clip) override;
        void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;

    private:
        std::wstring m_text;
    };

    // owner may be null (a list on its own): choices then refresh nothing.
    DlgLegInfos(VXUIBase* parent, DlgSubTradeArbitrage* owner);
    ~DlgLegInfos() override;

    // The rows of the item's spread: a spread position's own hedge flags and
    // accounts, else the spread's; every condition GFD. No spread: no rows.
    void fill(const SelItemKey& item);
    // Every row to the default account (the manager's default selection when
    // it is an account, else its first account, else none), '1' and GFD.
    void resetAccounts();

    const std::shared_ptr<ArbCodeInfo>& arb() const { return m_arb; }
    const std::vector<Row>& rows() const { return m_rows; }
    HedgeTypes hedgeTypes() const;
    AccKeys accounts() const;
    // "A腿 m2409(豆粕2409)"; empty for a row beyond the spread's legs.
    std::wstring legText(int32_t row) const;
    int32_t clickedRow() const { return m_clicked; }

    // What the mouse does on a cell, for the mouse and for tests: a press
    // opens the column's chooser, a move over a leg text may show its tip.
    void pressCell(int32_t row, int32_t col);
    void hoverCell(int32_t row, int32_t col);
    // Tip and choosers, for tests.
    NameToolTip& nameTip() { return *m_tip; }
    PopListAccounts& accountChooser() { return m_accounts; }
    PopCmbListViewT<ListHedgeTypes>& hedgeChooser() { return m_hedges; }
    PopCmbListViewT<ListOrderConditionTypes>& conditionChooser() { return m_conditions; }

    int32_t getRowCount() override { return static_cast<int32_t>(m_rows.size()); }
    int32_t getRowHeight(int32_t row) override;
    int32_t getColCount() override { return kColCount; }
    int32_t getColWidth(int32_t col) override;
    void drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override;
    void onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code, POINT pt) override;
    void onListViewRowClicked(VXListView* list, int32_t row, POINT pt) override;

private:
    int32_t px(double units) const;
    void refreshOwner();

    DlgSubTradeArbitrage* m_owner;  // the form holding this list; may be null
    std::shared_ptr<ArbCodeInfo> m_arb;
    std::vector<Row> m_rows;
    int32_t m_clicked = -1;
    PopListAccounts m_accounts{this};
    PopCmbListViewT<ListHedgeTypes> m_hedges{this};
    PopCmbListViewT<ListOrderConditionTypes> m_conditions{this};
    std::shared_ptr<NameToolTip> m_tip = std::make_shared<NameToolTip>();
};
