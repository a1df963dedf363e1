#pragma once
// The default-volume page ("默认手数") of the trade settings dialog: one row per
// variety of the trade front's current list, with the volume an order panel
// fills in when an instrument of that variety is chosen. The page edits a
// working copy of the configuration's table; "确定" replaces the table with it
// whole, so entries of varieties no longer listed are kept.
//
// UI thread only. The rows are counted when the grid refreshes (at the latest
// on 4102) and every cell reads the list current at paint time.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Data/HeaderData.h"
#include "Halvane/MsgCenter/VXUIBaseWndMsg.h"
#include "Halvane/MsgCenter/VXWndMsgHandler.h"
#include "TradeUI/DlgSetting/DlgTradeConfigureBase.h"
#include "VXCtrl/Controls/VXEditNumeric.h"
#include "VXCtrl/Controls/VXPopSpinEdit.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXGridViewTextT.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXHeaderFieldsLoaderT.h"
#include "VXCtrl/List/VXListViewHover.h"

class VarietyBase;

class DlgTradeConfigure_DefVol : public VXUIBaseWndMsg<DlgTradeConfigureBase, kMsgRecount> {
public:
    // The columns, built into the program (no header key, no stored layout).
    struct FieldValues {
        static constexpr const char* kList = "品种名称,8117,120,1,2|品种代码,8118,120,1,2|默认手数,8119,80,2,1|";
    };
    enum Field : int32_t { kName = 8117, kCode = 8118, kVolume = 8119 };

    using GridBase = VXHeaderFieldsLoaderT<
        VXGridViewTextT<VXHeaderCtrlDataT<VXListViewHover<VXGridViewHeader>, HeaderData>>, FieldValues>;

    class GridDefVolumes : public GridBase {
    public:
        GridDefVolumes();
        ~GridDefVolumes() override;

        // The pending volume of a variety, 1 without an entry.
        int32_t getDefVolume(const std::shared_ptr<VarietyBase>& variety);
        // Sets the pending volume; below 1 becomes 1 (no order has fewer lots).
        void setDefVolume(const std::shared_ptr<VarietyBase>& variety, int32_t volume);
        Configs::DefVolumes& pending() { return m_pending; }

        // The variety of a row of the current list, or null.
        std::shared_ptr<VarietyBase> varietyAt(int32_t row);

        int32_t getRowCount() override { return m_rows; }
        void updateRows() override;
        const wchar_t* getCellText(int32_t row, int32_t fieldId, VXCellValue& value) override;
        // A left double click on a volume cell opens the editor there.
        void onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code, POINT pt) override;
        using EditorPart = VXSpinEditPopPartT<VXEditNumeric>;
        // The editor's commit; the value always takes.
        bool onPopModified(EditorPart* edit);

        using Editor = VXPopFocusSpinT<VXEditNumeric, GridDefVolumes, &GridDefVolumes::onPopModified>;
        Editor& editor() { return m_editor; }
        const std::shared_ptr<VarietyBase>& editedVariety() const { return m_edited; }
        // Opens the editor over a row's volume cell, widened to the right for
        // its two buttons.
        void openEditor(int32_t row, const RECT& cell);

    private:
        Configs::DefVolumes m_pending;
        std::shared_ptr<VarietyBase> m_edited;
        Editor m_editor{nullptr, this};
        int32_t m_rows = 0;              // counted at the last refresh
        std::set<int32_t> m_missingRows;  // reported since the last refresh
        std::wstring m_text;             // the text of the cell being drawn
    };

    explicit DlgTradeConfigure_DefVol(Configs& configs);

    void load() override;
    void restore() override;
    void save() override;
    void onSize() override;
    void onUserWndMsg(uint32_t id, const void* payload) override;

    GridDefVolumes& grid() { return m_grid; }

private:
    GridDefVolumes m_grid;
};
