/*
 * Lists varieties and option months for drop-downs, with the current choice kept in the list, not
 * in the combo. VarietyListBase switches between the whole catalogue and the stored result of a
 * search; the two variety lists supply count, row and search for futures or options and paint the
 * rows. Catalogue rows are looked up anew at each call, so a row number can outlive its row and a
 * null has to be handled. The month list works the same way over one option variety's underlying
 * groups. Owners hear of a change through notifyOwner or OptionMonthView::selectRow.
 */
#include "Halvane/Controls/ComboVariety.h"

#include <fmt/format.h>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/StyleRecords.h"
#include "VXQuotation/CodeInfos.h"

namespace {

constexpr UINT kVarietyRowFormat = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;

void drawVarietyText(VXDC& dc, const ListViewStyle* style, RECT r, const std::wstring& text) {
    if (text.empty()) return;
    if (style) dc.setTextColor(style->text);
    dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &r, kVarietyRowFormat);
}

}  // namespace

// ---------------------------------------------------------------------------

void VarietyListBase::setFilter(const std::wstring& upper) {
    // m_filtering tells a search without matches from no search at all: with nothing found the
    // list has 0 rows rather than the whole catalogue.
    m_filtering = !upper.empty();
    m_found = m_filtering ? find(upper) : std::vector<VarietyPtr>();
    resetRows();
}

int32_t VarietyListBase::getRowCount() {
    return static_cast<int32_t>(m_filtering ? m_found.size() : catalogueCount());
}

VarietyPtr VarietyListBase::getRowVariety(int32_t row) {
    if (row < 0 || row >= getRowCount()) return nullptr;
    const auto n = static_cast<size_t>(row);
    return m_filtering ? m_found[n] : catalogueRow(n);
}

std::wstring VarietyListBase::getRowText(int32_t row) {
    const VarietyPtr v = getRowVariety(row);
    return v ? v->getProductNameW() : std::wstring();
}

// Compares pointers, so the current variety is found only as the same object. The result is -1
// when a filter hides it or none is chosen.
int32_t VarietyListBase::getCurRow() {
    if (!m_cur) return -1;
    for (int32_t row = 0, n = getRowCount(); row < n; ++row)
        if (getRowVariety(row) == m_cur) return row;
    return -1;
}

// text is written only when a variety comes back, so callers must test the result before using
// their rectangle.
VarietyPtr VarietyListBase::rowToDraw(const VXListRowContext& ctx, RECT& text) {
    VarietyPtr v = getRowVariety(ctx.row);
    if (!v) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    text = ctx.contentRect;
    text.left += static_cast<int32_t>(4 * scaleX());
    return v;
}

size_t ComboVarietyList::catalogueCount() {
    const auto codes = CodeInfos::getInstance().getTradeCodeInfos();
    return codes ? codes->varietys().futureVarieties().size() : 0;
}

VarietyPtr ComboVarietyList::catalogueRow(size_t n) { return TradeCodeInfos::Varietys::getFutureVariety(n); }

std::vector<VarietyPtr> ComboVarietyList::find(const std::wstring& upper) {
    return CodeInfos::getInstance().findTradeCodes(upper);
}

void ComboVarietyList::drawRow1(VXDC& dc, VXListRowContext& ctx) {
    RECT r;
    const VarietyPtr v = rowToDraw(ctx, r);
    if (!v) return;
    drawVarietyText(dc, listStyle(), r, v->getVarietyCode());
    // r already holds the 4-unit inset, so kNameOffset counts from the code's left edge, not from
    // the row's.
    r.left += static_cast<int32_t>(kNameOffset * scaleX());
    drawVarietyText(dc, listStyle(), r, v->getProductNameW());
}

size_t OptionVarietyList::catalogueCount() {
    const auto codes = CodeInfos::getInstance().getTradeCodeInfos();
    return codes ? codes->varietys().optionVarieties().size() : 0;
}

VarietyPtr OptionVarietyList::catalogueRow(size_t n) { return TradeCodeInfos::Varietys::getOptionVariety(n); }

std::vector<VarietyPtr> OptionVarietyList::find(const std::wstring& upper) {
    return CodeInfos::getInstance().findTradeCodesEx(upper);
}

void OptionVarietyList::drawRow1(VXDC& dc, VXListRowContext& ctx) {
    RECT r;
    const VarietyPtr v = rowToDraw(ctx, r);
    if (!v) return;
    drawVarietyText(dc, listStyle(), r, v->getProductNameW());
}

void OptionVarietyList::drawRow0(VXDC& dc, VXListRowContext& ctx) {
    const ListViewStyle* s = listStyle();
    const int32_t hot = hoverRow();
    // Hover outranks the choice: with row 5 hovered and row 2 current, row 5 alone gets the fill;
    // with no hover (-1), row 2 gets it.
    const bool chosen = hot < 0 && curVariety() && getRowVariety(ctx.row) == curVariety();
    if (s && (ctx.row == hot || chosen) && !s->selBackground.isNone()) {
        dc.fillRectA(ctx.rowRect, s->selBackground);
        return;
    }
    VarietyListBase::drawRow0(dc, ctx);
}

// ---------------------------------------------------------------------------

ComboVarietyView::ComboVarietyView(VXUIBase* parent, INotify* owner) : VarietyComboT(parent), m_owner(owner) {
    dropList().setCurVariety(TradeCodeInfos::Varietys::getFutureVariety(0));
    updateText();
}

void ComboVarietyView::notifyOwner() {
    if (m_owner) m_owner->onVarietyChanged(this, getVariety());
}

OptionVarietyView::OptionVarietyView(VXUIBase* parent, INotify* owner) : VarietyComboT(parent), m_owner(owner) {
    dropList().setCurVariety(TradeCodeInfos::Varietys::getOptionVariety(0));
    updateText();
}

void OptionVarietyView::notifyOwner() {
    if (m_owner) m_owner->onOptionVarietyChanged(this, getVariety());
}

void OptionVarietyView::openDropDown() {
    if (isDropped()) return;
    // The filter goes first so that getCurRow searches all option varieties; a leftover one could
    // hide the current row. The second isDropped test covers an open that did not happen. Hovering
    // the current row at the end makes drawRow0 highlight it.
    dropList().setFilter(std::wstring());
    VarietyComboT::openDropDown();
    if (!isDropped()) return;
    const int32_t row = dropList().getCurRow();
    if (row < 0) return;
    dropList().scrollToRowMid(row);
    dropList().setHover(row);
}

// ---------------------------------------------------------------------------

void OptionMonthList::setVariety(std::shared_ptr<VarietyOption> variety, Series series) {
    // m_variety is stored before group 0 is read from it. A given series wins and is not checked
    // against the variety; if it belongs elsewhere, getCurRow gives -1. With neither, the choice
    // becomes null.
    m_variety = std::move(variety);
    if (series) m_cur = std::move(series);
    else m_cur = m_variety ? m_variety->getUnderlyingGroup(0) : nullptr;
    resetRows();
}

OptionMonthList::Series OptionMonthList::getRowSeries(int32_t row) const {
    if (!m_variety || row < 0) return nullptr;
    return m_variety->getUnderlyingGroup(static_cast<size_t>(row));
}

std::wstring OptionMonthList::seriesText(const OptionGroupByUnderlying& series) {
    // Serves both the list rows and the closed field, so they read alike: 12 days left gives the
    // month text followed by "(剩12天)".
    return to_wide(fmt::format("{}(剩{}天)", series.getMonthText(), series.getDaysToExpiry()));
}

int32_t OptionMonthList::getRowCount() {
    return m_variety ? static_cast<int32_t>(m_variety->getUnderlyingGroupCount()) : 0;
}

std::wstring OptionMonthList::getRowText(int32_t row) {
    const Series s = getRowSeries(row);
    return s ? seriesText(*s) : std::wstring();
}

int32_t OptionMonthList::getCurRow() {
    if (!m_cur) return -1;
    for (int32_t row = 0, n = getRowCount(); row < n; ++row)
        if (getRowSeries(row) == m_cur) return row;
    return -1;
}

void OptionMonthList::drawRow1(VXDC& dc, VXListRowContext& ctx) {
    if (!getRowSeries(ctx.row)) {
        VX_ASSERT_FAIL();
        return;
    }
    VXComboBoxListCheck::drawRow1(dc, ctx);
}

OptionMonthView::OptionMonthView(VXUIBase* parent, INotify* owner)
    : VXUIBaseFrame<VXComboBoxViewBaseT<OptionMonthList>>(parent), m_owner(owner) {}

void OptionMonthView::setVariety(const VarietyPtr& variety) {
    // A null or non-option variety casts to null, which leaves the list without rows. The owner is
    // not called from here.
    dropList().setVariety(std::dynamic_pointer_cast<VarietyOption>(variety));
    repaint();
}

bool OptionMonthView::chooseRow(int32_t row) {
    OptionMonthList& list = dropList();
    // Without a variety, any row clears a leftover series: the first call returns true, so
    // selectRow hands the owner a null series, and a repeat returns false.
    if (!list.variety()) {
        if (!list.curSeries()) return false;
        list.setCurSeries(nullptr);
        return true;
    }
    OptionMonthList::Series s = list.getRowSeries(row);
    if (!s || s == list.curSeries()) return false;
    list.setCurSeries(std::move(s));
    return true;
}

void OptionMonthView::selectRow(int32_t row) {
    if (!chooseRow(row)) return;
    if (isVisible()) repaint();
    if (m_owner) m_owner->onOptionMonthChanged(this, dropList().curSeries());
}

void OptionMonthView::drawSelItem(VXDC& dc, const RECT& textRect) {
    const OptionMonthList::Series& s = dropList().curSeries();
    if (!s) return;
    const std::wstring text = OptionMonthList::seriesText(*s);
    RECT r = textRect;
    dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &r, kVarietyRowFormat);
}
