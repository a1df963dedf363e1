/*
 * Draws spread positions and their details from one shared registry and turns clicks on rows into
 * messages for the group. Both grids look a row up afresh for each cell, so a row that has gone
 * since the count was taken draws as no text. The two differ in where selection lives: the summary
 * compares each row with the group's selected item, while the detail grid keeps an id of its own.
 * Cell text passes through m_cell, which holds the row's reference and text after the lookup has
 * returned.
 */
#include "TradeUI/DlgReport/ArbPositionGrids.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/FieldStyle.h"
#include "Trade/VXTrade/Order/ArbSmartOrder.h"
#include "Trade/VXTrade/Position/ArbPositions.h"

namespace {

ArbDetailPositions& registry() { return ArbPositions::getInstance().details(); }

// The row of a pressed or clicked context; -1 outside the rows.
int32_t rowOf(const VXListRowContext& ctx, int32_t count) { return ctx.row >= 0 && ctx.row < count ? ctx.row : -1; }

// The cell's text and colour into the grid's value; null for no text.
const wchar_t* finish(ItemTextColor& cell, const wchar_t* text, uint32_t colour, VXCellValue& value) {
    // Recorded even when null, so the cell never keeps an earlier text; the grid's colour is left
    // untouched in that case.
    cell.text = text;
    if (!text) return nullptr;
    value.text = VXColor::fromUInt(colour);
    return text;
}

}  // namespace

// ---- summary ----

ArbPosInfoRef DlgReportPositionArbitrageSummary::positionAt(int32_t row) {
    // The reference is copied out while the lock is held, so the caller can go on using the
    // position after the list changes. The sign test comes before the cast because -1 as size_t
    // would be a huge index.
    std::shared_lock lock(registry().lock());
    const ArbPosInfos& list = registry().getPosInfosUnsafe();
    return row >= 0 && static_cast<size_t>(row) < list.size() ? list[static_cast<size_t>(row)] : nullptr;
}

int32_t DlgReportPositionArbitrageSummary::getRowCount() {
    std::shared_lock lock(registry().lock());
    return static_cast<int32_t>(registry().getPosInfosUnsafe().size());
}

const wchar_t* DlgReportPositionArbitrageSummary::getCellText(int32_t row, int32_t fieldId, VXCellValue& value) {
    m_cell.reset();
    const ArbPosInfoRef pos = positionAt(row);
    if (!pos) return nullptr;
    m_cell.rowOwner = pos;  // the texts may point into the position
    // The grid's incoming colour is the default; it stays unless the field supplies its own.
    uint32_t colour = value.text.toUInt();
    if (fieldId == 8020) {
        const auto state = static_cast<uint8_t>(pos->getStatus());
        colour = arb_state::toColor(state);
        return finish(m_cell, arb_state::toText(state), colour, value);
    }
    if (fieldId == 8021) return finish(m_cell, FieldStyle::toTextLS(static_cast<char>(pos->direction), '0', colour), colour, value);
    m_cell.color = colour;
    // Must run before finish reads m_cell.color, so that a colour chosen while the value is set
    // replaces the default stored just above.
    const wchar_t* text = m_cell.set(pos->getValue(fieldId), pos);
    value.firstFont = m_cell.valueClass != FieldValue::NumberLike;
    return finish(m_cell, text, m_cell.color, value);
}

bool DlgReportPositionArbitrageSummary::isRowSelected(VXListRowContext& ctx) {
    const ArbPosInfoRef pos = positionAt(ctx.row);
    // A nonzero result from compare means a match here, the reverse of strcmp.
    return pos && getGroupSelItemKey().compare(static_cast<const ArbPosKeyView&>(*pos)) != 0;
}

bool DlgReportPositionArbitrageSummary::onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t) {
    // A press outside the rows becomes -1, then a null position, and the selection change is
    // refused.
    const ArbPosInfoRef pos = positionAt(rowOf(ctx, getRowCount()));
    if (!pos) return false;
    clickGroupPosition(static_cast<const ArbPosKeyView&>(*pos));
    return true;
}

void DlgReportPositionArbitrageSummary::onRowClicked(VXListRowContext& ctx, POINT pt, MouseInfo* info) {
    ArbReportGrid::onRowClicked(ctx, pt, info);
    if (const ArbPosInfoRef pos = positionAt(rowOf(ctx, getRowCount())))
        clickGroupPosition(static_cast<const ArbPosKeyView&>(*pos));
}

void DlgReportPositionArbitrageSummary::onListViewRowLDBDown(VXListRowContext& ctx, POINT pt, MouseInfo* info) {
    ArbReportGrid::onListViewRowLDBDown(ctx, pt, info);
    if (const ArbPosInfoRef pos = positionAt(rowOf(ctx, getRowCount())))
        dbclickGroupPosition(static_cast<const ArbPosKeyView&>(*pos));
}

void DlgReportPositionArbitrageSummary::onReportMsg(uint32_t id, const void* payload) {
    switch (id) {
    case kMsgSpreadOrdersChanged:
    case kMsgSpreadPositionsChanged:
    case kMsgSelItemChanged:
    case kMsgSelDirChanged:
    case kMsgQuotesUpdated: repaint(); return;
    default: ArbReportGrid::onReportMsg(id, payload);
    }
}

// ---- detail ----

int32_t DlgReportPositionArbitrageDetail::detailIdAt(int32_t row) {
    // 0 doubles as "no detail" throughout this grid, for negative rows and for rows past the end
    // alike.
    if (row < 0) return 0;
    const ArbDPosInfoRef detail = registry().getDPosInfoByIndex(static_cast<size_t>(row));
    return detail ? detail->getID() : 0;
}

int32_t DlgReportPositionArbitrageDetail::getRowCount() { return static_cast<int32_t>(registry().getDPosCount()); }

const wchar_t* DlgReportPositionArbitrageDetail::getCellText(int32_t row, int32_t fieldId, VXCellValue& value) {
    m_cell.reset();
    const ArbDPosInfoRef detail = row >= 0 ? registry().getDPosInfoByIndex(static_cast<size_t>(row)) : nullptr;
    if (!detail) return nullptr;
    m_cell.rowOwner = detail;
    uint32_t colour = value.text.toUInt();
    const std::wstring text = detail->getText(fieldId, &colour);
    // The text is a local string, so it is copied into the member buffer that the returned pointer
    // refers to; the next cell overwrites it. One place is kept for the terminator: a text of
    // exactly kBufChars characters loses its last one.
    const size_t n = std::min(text.size(), ItemTextColor::kBufChars - 1);
    text.copy(m_cell.buf, n);
    m_cell.buf[n] = L'\0';
    return finish(m_cell, m_cell.buf, colour, value);
}

// With nothing kept and three rows, row 3 yields id 0 and matches, while row -1 also yields 0 but
// does not.
bool DlgReportPositionArbitrageDetail::isRowSelected(VXListRowContext& ctx) {
    const int32_t id = detailIdAt(ctx.row);
    // A row past the end matches only "nothing kept".
    return id == m_keptId && (id != 0 || ctx.row >= getRowCount());
}

bool DlgReportPositionArbitrageDetail::onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t) {
    // Keeping the id rather than the row index lets the selection follow its detail when rows
    // shift. A press outside the rows clears it without publishing anything, yet still accepts the
    // change.
    m_keptId = detailIdAt(rowOf(ctx, getRowCount()));
    if (m_keptId != 0) clickGroupPosition(m_keptId);
    return true;
}

void DlgReportPositionArbitrageDetail::onRowClicked(VXListRowContext& ctx, POINT pt, MouseInfo* info) {
    ArbReportGrid::onRowClicked(ctx, pt, info);
    // A second click on the selected row publishes it again.
    if (m_keptId != 0) clickGroupPosition(m_keptId);
}

// Publishes the kept id, not the row in ctx, so it depends on onListViewRowSelectChanging having
// run for the pressed row.
void DlgReportPositionArbitrageDetail::onListViewRowLDBDown(VXListRowContext& ctx, POINT pt, MouseInfo* info) {
    ArbReportGrid::onListViewRowLDBDown(ctx, pt, info);
    if (m_keptId != 0) dbclickGroupPosition(m_keptId);
}

void DlgReportPositionArbitrageDetail::onReportMsg(uint32_t id, const void* payload) {
    switch (id) {
    case kMsgSpreadOrdersChanged:
    case kMsgSpreadPositionsChanged: updateRows(); return;
    case kMsgSelItemChanged:
    case kMsgSelDirChanged: {
        const SelItemKey& item = getGroupSelItemKey();
        // Selected items of other kinds count as 0, so moving between two of them skips the
        // repaint, while going from detail 7 to one of them repaints. The kept id is not changed
        // by the group's selection.
        const int32_t groupId = item.kind == SelItemKey::KindArbDPos ? item.detailId : 0;
        if (groupId == m_seenGroupId) return;
        m_seenGroupId = groupId;
        repaint();
        return;
    }
    case kMsgQuotesUpdated: repaint(); return;
    default: ArbReportGrid::onReportMsg(id, payload);
    }
}
