#pragma once
// The shortcut grid of the keyboard page: one row per shortcut of the page's
// working list, four fixed columns (key, action, direction, open/close). A
// double click on a key cell opens the key editor; a press on an action cell,
// or on the direction and open/close cells of a row that sends an order,
// opens the list of choices. Every edit works on the selected row.

#include <cstdint>
#include <set>
#include <vector>

#include "Halvane/Configure/TradeShortKey.h"
#include "Halvane/Data/HeaderData.h"
#include "TradeUI/DlgSetting/EditKeyShortcut.h"
#include "TradeUI/DlgSetting/ListKeyboardChoices.h"
#include "VXCtrl/List/PopCmbListViewT.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXGridViewTextT.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXHeaderFieldsLoaderT.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/List/VXListViewSel.h"

class VXWnd;

// The columns, built into the program: no header key, no stored layout.
struct HeadKeyboard {
    static constexpr const char* kList = "快捷键,8125,180,1|动作,8126,180,1|买卖,270,68,1|开平,118,77,1";
};

using GridKeyboardBase = VXHeaderFieldsLoaderT<
    VXGridViewTextT<VXHeaderCtrlDataT<VXListViewHover<VXListViewSelImpl<VXGridViewHeader>>, HeaderData>>, HeadKeyboard>;

class GridKeyboard : public GridKeyboardBase, public VXListView::INotify {
public:
    enum Field : int32_t { kKey = 8125, kAction = 8126, kDirection = 270, kOffset = 118 };
    static constexpr const wchar_t* kKeyTaken = L"快捷键已被占用";
    static constexpr uint8_t kSendOrder = 1;

    GridKeyboard();
    ~GridKeyboard() override;

    // The working list; the grid is refreshed by the caller after a change.
    std::vector<TradeShortKey>& pending() { return m_pending; }
    // Replaces the working list: rows recounted, selection gone.
    void setPending(std::vector<TradeShortKey> keys);

    // The four edits of the selected row; nothing without one. The key edit
    // answers whether the key was taken (false: another row has it).
    void onActionChanged(uint8_t action);
    void onDirTypeChanged(char direction);
    void onOCTypesChanged(char offsetFlag);
    bool onKeyShortcutChanged(EditKeyShortcut* editor);

    // The mouse on a cell, for the grid's own mouse handling and for tests.
    void dblClickCell(int32_t row, int32_t fieldId);
    void pressCell(int32_t row, int32_t fieldId);

    // The column index of a field; -1 when not shown.
    int32_t colOf(int32_t fieldId) const;
    const TradeShortKey* rowAt(int32_t row) const;

    EditKeyShortcut& editor() { return m_editor; }
    PopCmbListViewT<ListTradeKeyboardActions>& actionList() { return m_actions; }
    PopCmbListViewT<ListDirTypes>& dirList() { return m_dirs; }
    PopCmbListViewT<ListOCTypes>& ocList() { return m_ocs; }

    int32_t getRowCount() override { return static_cast<int32_t>(m_pending.size()); }
    const wchar_t* getCellText(int32_t row, int32_t fieldId, VXCellValue& value) override;
    void drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override;
    void onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code, POINT pt) override;
    void onListViewRowClicked(VXListView* list, int32_t row, POINT pt) override;

private:
    TradeShortKey* selected();
    // Whether a cell of the field shows the drop-down arrow.
    static bool hasChoices(const TradeShortKey& key, int32_t fieldId);
    void closeLists();

    std::vector<TradeShortKey> m_pending;
    wchar_t m_text[256] = {};
    EditKeyShortcut m_editor{*this};
    PopCmbListViewT<ListTradeKeyboardActions> m_actions{this};
    PopCmbListViewT<ListDirTypes> m_dirs{this};
    PopCmbListViewT<ListOCTypes> m_ocs{this};
};
