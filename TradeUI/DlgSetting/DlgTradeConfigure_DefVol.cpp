/*
 * Shows the current varieties as grid rows and lets the user change each one's volume in a
 * floating spin editor. Load copies the configured table into the grid's m_pending; painting and
 * the editor read that copy, a commit writes to it, and save hands it back, so an edit reaches the
 * configuration only through save. Rows are mere positions in a shared list that can change
 * between a count and a paint, while volumes are stored under the variety's own key and so survive
 * a reordering.
 */
#include "TradeUI/DlgSetting/DlgTradeConfigure_DefVol.h"

#include <cmath>
#include <limits>

#include "Halvane/Controls/Themes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "VXCtrl/VXApp.h"
#include "VXQuotation/Variety.h"

using Varietys = TradeCodeInfos::Varietys;

DlgTradeConfigure_DefVol::GridDefVolumes::GridDefVolumes() : GridBase(nullptr, nullptr) {
    applyGridTheme(*this, &MainThemes::gridStyle4);
    addChild(&m_editor);
    m_editor.hide();
    m_editor.edit().setFieldName(L"默认手数");
    m_editor.edit().setStep(1);
    m_editor.edit().setDecimals(0);
    // No default of no lots: 0 is refused as typed, not stored as 1.
    m_editor.setMinValue(1);
    m_editor.setMaxValue(std::numeric_limits<int32_t>::max());
    // Counts the rows at once, so the grid has content before the first recount message.
    updateRows();
}

DlgTradeConfigure_DefVol::GridDefVolumes::~GridDefVolumes() {
    // The editor is a member and dies with the grid; the application must not keep a pointer to it
    // as the floating editor.
    if (VXAppBase::getFloatingEditor() == &m_editor) VXAppBase::setFloatingEditor(nullptr);
}

int32_t DlgTradeConfigure_DefVol::GridDefVolumes::getDefVolume(const std::shared_ptr<VarietyBase>& variety) {
    if (!variety || !variety->getKey()) {
        VX_ASSERT_FAIL();
        return 1;
    }
    // Looks up with find, not operator[], so merely painting a row adds no entry that save would
    // then write.
    const auto found = m_pending.find(variety->getKey());
    return found == m_pending.end() ? 1 : found->second;
}

void DlgTradeConfigure_DefVol::GridDefVolumes::setDefVolume(const std::shared_ptr<VarietyBase>& variety,
                                                           int32_t volume) {
    if (!variety || !variety->getKey()) {
        VX_ASSERT_FAIL();
        return;
    }
    m_pending[variety->getKey()] = volume < 1 ? 1 : volume;
}

std::shared_ptr<VarietyBase> DlgTradeConfigure_DefVol::GridDefVolumes::varietyAt(int32_t row) {
    // A list replaced since the count may be shorter: no record from the list.
    if (row < 0 || static_cast<size_t>(row) >= Varietys::getVarietyCount()) return nullptr;
    return Varietys::getVariety(static_cast<size_t>(row));
}

// Sets m_rows, which getRowCount returns, before the base refreshes. Clearing m_missingRows lets a
// row that is still missing be reported once more after each refresh.
void DlgTradeConfigure_DefVol::GridDefVolumes::updateRows() {
    m_rows = static_cast<int32_t>(Varietys::getVarietyCount());
    m_missingRows.clear();
    GridBase::updateRows();
}

const wchar_t* DlgTradeConfigure_DefVol::GridDefVolumes::getCellText(int32_t row, int32_t fieldId, VXCellValue&) {
    const std::shared_ptr<VarietyBase> variety = varietyAt(row);
    if (!variety) {
        // One record per row and refresh, not one per cell and paint.
        if (row >= 0 && m_missingRows.insert(row).second) {
            VXLOG_WARN("default volumes: no variety at row {} of {}", row, m_rows);
            VX_ASSERT_FAIL();
        }
        return nullptr;
    }
    // The text is held in m_text, because the local variety reference ends with this call. The
    // returned pointer is good only until the next call overwrites m_text.
    if (fieldId == kVolume) m_text = std::to_wstring(getDefVolume(variety));
    else m_text = variety->getCellText(fieldId);
    return m_text.c_str();
}

void DlgTradeConfigure_DefVol::GridDefVolumes::onItemMouse(VXListRowContext& row, VXGridCellContext& cell,
                                                          uint32_t code, POINT pt) {
    GridBase::onItemMouse(row, cell, code, pt);
    if (code != WndMsg::LButtonDblClk || cell.col < 0 || getColFieldID(cell.col) != kVolume) return;
    // Left and right come from the cell, top and bottom from the row, so the editor covers the
    // row's full height.
    openEditor(row.row, RECT{cell.cellRect.left, row.rowRect.top, cell.cellRect.right, row.rowRect.bottom});
}

void DlgTradeConfigure_DefVol::GridDefVolumes::openEditor(int32_t row, const RECT& cell) {
    std::shared_ptr<VarietyBase> variety = varietyAt(row);
    if (!variety) {
        VX_ASSERT_FAIL();
        return;
    }
    // Remembers the variety, not the row number: if the list is replaced while the editor is open,
    // the commit still goes to the variety that was double-clicked, and the shared pointer keeps
    // it alive until then.
    m_edited = std::move(variety);
    // The editor starts from what the cell shows, so an unchanged commit keeps it.
    const double shown = getDefVolume(m_edited);
    m_editor.setInitialValue(shown);
    VXAppBase::setFloatingEditor(&m_editor);
    // Adds two row heights on the right, one for each button: a cell 80 wide and 20 high gets an
    // editor 120 wide.
    m_editor.setRect(RECT{cell.left, cell.top, cell.right + 2 * (cell.bottom - cell.top), cell.bottom});
    m_editor.show();
    m_editor.setValue(shown);
    m_editor.setFocus();
    m_editor.selAll();
}

bool DlgTradeConfigure_DefVol::GridDefVolumes::onPopModified(EditorPart* edit) {
    if (!edit || !m_edited) {
        VX_ASSERT_FAIL();
        return true;
    }
    // An empty cell is no volume: refused with the field's box, the editor stays.
    // Any other text reached here as a whole volume the editor's range holds.
    if (edit->getEditText().empty()) return edit->takeValue().has_value();
    // Fractions are cut, not rounded: 2.9 gives 2. The upper limit is tested before the cast,
    // since converting a double beyond the int32_t range is undefined; 3000000000 becomes
    // 2147483647.
    const double typed = std::trunc(edit->getValue());
    const int32_t volume = typed >= std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                         : static_cast<int32_t>(typed < 1 ? 1 : typed);
    setDefVolume(m_edited, volume);
    repaint();
    return true;
}

DlgTradeConfigure_DefVol::DlgTradeConfigure_DefVol(Configs& configs)
    : VXUIBaseWndMsg<DlgTradeConfigureBase, kMsgRecount>(configs) {
    addChild(&m_grid);
}

void DlgTradeConfigure_DefVol::load() { m_grid.pending() = m_configs.getDefVolumes(); }

// Empties the working table, so each row shows 1. The configuration keeps its old entries until
// save replaces them with this empty table.
void DlgTradeConfigure_DefVol::restore() {
    m_grid.pending().clear();
    m_grid.repaint();
}

void DlgTradeConfigure_DefVol::save() { m_configs.setDefVolumes(m_grid.pending()); }

void DlgTradeConfigure_DefVol::onSize() { m_grid.setRect(getRect()); }

void DlgTradeConfigure_DefVol::onUserWndMsg(uint32_t id, const void* payload) {
    if (id == kMsgRecount) {
        // A recount changes only the number of rows; pending volumes stay, including those not yet
        // saved.
        m_grid.updateRows();
        return;
    }
    VXUIBaseWndMsg<DlgTradeConfigureBase, kMsgRecount>::onUserWndMsg(id, payload);
}
