/*
 * Shows the stop-profit/loss lines of the watcher the dialog is editing and lets the user change
 * them in place. A press or click records the cell with setEditCell, then opens a number editor, a
 * price editor or a drop-down list over it. The result comes back through onSpnModifing,
 * onPriceMoifing or onListViewRowClicked, which look the line up again from the recorded row and
 * write it under the watcher's exclusive lock. The edit cell therefore has to be set before a
 * pop-up opens, because the commit code learns from it alone which line and value are meant.
 */
#include "TradeUI/DlgReport/GridStopPL.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "Halvane/Controls/Themes.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/FieldStyle.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/TradeType.h"
#include "TradeUI/DlgReport/CellIcon.h"
#include "TradeUI/DlgReport/DlgStopProfitLoss.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/WndMsg.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "VXQuotation/QuoteData.h"
#include "VXQuotation/CodeInfo.h"

namespace {

// The columns whose value is picked from a drop-down. Painting the arrow and shortening the text
// both depend on this test, so a new list column has to be added here to get both.
bool isListField(int32_t field) {
    return field == GridStopPL::kFieldLossPriceType || field == GridStopPL::kFieldProfitPriceType ||
           field == GridStopPL::kFieldValidity;
}

// The largest trailing step a line keeps.
constexpr double kMaxFloatStep = std::numeric_limits<uint32_t>::max();

}  // namespace

// The row number is itself the ValidDateType value, so the rows cannot be reordered without a
// mapping here and in onValidDateTypeChanged.
std::wstring ListValidDateTypes::getRowText(int32_t row) {
    if (row < 0 || row > 1) return {};
    return ::toText(static_cast<ValidDateType>(row));
}

bool GridStopPLPriceEdit::inc(int32_t n) {
    if (getText().empty()) {
        // The price is filled in first so that the base class has a number to step from. A missing
        // quote and an invalid latest price both start from 0.
        const QuoteDataPtr quote = m_key ? TradeQuotes::find(m_key) : nullptr;
        const double last = quote ? quote->getNewPrice() : 0;
        setValueText(isValidValue(last) ? last : 0);
    }
    return VXEditPrice::inc(n);
}

GridStopPL::GridStopPL(DlgStopProfitLoss& dlg)
    : GridStopPLBase(nullptr, nullptr), m_dlg(dlg), m_delete(VXBitmap::create(L"BtnDel.png")) {
    applyGridTheme(*this, &MainThemes::gridStyle4);
    // Both editors are children for the grid's whole life and stay hidden until openSpin or
    // openPrice places one over a cell.
    for (VXUIBase* editor : {static_cast<VXUIBase*>(&m_spin), static_cast<VXUIBase*>(&m_price)}) {
        addChild(editor);
        editor->hide();
    }
}

// The floating editor is an application-wide pointer, while the editors are members that die with
// the grid. Clearing it here keeps it from dangling; an editor belonging to something else is left
// alone.
GridStopPL::~GridStopPL() {
    for (VXUIBase* editor : {static_cast<VXUIBase*>(&m_spin), static_cast<VXUIBase*>(&m_price)})
        if (VXAppBase::getFloatingEditor() == editor) VXAppBase::setFloatingEditor(nullptr);
}

int32_t GridStopPL::getRowCount() {
    const StopProfitLossRef& watcher = m_dlg.editedWatcher();
    if (!watcher) {
        VX_ASSERT_FAIL();
        return 0;
    }
    return static_cast<int32_t>(watcher->entryCount());
}

// Turns a row into its line at the moment of the call. Rows shift when a line is removed, so
// handlers keep the row number and ask again instead of storing the line.
StopProfitLossInfoRef GridStopPL::lineAt(int32_t row) const {
    const StopProfitLossRef& watcher = m_dlg.editedWatcher();
    if (!watcher || row < 0) return nullptr;
    const std::vector<StopProfitLossInfoRef> lines = watcher->getEntries();
    return static_cast<size_t>(row) < lines.size() ? lines[static_cast<size_t>(row)] : nullptr;
}

int32_t GridStopPL::colOf(int32_t fieldId) {
    for (int32_t c = 0, n = getColCount(); c < n; ++c)
        if (getColFieldID(c) == fieldId) return c;
    return -1;
}

std::wstring GridStopPL::getItemText(int32_t row, int32_t fieldId) {
    // Held by value and declared before the lock, so the watcher and its mutex outlive the lock
    // that is released on return.
    const StopProfitLossRef watcher = m_dlg.editedWatcher();
    const StopProfitLossInfoRef line = lineAt(row);
    if (!watcher || !line) return {};
    wchar_t buf[64] = {};
    const uint8_t decimals = watcher->getPriceDecimals();
    std::shared_lock lock(watcher->lock());
    switch (fieldId) {
    case kFieldTime: return toTextDateTime(line->creationTime, buf);
    case kFieldVolume: return std::to_wstring(line->volume);
    case kFieldLoss: return toTextValueFixed(line->loss.price, decimals, buf);
    case kFieldFloat: return std::to_wstring(line->loss.floatStep);
    case kFieldLossPriceType: return ::toText(static_cast<PriceType>(line->loss.closePriceType));
    case kFieldProfit: return toTextValueFixed(line->profit.price, decimals, buf);
    case kFieldProfitPriceType: return ::toText(static_cast<PriceType>(line->profit.closePriceType));
    case kFieldValidity:
        // Stored values 0 to 2 are turned into text, although the drop-down writes just 0 or 1.
        if (line->validity > 2) {
            VX_ASSERT_FAIL();
            return {};
        }
        return ::toText(static_cast<ValidDateType>(line->validity));
    default: return {};
    }
}

const wchar_t* GridStopPL::getCellText(int32_t row, int32_t fieldId, VXCellValue&) {
    // The returned pointer refers to m_text, so it is good until the next call overwrites that
    // member.
    m_text = getItemText(row, fieldId);
    return m_text.c_str();
}

void GridStopPL::drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) {
    const int32_t field = getColFieldID(cell.col);
    // The icon column returns before the base class draws, so it gets no text.
    if (field == kFieldDelete) {
        if (m_delete) dc.drawBitmap(m_delete.get(), cellIconRect(m_delete.get(), cell.cellRect, getWnd()));
        return;
    }
    if (isListField(field)) {
        // The arrow's box is centred in a square of kArrowArea units, kArrowInset from the right
        // edge. At scale 1, a cell with right edge 100, top 0 and bottom 24 gives right 96, side
        // 16, h 9 and top 7, so the arrow fills x 83 to 93 and y 7 to 16.
        const float s = getWnd() ? getWnd()->getScaleX() : 1.0f;
        const int right = cell.cellRect.right - static_cast<int>(kArrowInset * s);
        const int side = static_cast<int>(kArrowArea * s);
        const int h = std::min(side, static_cast<int>(0.618 * side));
        const int top = (cell.cellRect.top + cell.cellRect.bottom - h) / 2;
        const ListViewStyle* style = listStyle();
        dc.drawArrowB(RECT{right - side + (side - h) / 2, top, right - (side - h) / 2, top + h},
                      style ? style->text : VXColor(0, 0, 0));
    }
    GridStopPLBase::drawItem1(dc, row, cell);
}

void GridStopPL::drawCellText(VXDC& dc, const wchar_t* text, const VXGridCellContext& cell) {
    RECT rect = cell.contentRect;
    // Ends the text where the arrow's square begins, so that a long text does not run under it.
    // The two constants add up to 20 units, which is 30 pixels at scale 1.5.
    if (isListField(getColFieldID(cell.col))) {
        const float s = getWnd() ? getWnd()->getScaleX() : 1.0f;
        rect.right = std::min(rect.right, cell.cellRect.right - static_cast<int>((kArrowInset + kArrowArea) * s));
    }
    getTextContext(dc, text, rect, getColAlign(cell.col));
}

void GridStopPL::onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code, POINT pt) {
    if (cell.col < 0) return;
    onCellMouse(row.row, getColFieldID(cell.col), code, cell.cellRect, pt);
}

// Handles the cells that react to the button going down: the three drop-downs and the delete icon.
// Volume, prices and trailing step fall through to default here and open from onCellClicked
// instead.
void GridStopPL::onCellMouse(int32_t row, int32_t fieldId, uint32_t code, const RECT& cell, POINT pt) {
    if (row < 0 || row >= getRowCount()) return;
    if (code != WndMsg::LButtonDown && code != WndMsg::LButtonDblClk) return;
    VXWnd* wnd = getWnd();
    switch (fieldId) {
    case kFieldLossPriceType:
    case kFieldProfitPriceType: {
        setEditCell(row, fieldId);
        const StopProfitLossInfoRef line = lineAt(row);
        const StopProfitLossRef& watcher = m_dlg.editedWatcher();
        if (line && watcher) {
            // Marks the line's current type in the list before it is shown. A type the list does
            // not offer leaves the list's selection as it was. The lock ends with this block, so
            // the pop-up opens without it.
            std::shared_lock lock(watcher->lock());
            const uint8_t type = fieldId == kFieldLossPriceType ? line->loss.closePriceType : line->profit.closePriceType;
            for (uint8_t t : PriceTypeList::kTypes)
                if (t == type) m_priceTypes.list().setPriceType(type);
        }
        if (wnd && wnd->getHWND()) m_priceTypes.showAt(*this, cell);
        return;
    }
    case kFieldValidity:
        setEditCell(row, fieldId);
        if (wnd && wnd->getHWND()) m_validities.showAt(*this, cell);
        return;
    case kFieldDelete:
        // Just the icon deletes, not the whole cell, so a press beside it does nothing.
        if (cellIconHit(m_delete.get(), cell, wnd, pt)) m_dlg.delInfo(row);
        return;
    default: return;
    }
}

void GridStopPL::onGridViewItemClicked(int32_t row, int32_t col, const RECT& cell, POINT pt) {
    if (col >= 0) onCellClicked(row, getColFieldID(col), cell);
    GridStopPLBase::onGridViewItemClicked(row, col, cell, pt);
}

void GridStopPL::onCellClicked(int32_t row, int32_t fieldId, const RECT& cell) {
    const StopProfitLossRef watcher = m_dlg.editedWatcher();
    const StopProfitLossInfoRef line = lineAt(row);
    if (!watcher || !line) return;
    // Without instrument data no editor opens for any column, since the price editor needs its
    // tick and decimals.
    const CodeInfoPtr info = watcher->code ? watcher->code.getCodeInfo() : nullptr;
    if (!info) {
        VX_ASSERT_FAIL();
        return;
    }
    uint32_t volume = 0, floatStep = 0;
    double loss = INVALID_VALUE, profit = INVALID_VALUE;
    {
        // Copies the values and lets go of the lock before an editor opens. The commit handlers
        // take the same lock exclusively on this thread, so one running while it was still held
        // shared would block forever.
        std::shared_lock lock(watcher->lock());
        volume = line->volume;
        floatStep = line->loss.floatStep;
        loss = line->loss.price;
        profit = line->profit.price;
    }
    switch (fieldId) {
    case kFieldVolume:
        setEditCell(row, fieldId);
        openSpin(cell, volume, getInfoMaxVol(*watcher, *line), L"数量");
        return;
    case kFieldLoss:
    case kFieldProfit:
        setEditCell(row, fieldId);
        openPrice(cell, fieldId == kFieldLoss ? loss : profit, info, watcher->code);
        return;
    case kFieldFloat:
        // A trailing step can be entered only once the line has a stop-loss price. onPriceMoifing
        // keeps the other half of this rule by zeroing the step when that price is cleared.
        if (!isValidSPLPrice(loss)) return;
        setEditCell(row, fieldId);
        openSpin(cell, floatStep, kMaxFloatStep, L"浮动止损");
        return;
    default: return;
    }
}

// Serves volume and trailing step, both whole numbers from 0 up. The text is selected last, after
// the value is in place, so that typing replaces it.
void GridStopPL::openSpin(const RECT& cell, double value, double maximum, const wchar_t* fieldName) {
    m_spin.setStep(1);
    m_spin.setDecimals(0);
    m_spin.setRange(0, maximum);
    m_spin.setFieldName(fieldName);
    m_spin.setInitialValue(value);
    VXAppBase::setFloatingEditor(&m_spin);
    m_spin.setRect(cell);
    m_spin.show();
    m_spin.setValue(value);
    m_spin.setFocus();
    m_spin.selAll();
}

void GridStopPL::openPrice(const RECT& cell, double price, const CodeInfoPtr& info, const CodeKey& key) {
    if (isValidValue(info->priceTick)) m_price.setStep(info->priceTick);
    m_price.setDecimals(info->priceDecimals);
    // The range is left open, negative prices included, because checkPriceValid in the dialog
    // judges the price when it is committed.
    m_price.setRange(std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
    m_price.setCode(key);
    VXAppBase::setFloatingEditor(&m_price);
    m_price.setRect(cell);
    m_price.show();
    // A line without a price opens an empty box instead of showing the invalid marker as a number.
    // Stepping that empty box then starts from the latest price of the key set above.
    if (isValidSPLPrice(price)) {
        m_price.setInitialValue(price);
        m_price.setValue(price);
    } else {
        m_price.clearInitialValue();
        m_price.clear();
    }
    m_price.setFocus();
    m_price.selAll();
}

// With 10 available and lines of 3 and 4, the line of 4 sees others = 7 - 4 = 3 and may take up to
// 7. Once the other lines use up everything available, the result is 0 and not a wrapped negative
// number.
uint32_t GridStopPL::getInfoMaxVol(const StopProfitLoss& watcher, const StopProfitLossInfo& line) {
    uint64_t total = 0;
    uint32_t own = 0;
    {
        std::shared_lock lock(watcher.lock());
        total = watcher.getVolumeUnsafe();
        own = line.volume;
    }
    // The subtraction below is unsigned, so a total smaller than the line's own volume has to be
    // stopped here.
    if (total < own) {
        VX_ASSERT_FAIL();
        return 0;
    }
    const int64_t others = static_cast<int64_t>(total - own);
    const int64_t available = m_dlg.available();
    return others < available ? static_cast<uint32_t>(available - others) : 0;
}

// Commits the number editor. A refused value gives false and changes nothing; a line that is gone
// gives true, as nothing is left to correct.
bool GridStopPL::onSpnModifing(VXEditNumeric* edit) {
    const StopProfitLossRef watcher = m_dlg.editedWatcher();
    const StopProfitLossInfoRef line = lineAt(m_editRow);
    if (!watcher || !line || !edit) {
        VX_ASSERT_FAIL();
        return true;
    }
    // Taken as typed or refused naming the column, never capped: the lines'
    // total may have changed since the editor opened, so the bound is asked now.
    edit->setStep(1);
    edit->setDecimals(0);
    if (m_editField == kFieldVolume) {
        edit->setRange(0, getInfoMaxVol(*watcher, *line));
        edit->setFieldName(L"数量");
    } else {
        edit->setRange(0, kMaxFloatStep);
        edit->setFieldName(L"浮动止损");
    }
    // An emptied trailing step is no trail; an emptied volume is refused.
    const bool none = m_editField == kFieldFloat && edit->getEditText().empty();
    const std::optional<double> typed = none ? std::optional<double>(0.0) : edit->takeValue();
    if (!typed) return false;
    // Both ranges set above end within uint32_t, so the conversion loses nothing but a fraction,
    // and setDecimals(0) allows none.
    const auto v = static_cast<uint32_t>(*typed);
    switch (m_editField) {
    case kFieldVolume: {
        // A volume of 0 means removing the line. The row count then drops and the rows below move
        // up, hence updateRows as well as the repaint.
        if (v > 0) {
            std::unique_lock lock(watcher->lock());
            line->volume = v;
        } else {
            watcher->delInfo(line);
            updateRows();
        }
        break;
    }
    case kFieldFloat: {
        std::unique_lock lock(watcher->lock());
        line->loss.floatStep = v;
        break;
    }
    default: VX_ASSERT_FAIL(); break;
    }
    repaint();
    return true;
}

bool GridStopPL::onPriceMoifing(GridStopPLPriceEdit* edit) {
    const StopProfitLossRef watcher = m_dlg.editedWatcher();
    const StopProfitLossInfoRef line = lineAt(m_editRow);
    if (!watcher || !line || !edit) {
        VX_ASSERT_FAIL();
        return true;
    }
    // An emptied box stands for no price, and it passes through the same dialog check as a typed
    // one.
    const double price = edit->getText().empty() ? INVALID_VALUE : edit->getValue();
    if (m_editField != kFieldLoss && m_editField != kFieldProfit) {
        VX_ASSERT_FAIL();
        return true;
    }
    const bool isLoss = m_editField == kFieldLoss;
    // Checked before the lock is taken, so the line keeps its old price on a refusal and the
    // message box never waits with the watcher locked.
    const DlgStopProfitLoss::PriceCheck check = m_dlg.checkPriceValid(price, isLoss);
    if (!check.ok) {
        showErrorEx(this, check.message.c_str());
        return false;
    }
    {
        std::unique_lock lock(watcher->lock());
        if (isLoss) {
            line->loss.price = price;
            // A trail needs a stop-loss to move.
            if (!isValidSPLPrice(price)) line->loss.floatStep = 0;
        } else {
            line->profit.price = price;
        }
    }
    repaint();
    return true;
}

// Both drop-downs report here and are told apart by the address of their list. The pop-up is
// closed before the choice is written.
void GridStopPL::onListViewRowClicked(VXListView* list, int32_t row, POINT) {
    if (list == &m_priceTypes.list()) {
        m_priceTypes.close();
        onPriceTypeChanged(row);
    } else if (list == &m_validities.list()) {
        m_validities.close();
        onValidDateTypeChanged(row);
    }
}

void GridStopPL::onPriceTypeChanged(int32_t row) {
    const StopProfitLossRef watcher = m_dlg.editedWatcher();
    const StopProfitLossInfoRef line = lineAt(m_editRow);
    if (!watcher || !line) return;
    // The row is a position in kTypes, not the type itself: row 1 stores the second entry, not 1.
    // A row outside the table stores 0.
    const uint8_t type =
        row >= 0 && static_cast<size_t>(row) < PriceTypeList::kTypes.size() ? PriceTypeList::kTypes[static_cast<size_t>(row)] : 0;
    {
        std::unique_lock lock(watcher->lock());
        if (m_editField == kFieldLossPriceType) line->loss.closePriceType = type;
        else if (m_editField == kFieldProfitPriceType) line->profit.closePriceType = type;
        else VX_ASSERT_FAIL();
    }
    repaint();
}

void GridStopPL::onValidDateTypeChanged(int32_t row) {
    const StopProfitLossRef watcher = m_dlg.editedWatcher();
    const StopProfitLossInfoRef line = lineAt(m_editRow);
    if (!watcher || !line) return;
    if (m_editField != kFieldValidity) VX_ASSERT_FAIL();
    {
        std::unique_lock lock(watcher->lock());
        // Row 0 stores 0 and every other row stores 1, matching the order of ListValidDateTypes.
        line->validity = row == 0 ? 0 : 1;
    }
    repaint();
}
