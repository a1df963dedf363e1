/*
 * Draws and operates a two-level position grid, in which a total can be opened to show the member
 * positions under it. An update takes the selected group's totals and counts the rows from them
 * and the set of expanded keys; painting, clicks and cell text then resolve a display row through
 * that same snapshot. A row with a member stands for that member's position, a row without one for
 * the total, and a row with neither is out of range. Changing the expanded set does not change the
 * count, so a recount has to follow.
 */
#include "Halvane/MsgCenter/MsgIds.h"
#include "TradeUI/DlgReport/DlgReportTotalPositionGroup.h"

#include "Halvane/Controls/Themes.h"
#include "Halvane/Frame/Report/ReportCells.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Position/LocalPosInfo.h"
#include "TradeUI/DlgReport/ExpanderBox.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXWnd.h"

DlgReportPositionOptionGroupBase::DlgReportPositionOptionGroupBase() : Base(nullptr, nullptr) {
    applyGridTheme(*this);
}

std::shared_ptr<AccGroup> DlgReportPositionOptionGroupBase::selectedGroup() {
    const SelAccGroup& sel = getGroupSelAccGroup();
    return sel ? sel.get()->toAccGroup() : nullptr;
}

void DlgReportPositionOptionGroupBase::updateRows() {
    m_rowCount = 0;
    const std::shared_ptr<AccGroup> group = selectedGroup();
    // A group without published totals is handled like no group: the grid ends up with zero rows.
    m_totals = group ? group->getTotals() : nullptr;
    m_rows.reset();
    if (m_totals) {
        m_rows.emplace(listOf(*m_totals));
        m_rowCount = m_rows->getCount(m_expanded);
    }
    // The base comes last because getRowCount answers from m_rowCount, which has to be final by
    // then.
    Base::updateRows();
}

void DlgReportPositionOptionGroupBase::toggle(const PosKey& key) {
    if (!key.code) return;
    if (!m_totals || !m_rows) {
        VX_ASSERT_FAIL();
        return;
    }
    // A key the current totals do not hold is refused, so toggling cannot add an unknown key to
    // the expanded set.
    if (!m_totals->getPosInfo(key)) {
        VX_ASSERT_FAIL();
        return;
    }
    // erase returns 1 when the key was expanded, which collapses it; 0 means it was collapsed, and
    // the key is inserted.
    if (!m_expanded.erase(key)) m_expanded.insert(key);
    m_rowCount = m_rows->getCount(m_expanded);
    Base::updateRows();
}

DlgReportPositionOptionGroupBase::Row DlgReportPositionOptionGroupBase::rowAt(int32_t row) const {
    if (!m_rows || row < 0 || static_cast<uint32_t>(row) >= m_rowCount) return Row{};
    return m_rows->getPosByIndex(static_cast<size_t>(row), m_expanded);
}

std::shared_ptr<PosInfoBase> DlgReportPositionOptionGroupBase::rowPosition(const Row& r) const {
    // A member row carries its total as well, so the member has to be tested first.
    if (r.member) return r.member;
    return r.total;
}

// Asks several sources in turn and keeps the first answer: the position and its account or group,
// then the instrument's data, then the quote. A field that none of them answers gives null and an
// assert record. The result goes through the shared m_cell, which the next call resets.
const wchar_t* DlgReportPositionOptionGroupBase::getCellText(int32_t row, int32_t fieldId, VXCellValue& value) {
    const Row r = rowAt(row);
    if (!r.total) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    m_cell.reset();
    // The caller's colour goes in as the default; a source may replace it, and the outcome is
    // handed back in value.text at the end.
    m_cell.color = value.text.toUInt();
    // A source has answered when it gives non-empty text or leaves a value in m_cell, so an empty
    // string alone moves on to the next source.
    auto answered = [this](const wchar_t* t) { return (t && *t) || !m_cell.value.isEmpty(); };
    const CodeInfoPtr info = (r.member ? r.member->code : r.total->code).getCodeInfo();
    const wchar_t* text = nullptr;
    if (r.member) {
        const auto* local = dynamic_cast<const LocalPosInfo*>(r.member.get());
        // A member's money figures come from its own account, found by the id in the local
        // position; without that account the cell has no text.
        const std::shared_ptr<AccountBase> acc =
            local ? AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(local->getAccountID())) : nullptr;
        if (!acc) {
            VX_ASSERT_FAIL();
            return nullptr;
        }
        text = r.member->getValueWithMoney(acc->getMoneyInfo(), 0, fieldId, m_cell);
        if (!answered(text)) text = m_cell.set(acc->getMoneyValue(fieldId, false));
    } else {
        // The group is looked up afresh and is not part of the snapshot, so it can be null while
        // rows are still there.
        const std::shared_ptr<AccGroup> group = selectedGroup();
        if (!group) {
            VX_ASSERT_FAIL();
            return nullptr;
        }
        // For these two fields the group is asked before the position; for the others the total
        // answers first.
        if (fieldId == AccAndGroupBase::kFieldID || fieldId == AccAndGroupBase::kFieldShowName)
            text = m_cell.set(group->getMoneyValue(fieldId, false));
        if (!answered(text)) text = r.total->getValueWithMoney(group->getMoneyInfo(), 0, fieldId, m_cell);
    }
    if (!answered(text) && info) text = m_cell.set(info->getValue(fieldId));
    if (!answered(text)) text = reportcells::quoteText(r.member ? r.member->code : r.total->code, fieldId, m_cell);
    if (!answered(text)) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    value.text = VXColor::fromUInt(m_cell.color);
    value.firstFont = m_cell.valueClass != FieldValue::NumberLike;
    return text;
}

bool DlgReportPositionOptionGroupBase::isRowSelected(VXListRowContext& ctx) {
    const Row r = rowAt(ctx.row);
    const std::shared_ptr<PosInfoBase> pos = rowPosition(r);
    if (!pos) return false;
    const SelItemKey& item = getGroupSelItemKey();
    // The selection is not stored in the grid: a row is selected when the group's shared item is a
    // code that matches the row's position, so it follows the position when rows shift.
    return item.kind == SelItemKey::KindCode && item.compare(*pos) == 1;
}

int32_t DlgReportPositionOptionGroupBase::getSelectedRow() {
    for (int32_t r = 0, n = getRowCount(); r < n; ++r) {
        VXListRowContext ctx;
        ctx.row = r;
        if (isRowSelected(ctx)) return r;
    }
    // -1 when no row matches the group's item.
    return -1;
}

bool DlgReportPositionOptionGroupBase::handOver(int32_t row, bool twice) {
    if (!m_totals) {
        VX_ASSERT_FAIL();
        return false;
    }
    const std::shared_ptr<PosInfoBase> pos = rowPosition(rowAt(row));
    // A row past the end has no position, so nothing is handed to the group.
    if (!pos) return false;
    return twice ? dbclickGroupPosition(*pos) : clickGroupPosition(*pos);
}

bool DlgReportPositionOptionGroupBase::onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t) {
    return handOver(ctx.row, false);
}

void DlgReportPositionOptionGroupBase::onListViewRowLDBDown(VXListRowContext& ctx, POINT pt, MouseInfo* info) {
    Base::onListViewRowLDBDown(ctx, pt, info);
    handOver(ctx.row, true);
}

RECT DlgReportPositionOptionGroupBase::expandBoxRect(const RECT& cell) const {
    return expander::boxRect(cell, getWnd() ? getWnd()->getScaleX() : 1.0f);
}

void DlgReportPositionOptionGroupBase::onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code,
                                                   POINT pt) {
    Base::onItemMouse(row, cell, code, pt);
    if (code != WndMsg::LButtonDown || cell.col != 0) return;
    // Clicks beside the box have already had their normal handling in the base and must not expand
    // the row.
    if (!expander::contains(expandBoxRect(cell.cellRect), pt)) return;
    if (!m_totals || row.row < 0 || static_cast<uint32_t>(row.row) >= m_rowCount) {
        VX_ASSERT_FAIL();
        return;
    }
    const Row r = rowAt(row.row);
    // Member rows draw no box, so a click at that spot leaves them as they are.
    if (r.total && !r.member) toggle(*r.total);
}

void DlgReportPositionOptionGroupBase::drawItem0(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) {
    Base::drawItem0(dc, row, cell);
    if (cell.col != 0) return;
    const Row r = rowAt(row.row);
    if (!r.total) {
        VX_ASSERT_FAIL();
        return;
    }
    if (r.member) return;
    expander::draw(dc, expandBoxRect(cell.cellRect), m_expanded.count(*r.total) != 0);
}

void DlgReportPositionOptionGroupBase::drawCellText(VXDC& dc, const wchar_t* text, const VXGridCellContext& cell) {
    if (cell.col != 0) {
        Base::drawCellText(dc, text, cell);
        return;
    }
    // The first column leaves room for the box (totals) or indents under it (members).
    VXGridCellContext indented = cell;
    const float s = getWnd() ? getWnd()->getScaleX() : 1.0f;
    // The cell context does not tell the row here, so the row noted by drawItem1 decides the
    // indent. At scale 1.5 a total starts 52 pixels from the cell's left edge, a member 99, and
    // both end 6 before the right edge.
    const bool member = rowAt(m_drawRow).member != nullptr;
    indented.contentRect.left = cell.cellRect.left + static_cast<int32_t>((member ? kMemberIndent : kTotalIndent) * s);
    indented.contentRect.right = cell.cellRect.right - static_cast<int32_t>(kPad * s);
    Base::drawCellText(dc, text, indented);
}

void DlgReportPositionOptionGroupBase::drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) {
    // Set before the base draws, because drawCellText reads it.
    m_drawRow = row.row;
    Base::drawItem1(dc, row, cell);
    const int32_t field = getColFieldID(cell.col);
    if (field != 63) return;
    const Row r = rowAt(row.row);
    const std::shared_ptr<PosInfoBase> pos = rowPosition(r);
    if (!pos) {
        VX_ASSERT_FAIL();
        return;
    }
    VXCellValue value;
    const wchar_t* text = getCellText(row.row, field, value);
    PositionCellPainter::drawExtra(dc, *this, listStyle(), field, pos->code, text, value.firstFont,
                                   getColAlign(cell.col), cell.cellRect, cell.contentRect);
}

void DlgReportPositionOptionGroupBase::calcRowContentMaxWidths(VXListRowContext& row, std::vector<int32_t>& widths,
                                                               const VXFont& font) {
    Base::calcRowContentMaxWidths(row, widths, font);
    // The second bound keeps the loop inside widths when it has fewer entries than the grid has
    // columns.
    for (int32_t c = 0, n = getColCount(); c < n && static_cast<size_t>(c) < widths.size(); ++c)
        if (getColFieldID(c) == AccAndGroupBase::kFieldShowName) widths[static_cast<size_t>(c)] += kFitExtra;
}

void DlgReportPositionOptionGroupBase::onReportMsg(uint32_t id, const void*) {
    // Collapsing comes before the update below, which counts rows from the expanded set; the other
    // messages leave expanded totals open.
    if (id == kMsgSelAccChanged || id == kMsgNewTradingDay) collapseAll();
    rewatchOn(id);
    switch (id) {
    case kMsgSelAccChanged:
    case kMsgNewTradingDay:
    case kMsgPositionsQueried:
    case kMsgAccLoggedIn: updateRows(); break;
    // Other messages keep the snapshot and the row count and just draw the cells again with
    // current values.
    default: repaint(); break;
    }
}
