/*
 * Lets the user edit a pending list of trade shortcuts, one per row. A press on a choice cell
 * opens a drop-down, and a double click on a key cell opens the key editor. Both report back
 * without a row number, so the row is selected before either opens, and the change is applied to
 * the selected row. Direction and open/close flag exist only for the order action and are reset
 * whenever the action changes.
 */
#include "TradeUI/DlgSetting/GridKeyboard.h"

#include <array>

#include "Halvane/Controls/Themes.h"
#include "Include/VXLog.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXWnd.h"

namespace {

// The arrow's strip at the right end of a choice cell, in 96-DPI units.
constexpr int kArrowStrip = 16;

// Built on first use and kept for the whole run, so lists may refer to the array at any time.
const std::array<ListKeyboardChoices::Choice, TradeShortKey::kMaxAction>& actionChoices() {
    static const auto choices = [] {
        std::array<ListKeyboardChoices::Choice, TradeShortKey::kMaxAction> out{};
        // Codes start at 1 and indexes at 0, so action 1 is stored in out[0]. The uint8_t counter
        // needs kMaxAction below 255, or it would wrap and never end the loop.
        for (uint8_t a = 1; a <= TradeShortKey::kMaxAction; ++a) out[a - 1] = {tradeKeyActionText(a), a};
        return out;
    }();
    return choices;
}

}  // namespace

ListTradeKeyboardActions::ListTradeKeyboardActions(VXUIBase* parent, VXListView::INotify* listener)
    : ListKeyboardChoices(parent, listener, actionChoices()) {}

GridKeyboard::GridKeyboard() : GridKeyboardBase(nullptr, nullptr) {
    // Under a theme of another type the cast gives null, and the grid and its lists keep the
    // styles they have.
    if (auto* theme = dynamic_cast<MainThemes*>(getCurrentTheme())) {
        setListStyle(&theme->gridStyle4.list);
        setHeaderStyle(&theme->gridStyle4.header);
        m_actions.list().setListStyle(&theme->list);
        m_dirs.list().setListStyle(&theme->list);
        m_ocs.list().setListStyle(&theme->list);
    }
    addChild(&m_editor);
    m_editor.hide();
}

GridKeyboard::~GridKeyboard() = default;

void GridKeyboard::setPending(std::vector<TradeShortKey> keys) {
    m_pending = std::move(keys);
    // The old selection is an index into the replaced list and could point at an unrelated
    // shortcut.
    setSelectedRow(-1);
    resetRows();
}

// Gives null for any row outside the list, including -1 for no selection. The pointer leads into
// m_pending and is invalid once that vector is replaced or resized.
const TradeShortKey* GridKeyboard::rowAt(int32_t row) const {
    return row >= 0 && static_cast<size_t>(row) < m_pending.size() ? &m_pending[static_cast<size_t>(row)] : nullptr;
}

TradeShortKey* GridKeyboard::selected() {
    // Dropping const is allowed because this method is not const, so the element itself is
    // modifiable.
    return const_cast<TradeShortKey*>(rowAt(getSelectedRow()));
}

// Translates a field id into its current position among the visible columns, or -1 if it is not
// shown. Positions are looked up each time instead of being assumed fixed.
int32_t GridKeyboard::colOf(int32_t fieldId) const {
    for (int32_t c = 0, n = static_cast<int32_t>(getVisibleCount()); c < n; ++c)
        if (getColFieldID(c) == fieldId) return c;
    return -1;
}

// Used for both drawing and clicking, so an arrow appears exactly where a press opens a list.
bool GridKeyboard::hasChoices(const TradeShortKey& key, int32_t fieldId) {
    return fieldId == kAction || ((fieldId == kDirection || fieldId == kOffset) && key.action == kSendOrder);
}

const wchar_t* GridKeyboard::getCellText(int32_t row, int32_t fieldId, VXCellValue&) {
    const TradeShortKey* key = rowAt(row);
    if (!key) return nullptr;
    // A stored action beyond the list was reset when the page loaded; the
    // text of any other code is the model's.
    return key->getValue(fieldId, m_text);
}

void GridKeyboard::drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) {
    const TradeShortKey* key = rowAt(row.row);
    if (!key) {
        VXLOG_WARN("GridKeyboard::drawItem1: no shortcut at row {} of {}", row.row, m_pending.size());
        VX_ASSERT_FAIL();
        GridKeyboardBase::drawItem1(dc, row, cell);
        return;
    }
    if (!hasChoices(*key, getColFieldID(cell.col))) {
        GridKeyboardBase::drawItem1(dc, row, cell);
        return;
    }
    const int strip = static_cast<int>(kArrowStrip * (getWnd() ? getWnd()->getScaleX() : 1.0f));
    const RECT arrow{cell.cellRect.right - strip, cell.cellRect.top, cell.cellRect.right, cell.cellRect.bottom};
    const ListViewStyle* style = listStyle();
    dc.drawArrowB(arrow, style ? style->text : VXColor(0, 0, 0));
    // Narrows a copy, so the caller's cell keeps its size and the text stays clear of the arrow.
    // At scale 1.5 the strip is 24 wide, and a cell ending at 200 has its text end at 176.
    VXGridCellContext text = cell;
    text.cellRect.right -= strip;
    text.contentRect.right = std::min(text.contentRect.right, text.cellRect.right);
    GridKeyboardBase::drawItem1(dc, row, text);
}

void GridKeyboard::onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code, POINT pt) {
    GridKeyboardBase::onItemMouse(row, cell, code, pt);
    if (cell.col < 0) return;
    if (code == WndMsg::LButtonDblClk) dblClickCell(row.row, getColFieldID(cell.col));
    else if (code == WndMsg::LButtonDown) pressCell(row.row, getColFieldID(cell.col));
}

void GridKeyboard::dblClickCell(int32_t row, int32_t fieldId) {
    const TradeShortKey* key = rowAt(row);
    const int32_t col = colOf(fieldId);
    if (!key || fieldId != kKey || col < 0) return;
    // onKeyShortcutChanged writes to the selected row, so the selection must be set before the
    // editor opens.
    setSelectedRow(row);
    m_editor.open(getCellRect(row, col), *key);
}

void GridKeyboard::pressCell(int32_t row, int32_t fieldId) {
    const TradeShortKey* key = rowAt(row);
    const int32_t col = colOf(fieldId);
    if (!key || col < 0 || !hasChoices(*key, fieldId)) return;
    // The chosen value later goes to the selected row, so this has to come before a list is shown.
    setSelectedRow(row);
    const RECT cell = getCellRect(row, col);
    if (fieldId == kAction) {
        m_actions.list().setCurValue(key->action);
        m_actions.showAt(*this, cell);
    } else if (fieldId == kDirection) {
        m_dirs.list().setCurValue(static_cast<uint8_t>(key->direction));
        m_dirs.showAt(*this, cell);
    } else {
        m_ocs.list().setCurValue(static_cast<uint8_t>(key->offsetFlag));
        m_ocs.showAt(*this, cell);
    }
}

void GridKeyboard::closeLists() {
    if (m_actions.isShown()) m_actions.close();
    if (m_dirs.isShown()) m_dirs.close();
    if (m_ocs.isShown()) m_ocs.close();
}

// Handles all three drop-downs and tells them apart by address. The value is read before the lists
// close; a row without a value only closes them.
void GridKeyboard::onListViewRowClicked(VXListView* list, int32_t row, POINT) {
    uint8_t value = 0;
    bool known = false;
    if (list == &m_actions.list()) known = m_actions.list().valueAt(row, value);
    else if (list == &m_dirs.list()) known = m_dirs.list().valueAt(row, value);
    else if (list == &m_ocs.list()) known = m_ocs.list().valueAt(row, value);
    // The list closes before the row changes, as any chosen drop-down does.
    closeLists();
    if (!known) return;
    if (list == &m_actions.list()) onActionChanged(value);
    else if (list == &m_dirs.list()) onDirTypeChanged(static_cast<char>(value));
    else onOCTypesChanged(static_cast<char>(value));
}

void GridKeyboard::onActionChanged(uint8_t action) {
    TradeShortKey* key = selected();
    // Choosing the current action again changes nothing, which keeps the direction and flag
    // already set.
    if (!key || action == key->action) return;
    if (action > TradeShortKey::kMaxAction) {
        VX_ASSERT_FAIL();
        return;
    }
    key->action = action;
    // Only the order action has a direction and an open/close flag.
    key->direction = action == kSendOrder ? '0' : 0;
    key->offsetFlag = action == kSendOrder ? '0' : 0;
    repaint();
}

void GridKeyboard::onDirTypeChanged(char direction) {
    TradeShortKey* key = selected();
    if (!key) return;
    key->direction = direction;
    repaint();
}

void GridKeyboard::onOCTypesChanged(char offsetFlag) {
    TradeShortKey* key = selected();
    if (!key) return;
    key->offsetFlag = offsetFlag;
    repaint();
}

// Returning true lets the editor close, false keeps it open. A combination counts as taken only if
// both key code and modifiers match another row, so F5 and Ctrl+F5 can coexist.
bool GridKeyboard::onKeyShortcutChanged(EditKeyShortcut* editor) {
    TradeShortKey* key = selected();
    if (!editor || !key) return true;  // nothing to change: the editor may close
    const _tagKeyShortcut typed = editor->key();
    // An empty key skips the search, as any number of rows may have no shortcut.
    if (typed.keyCode != 0) {
        const int32_t self = getSelectedRow();
        for (int32_t r = 0; r < getRowCount(); ++r) {
            const TradeShortKey& other = m_pending[static_cast<size_t>(r)];
            if (r == self || other.keyCode != typed.keyCode || other.modifiers != typed.modifiers) continue;
            showErrorEx(this, kKeyTaken);
            // The box ran a loop of its own: the list may have changed meanwhile.
            if (TradeShortKey* again = selected()) {
                again->keyCode = 0;
                again->modifiers = 0;
            }
            repaint();
            return false;
        }
    }
    // Assigns only the key part of the row; action, direction and flag stay as they are.
    static_cast<_tagKeyShortcut&>(*key) = typed;
    repaint();
    return true;
}
