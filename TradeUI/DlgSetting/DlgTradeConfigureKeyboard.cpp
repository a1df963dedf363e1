/*
 * Edits the shortcut list of keyboard trading through a working copy that the grid holds. load
 * fills the copy from the configuration and restore from the built-in defaults; the add and delete
 * buttons then change it in place and have the grid refresh its rows. The configuration is touched
 * only by save, which hands over the whole copy.
 */
#include "TradeUI/DlgSetting/DlgTradeConfigureKeyboard.h"

#include "Halvane/Configure/Configs.h"
#include "Include/VXLog.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Theme/VXUITheme.h"

namespace {

// The two buttons, in 96-DPI units.
constexpr int kKeysButtonW = 80, kKeysButtonH = 20;

// A stored entry the program cannot have written (a hand-edited file): an
// action beyond the list becomes none, a code beyond the virtual keys no key,
// so the grid shows and the panel matches only what can be typed.
void sanitize(std::vector<TradeShortKey>& keys) {
    for (TradeShortKey& key : keys) {
        if (key.action > TradeShortKey::kMaxAction) {
            VXLOG_WARN("keyboard shortcut with action {}: shown as none", key.action);
            VX_ASSERT_FAIL();
            key.action = 0;
            key.direction = 0;
            key.offsetFlag = 0;
        }
        // The modifiers go with the key, so no entry is left with Ctrl or Shift alone; its action
        // stays.
        if (key.keyCode > 0xFE) {
            VXLOG_WARN("keyboard shortcut with key code {}: shown without a key", key.keyCode);
            VX_ASSERT_FAIL();
            key.keyCode = 0;
            key.modifiers = 0;
        }
        key.modifiers &= _tagKeyShortcut::kCtrl | _tagKeyShortcut::kShift | _tagKeyShortcut::kAlt;
    }
}

}  // namespace

DlgTradeConfigureKeyboard::DlgTradeConfigureKeyboard(Configs& configs) : DlgTradeConfigureBase(configs) {
    if (VXUITheme* theme = getCurrentTheme()) {
        m_add.setButtonStyle(&theme->whiteButton);
        m_delete.setButtonStyle(&theme->whiteButton);
    }
    addChild(&m_grid);
    addChild(&m_add);
    addChild(&m_delete);
}

void DlgTradeConfigureKeyboard::load() {
    std::vector<TradeShortKey> keys = m_configs.getTradeShortKeys();
    // Only the copy is cleaned; the stored list keeps its odd entries until save replaces it.
    sanitize(keys);
    m_grid.setPending(std::move(keys));
}

void DlgTradeConfigureKeyboard::restore() {
    std::vector<TradeShortKey> keys;
    buildDefaultTradeShortKeys(keys);
    m_grid.setPending(std::move(keys));
}

void DlgTradeConfigureKeyboard::save() { m_configs.setTradeShortKeys(m_grid.pending()); }

void DlgTradeConfigureKeyboard::addRow() {
    m_grid.pending().push_back(TradeShortKey{});
    m_grid.updateRows();
}

void DlgTradeConfigureKeyboard::deleteRow() {
    const int32_t row = m_grid.getSelectedRow();
    // This check has to come before the erase: with no row selected the index is no valid position
    // in the list.
    if (!m_grid.rowAt(row)) {
        showErrorEx(this, kNothingToDelete);
        return;
    }
    m_grid.pending().erase(m_grid.pending().begin() + row);
    // The next row has moved up into the erased index, so a kept selection would let a second
    // click delete a row the user never chose.
    m_grid.setSelectedRow(-1);
    m_grid.updateRows();
}

void DlgTradeConfigureKeyboard::onButtonClicked(VXButtonView* button) {
    if (button == &m_add) addRow();
    else if (button == &m_delete) deleteRow();
}

void DlgTradeConfigureKeyboard::onSize() {
    const RECT r = getRect();
    // Laid out from the bottom up, the grid taking the rest. At scale 1 in a page 400 high the
    // buttons run from 372 to 392 and the grid ends at 364.
    const int top = r.bottom - Y(kMargin) - Y(kKeysButtonH), bottom = top + Y(kKeysButtonH);
    const int delLeft = r.right - X(kMargin) - X(kKeysButtonW);
    m_delete.setRect(RECT{delLeft, top, delLeft + X(kKeysButtonW), bottom});
    const int addLeft = delLeft - X(kMargin) - X(kKeysButtonW);
    m_add.setRect(RECT{addLeft, top, addLeft + X(kKeysButtonW), bottom});
    m_grid.setRect(RECT{r.left, r.top, r.right, top - Y(kMargin)});
}
