/*
 * Turns a block id into sorted, painted rows. A load finds the block, takes its list of keys,
 * looks up the selection and tells the owner; the caller then renews the row order and registers
 * the visible rows for quotes, which needs that order. Two kinds of index run through the code: a
 * visual row, and a data index into the key list, with getRowItem leading from the first to the
 * second. Texts and comparisons read their instrument through rowData, whose one-record cache must
 * be dropped whenever the list or the quotes change.
 */
#include "QuoteUI/DlgSheetBlock.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string_view>

#include "Halvane/Blocks/Blocks.h"
#include "Halvane/Controls/PainterEx.h"
#include "Halvane/Controls/Themes.h"
#include "Halvane/Frame/Report/QuoteCompare.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "QuoteUI/DlgReportQuoteBase.h"
#include "QuoteUI/DlgSheetBlockMenu.h"
#include "VXCtrl/IMainWndNotify.h"
#include "Platform/UI/UIPlatform.h"
#include "QuoteUI/QuoteUI.h"
#include "Trade/VXTrade/QuoteColumns.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/OptionData.h"
#include "VXQuotation/VXQuotation.h"

namespace {

constexpr int32_t kColCode = 63, kColName = 64, kColCode2 = 8120, kColName2 = 8121;
constexpr int32_t kColDayTrend = 8070, kColShortTrend = 8072, kColTrendSort = 8201, kColOption = 8142;

constexpr std::array kInstrumentCols = {55, 63, 64, 244, 245, 348, 754, 8014, 8023, 8024, 8056, 8063,
                                        8064, 8065, 8066, 8067, 8068, 8120, 8121, 8160};
constexpr std::array kQuoteCols = {113,  133,  138,  248,  499,  2003, 2004, 2005, 2008, 2009,
                                   2015, 2016, 2025, 2026, 8073, 8074, 8128, 8137, 8200, 8201};

template <class A>
bool contains(const A& a, int32_t id) {
    return std::find(a.begin(), a.end(), id) != a.end();
}

bool isCodeOrName(int32_t id) { return id == kColCode || id == kColName || id == kColCode2 || id == kColName2; }

}  // namespace

// The kind decides where a column's text and sort value come from: 138 is read from the quote
// snapshot, 63 from the instrument's record, and 8070 has no text because drawItem1 paints it. An
// id in none of the groups gives an empty cell.
SheetColumnKind sheetColumnKind(int32_t id) {
    if (contains(kInstrumentCols, id)) return SheetColumnKind::Instrument;
    if (contains(kQuoteCols, id)) return SheetColumnKind::Quote;
    if (id == kColOption) return SheetColumnKind::Option;
    if (id == kColDayTrend || id == kColShortTrend) return SheetColumnKind::Trend;
    if (id == 8009 || id == 8010) return SheetColumnKind::Unsupported;
    return SheetColumnKind::None;
}

DlgSheetBlock::DlgSheetBlock(VXUIBase* parent, DlgReportQuoteBase* owner)
    : DlgSheetBlockStack(parent, nullptr), m_owner(owner), m_menu(std::make_unique<Menu>(*this)) {
    // Under another theme class the styles are not set here, which is one reason drawItem1 tests
    // listStyle() before use.
    if (auto* theme = dynamic_cast<MainThemes*>(getCurrentTheme())) {
        setListStyle(&theme->sheetBlock.grid.list);
        setHeaderStyle(&theme->sheetBlock.grid.header);
    }
    setGroup();
    selectGroupCode(getGroupSelItemKey());
}

// Defined here because destroying the unique_ptr needs the complete Menu type, which the header
// only declares.
DlgSheetBlock::~DlgSheetBlock() = default;

std::shared_ptr<BlockCustomBase> DlgSheetBlock::customBlock() const {
    if (!m_block || !m_block->isCustom()) return nullptr;
    return std::dynamic_pointer_cast<BlockCustomBase>(m_block);
}

void DlgSheetBlock::setHeaderKey(const char* key) {
    // The second comparison is by content, so an equal key at another address does not reload the
    // columns. Only the pointer is stored: the text must outlive the sheet.
    if (!key || m_headerKey == key || std::string_view(key) == m_headerKey) return;
    m_headerKey = key;
    restoreHeaderData();
}

void DlgSheetBlock::restoreHeaderData() {
    // The market watch's own key is not looked up here; a null list sends it to the inherited
    // restore, the same way as a missing or empty entry.
    const char* list = m_headerKey == std::string_view(DlgSheetBlock_FieldValues::kKey) ? nullptr : getFieldsStr(m_headerKey);
    // The market watch's columns when the configuration has none of its own.
    if (!list || !*list) {
        DlgSheetBlockStack::restoreHeaderData();
        return;
    }
    loadHeaderT(list);
    resetRows();
    layoutScrollBar();
    updateHead();
    IMainWndNotify::layoutChanged();
}

// Takes a data index, not a visual row; on a sorted sheet callers must go through getRowItem
// first.
CodeKey DlgSheetBlock::getCodeKeyByIndex(int32_t idx) const {
    if (!m_codes || idx < 0 || static_cast<size_t>(idx) >= m_codes->size()) {
        VX_ASSERT_FAIL();
        return {};
    }
    return (*m_codes)[static_cast<size_t>(idx)];
}

void DlgSheetBlock::setBlockId(const std::wstring& id) {
    // An empty id is ignored, so emptying the sheet takes clearBlock, and a changed list under the
    // same id takes reloadBlock.
    if (id.empty() || id == m_blockId) return;
    m_blockId = id;
    resetBlock();
}

void DlgSheetBlock::resetBlock() {
    // The old block's row positions mean nothing in the new one.
    m_row.idx = -1;
    reloadCodes();
    // Back at the top, sorted again over the new list; only then is it known
    // which instruments the visible rows show.
    resetRows();
    _regQuote();
    repaint();
}

// Unlike resetBlock this does not call resetRows; the block is the same and only its content is
// taken anew.
void DlgSheetBlock::reloadBlock() {
    reloadCodes();
    updateRows();
    _regQuote();
    repaint();
}

void DlgSheetBlock::clearBlock() {
    m_blockId.clear();
    resetBlock();
}

// Leaves the row order as it was, so each caller must follow with resetRows or updateRows, and
// then _regQuote.
void DlgSheetBlock::reloadCodes() {
    m_row.idx = -1;
    const std::shared_ptr<BlockBase> before = m_block;
    // The block may be missing, deleted or not loaded yet. The id is kept all the same, so a later
    // reload can find it.
    m_block = m_blockId.empty() ? nullptr : Blocks::getInstance().findBlock(m_blockId);
    m_menu->chooseData(m_block && m_block->isCustom());
    // A drag belongs to the list it started in.
    if (m_block != before) {
        m_dragging = false;
        m_dragFrom = -1;
        m_dragCode = {};
    }
    if (m_block) {
        m_codes = m_block->getCodes();
        // The selection is a data index and the new list may hold the instrument elsewhere or not
        // at all, so it is looked up again.
        selectGroupCode(getGroupSelItemKey());
        // The registration waits for the rows' new order (the callers').
        if (m_codes && !m_codes->empty()) {
            // Rows never shown still need their sort keys.
            VXQuotation::getInstance().getQuoteServer().requestDynData(*m_codes);
        } else {
            m_quotes.unregAll();
        }
    } else {
        m_codes.reset();
        m_selIdx = -1;
        m_quotes.unregAll();
    }
    // Block, codes and selection are settled by now, but the rows are not yet reordered; the owner
    // should not rely on visual rows here.
    if (m_owner) m_owner->onSheetReloaded();
}

// With the same instrument twice in the list the first one is selected; one that is not in the
// list leaves no selection.
void DlgSheetBlock::selectGroupCode(const SelItemKey& item) {
    m_selIdx = -1;
    if (!m_codes || !item.code) return;
    for (size_t i = 0; i < m_codes->size(); ++i) {
        if (CodeKey::isSameCode((*m_codes)[i], item.code)) {
            m_selIdx = static_cast<int32_t>(i);
            return;
        }
    }
}

void DlgSheetBlock::scrollToCodeKey(const CodeKey& code) {
    if (!code) {
        VX_ASSERT_FAIL();
        return;
    }
    if (!m_codes) return;
    // The walk goes by visual rows, since scrolling needs a row number and the sorted order
    // differs from the list's.
    for (int32_t row = 0, n = static_cast<int32_t>(m_codes->size()); row < n; ++row) {
        const int32_t idx = getRowItem(row);
        // An index outside the list means that the row order and the codes no longer match, so the
        // search ends.
        if (idx < 0 || idx >= n) {
            VX_ASSERT_FAIL();
            return;
        }
        if (!CodeKey::isSameCode((*m_codes)[static_cast<size_t>(idx)], code)) continue;
        if (!isRowVisible(row)) scrollToRowMid(row);
        return;
    }
}

// With first visible row 10, a height of 600 and rows of 20, first becomes 9, rows 30 and end 40:
// rows 9 to 39 are registered. At the top there is no row above, and rows 0 to 30 are taken, as
// far as the list reaches.
void DlgSheetBlock::_regQuote() {
    if (!m_codes) return;
    const int32_t count = getRowCount();
    int32_t first = getFirstVisibleRow();
    if (first >= 1) --first;
    const int32_t rowHeight = getRowHeight(0);
    // A row height of zero would divide by zero; rows is then 0, which also keeps the check below
    // quiet.
    const int32_t rows = rowHeight > 0 ? rectHeight(getRect()) / rowHeight : 0;
    const int32_t end = std::min(count, first + rows + 1);
    std::vector<CodeKey> keys;
    for (int32_t row = first; row < end; ++row) {
        const int32_t idx = getRowItem(row);
        if (idx < 0 || static_cast<size_t>(idx) >= m_codes->size()) {
            VX_ASSERT_FAIL();
            continue;
        }
        if (const CodeKey& key = (*m_codes)[static_cast<size_t>(idx)]) keys.push_back(key);
    }
    if (keys.empty()) {
        // A sheet with rows always has one in view.
        if (!m_codes->empty() && rows > 0) VX_ASSERT_FAIL();
        m_quotes.unregAll();
        return;
    }
    m_quotes._regQuote(keys);
}

int32_t DlgSheetBlock::getRowCount() { return m_codes ? static_cast<int32_t>(m_codes->size()) : 0; }

int32_t DlgSheetBlock::getSelectedRow() {
    if (m_selIdx < 0 || m_selIdx >= getRowCount()) return -1;
    // Unsorted, row and data index are the same number. Sorted, data index 4 may stand in row 0,
    // so the reverse lookup is needed.
    if (!isSorted()) return m_selIdx;
    return getRowIdx(m_selIdx);
}

bool DlgSheetBlock::isRowSelected(VXListRowContext& ctx) {
    if (ctx.row < 0 || m_selIdx < 0) return false;
    // Compared by data index, so the highlight stays with its instrument when a sort moves the
    // row.
    return getRowItem(ctx.row) == m_selIdx;
}

bool DlgSheetBlock::onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t) {
    if (ctx.row < 0) return false;
    const int32_t idx = getRowItem(ctx.row);
    const CodeKey key = getCodeKeyByIndex(idx);
    if (!key) {
        VX_ASSERT_FAIL();
        return false;
    }
    // The group decides; the same instrument again comes back as 1046.
    if (!setGroupSelItem(key)) return false;
    // Set only after the group has accepted, so a refused click leaves the old selection standing.
    m_selIdx = idx;
    return true;
}

// Outside a sort there is a single record, which spares the cells of one row repeated lookups. The
// returned reference is overwritten by the next call with another index, so two rows cannot be
// held at once this way. An index beyond the list gives a record with an empty code.
DlgSheetBlock::RowData& DlgSheetBlock::rowData(int32_t idx) {
    if (m_sorting && idx >= 0 && static_cast<size_t>(idx) < m_sortRows.size()) return m_sortRows[static_cast<size_t>(idx)];
    if (m_row.idx == idx && idx >= 0) return m_row;
    m_row = RowData{};
    m_row.idx = idx;
    if (m_codes && idx >= 0 && static_cast<size_t>(idx) < m_codes->size()) {
        m_row.code = (*m_codes)[static_cast<size_t>(idx)];
        if (m_row.code) m_row.info = m_row.code->getCodeInfoBase();
    }
    return m_row;
}

const QuoteData* DlgSheetBlock::quoteOf(RowData& row) {
    if (!row.quoteAsked) {
        // Marked before the lookup, so an instrument without a snapshot is not asked for again by
        // every cell of its row; dropping the record allows a new attempt.
        row.quoteAsked = true;
        // An instrument the catalogue does not know has no snapshot.
        if (row.info) row.quote = VXQuotation::getInstance().getQuoteData(row.code);
    }
    return row.quote.get();
}

const wchar_t* DlgSheetBlock::getCellText(int32_t row, int32_t fieldId, VXCellValue& value) {
    if (row < 0) return nullptr;
    return getItemTextColor(getRowItem(row), fieldId, value);
}

// For instrument and option columns, and for the code of an unknown contract, the result points
// into m_text, which the next call may replace: use or copy it first. The colour in value.text is
// the default on entry and the cell's own on return.
const wchar_t* DlgSheetBlock::getItemTextColor(int32_t dataIdx, int32_t columnId, VXCellValue& value) {
    RowData& row = rowData(dataIdx);
    if (!row.code) return nullptr;
    // The catalogue does not know the contract, so only the code and name columns have something
    // to show.
    if (!row.info) {
        if (columnId == kColCode || columnId == kColCode2) {
            const CodeKey trade = row.code.getTradeCodeKey();
            const TradeCodeKey* key = trade.asTradeCodeKey();
            if (!key) return nullptr;
            value.firstFont = false;
            m_text = key->getTradeCodeW();
            return m_text.c_str();
        }
        if (columnId == kColName || columnId == kColName2) {
            value.firstFont = true;
            return L"无此合约";
        }
        return nullptr;
    }
    value.firstFont = false;
    switch (sheetColumnKind(columnId)) {
    case SheetColumnKind::Instrument: {
        uint32_t colour = value.text.toUInt();
        m_text = row.info->getCellText(columnId, &colour);
        value.text = VXColor::fromUInt(colour);
        return m_text.c_str();
    }
    case SheetColumnKind::Quote: {
        const QuoteData* quote = quoteOf(row);
        if (!quote) return nullptr;
        m_cell.reset();
        m_cell.color = value.text.toUInt();
        uint32_t background = 0;
        const wchar_t* text = getQuoteColumnValue(*quote, columnId, m_cell, &background);
        value.text = VXColor::fromUInt(m_cell.color);
        // Zero means that the column has no background of its own, and the caller's stays.
        if (background) value.background = VXColor::fromUInt(background);
        return text;
    }
    case SheetColumnKind::Option: {
        const CodeInfoPtr info = toCodeInfo(row.info);
        if (!info) return nullptr;
        uint32_t colour = value.text.toUInt();
        m_text = info->getCellText(columnId, &colour);
        value.text = VXColor::fromUInt(colour);
        return m_text.c_str();
    }
    case SheetColumnKind::Unsupported: VX_ASSERT_FAIL(); return nullptr;
    case SheetColumnKind::Trend:
    case SheetColumnKind::None: return nullptr;
    }
    return nullptr;
}

int DlgSheetBlock::compareRows(int32_t columnId, RowData& a, RowData& b) {
    // Some columns sort by another: 63 by 8120, and the mini trends 8070 and 8072 by the quote
    // column 8201. Without the change a trend column would land in the default branch, with an
    // assert record and an undecided result.
    if (columnId == kColCode) columnId = kColCode2;
    if (columnId == kColDayTrend || columnId == kColShortTrend) columnId = kColTrendSort;
    switch (sheetColumnKind(columnId)) {
    case SheetColumnKind::Instrument:
        // An instrument the catalogue does not know stands after the known ones.
        return compareSortValues(a.info ? a.info->getValue(columnId) : FieldValue(),
                                 b.info ? b.info->getValue(columnId) : FieldValue());
    // Either quote may be null here, for an unknown instrument or one without a snapshot; the
    // comparison receives it as it is.
    case SheetColumnKind::Quote: return compareQuoteColumn(columnId, quoteOf(a), quoteOf(b));
    case SheetColumnKind::Option: {
        const CodeInfoPtr ia = toCodeInfo(a.info), ib = toCodeInfo(b.info);
        return compareSortValues(ia ? ia->getValue(columnId) : FieldValue(), ib ? ib->getValue(columnId) : FieldValue());
    }
    default: VX_ASSERT_FAIL(); return kCmpUndecided;
    }
}

int DlgSheetBlock::cmpItem(int32_t fieldId, int32_t a, int32_t b) {
    if (!m_codes) {
        VX_ASSERT_FAIL();
        return kCmpNoRows;
    }
    if (m_sorting) return compareRows(fieldId, rowData(a), rowData(b));
    // Both calls return the same m_row, so the first record must be copied before the second is
    // fetched, or b would be compared with itself. During a sort each row has its own record and
    // references suffice.
    m_cmpA = rowData(a);
    m_cmpB = rowData(b);
    return compareRows(fieldId, m_cmpA, m_cmpB);
}

// Fills one record per row before the comparisons start. A quote is fetched at a row's first
// comparison and stays in its record, so sorting 1000 rows takes at most 1000 snapshot lookups,
// however many comparisons it needs.
void DlgSheetBlock::beginSort(int32_t n) {
    m_sortRows.clear();
    m_sortRows.reserve(static_cast<size_t>(std::max(n, 0)));
    m_sorting = false;
    for (int32_t i = 0; i < n; ++i) m_sortRows.push_back(rowData(i));
    m_sorting = true;
}

void DlgSheetBlock::endSort() {
    // The flag falls before the records go. m_row still holds a row read while the table was
    // filled, so it is dropped too and the next paint reads anew.
    m_sorting = false;
    m_sortRows.clear();
    m_row.idx = -1;
}

void DlgSheetBlock::drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) {
    const int32_t id = getColFieldID(cell.col);
    const int32_t idx = getRowItem(row.row);
    if (id == kColDayTrend || id == kColShortTrend) {
        const RowData& data = rowData(idx);
        if (!data.code) return;
        if (id == kColDayTrend) drawMiniTrend(dc, cell.contentRect, data.code);
        else drawMiniTrendShort(dc, cell.contentRect, data.code);
        return;
    }
    // The inherited drawing puts the text down first; only code and name cells of main or second
    // contracts go on to get a mark.
    DlgSheetBlockStack::drawItem1(dc, row, cell);
    if (!isCodeOrName(id)) return;
    RowData& data = rowData(idx);
    const CodeInfoPtr info = toCodeInfo(data.info);
    if (!info) return;
    const CodeKey quoteKey = info->getVXCodeKey();
    const VXCodeKey* vx = quoteKey.asVXCodeKey();
    const uint8_t mark = vx ? vx->getMasterType() : 0;
    if (mark != kMarkMain && mark != kMarkSecond) return;
    const ListViewStyle* style = listStyle();
    if (!style) return;
    VXCellValue value;
    // Asked again because the mark is drawn with the cell's text, and the text left in m_text may
    // by now be another one.
    const wchar_t* text = getItemTextColor(idx, id, value);
    if (!text || !*text) return;
    const int dpi = getWnd() ? getWnd()->getDpiX() : 96;
    const VXFontRes* textFont = (value.firstFont ? style->font : style->numericFont).getFont(dpi);
    // Kept and put back so that a colour set while drawing the mark does not carry over to what is
    // painted next.
    const VXColor old = dc.getTextColor();
    drawMaster(dc, text, cell.contentRect, getColAlign(cell.col), style->smallFont.getFont(dpi), mark, textFont);
    dc.setTextColor(old);
}

void DlgSheetBlock::onSize() {
    // The inherited handler runs first, since the registration reads the first visible row and the
    // row height. The same order holds in the two handlers below.
    DlgSheetBlockStack::onSize();
    _regQuote();
}

void DlgSheetBlock::onFirstRowChanged() {
    DlgSheetBlockStack::onFirstRowChanged();
    _regQuote();
}

void DlgSheetBlock::onSortChanged() {
    // Dropped before the inherited handler, so that a sort there does not start from a stale
    // record.
    m_row.idx = -1;
    DlgSheetBlockStack::onSortChanged();
    _regQuote();
}

void DlgSheetBlock::onVisibleChanged(bool shown) {
    DlgSheetBlockStack::onVisibleChanged(shown);
    // What changed while hidden was not heard.
    if (shown) {
        m_row.idx = -1;
        updateRows();
    }
}

void DlgSheetBlock::onUserWndMsg(uint32_t id, const void* payload) {
    switch (id) {
    case kMsgSelItemChanged:
    case kMsgSelItemAgain:
    case kMsgPositionClick: {
        const SelItemKey item = getGroupSelItemKey();
        // A choice made by this sheet is not sent back to the owner. For another's, showCodeKey
        // may switch the block, so the selection is looked up afterwards, in the list then shown.
        if (payload != asSender() && m_owner && item.code) m_owner->showCodeKey(item.code);
        selectGroupCode(item);
        repaint();
        break;
    }
    case kMsgBlockText: {
        const auto* text = static_cast<const std::wstring*>(payload);
        // The payload names the block that arrived; other blocks' texts, and a null payload, leave
        // this sheet alone.
        if (text && !m_blockId.empty() && *text == m_blockId) reloadBlock();
        break;
    }
    case kMsgBlockCodesChanged:
    case kMsgRecount: reloadBlock(); break;
    case kMsgQuotesUpdated:
    case kMsgTrendArrived:
    case kMsgSpreadCodeChanged:
        // New data does not change the list, so dropping the cached record and repainting is
        // enough. The row order is not renewed here, even when the sorted column's values moved.
        m_row.idx = -1;
        repaint();
        break;
    default: break;
    }
}

void DlgSheetBlock::onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) {
    DlgSheetBlockStack::onRowBKMouse(ctx, code, pt, info);
    if (code == WndMsg::RButtonUp) {
        // Ends a drag before the menu opens, so no origin is left over for moves that come after
        // it.
        onDragMouse(ctx.row, code, false);
        // The right press has made the row's instrument the group's.
        if (m_menuEnabled && ctx.row >= 0) m_menu->popupAtCursor(getWnd());
        return;
    }
    // Other codes leave a drag untouched. A press counts as held; for a move the sign bit of
    // getKeyState tells, so a button released outside the sheet ends the drag at the next move
    // over a row.
    if (code != WndMsg::LButtonDown && code != WndMsg::MouseMove) return;
    // The button's state read once for this message.
    const bool leftHeld = code == WndMsg::LButtonDown || UIPlatform::get().getKeyState(VK_LBUTTON) < 0;
    onDragMouse(ctx.row, code, leftHeld);
}

// The list changes step by step while the mouse moves, not at the release. In A B C D a press on A
// gives origin 0; a move onto row 2 makes it B C A D and the origin 2, from where the next step
// starts.
bool DlgSheetBlock::onDragMouse(int32_t row, uint32_t code, bool leftHeld) {
    if (code == WndMsg::LButtonDown) {
        m_dragging = false;
        m_dragFrom = -1;
        m_dragCode = {};
        // Only the user's own lists are arranged by hand.
        if (row >= 0 && row < getRowCount() && customBlock()) {
            // Index and instrument are both kept, because the index alone could name another row
            // by the time the mouse moves.
            m_dragFrom = getRowItem(row);
            m_dragCode = getCodeKeyByIndex(m_dragFrom);
        }
        return false;
    }
    if (code != WndMsg::MouseMove || !leftHeld) {
        m_dragging = false;
        m_dragFrom = -1;
        m_dragCode = {};
        return false;
    }
    // A sorted sheet shows an order that is not the list's.
    if (m_dragFrom < 0 || isSorted() || row < 0 || row >= getRowCount()) return false;
    const int32_t to = getRowItem(row);
    // Moves within the origin's own row come often and must not touch the list.
    if (to == m_dragFrom) return false;
    const std::shared_ptr<BlockCustomBase> block = customBlock();
    if (!block) return false;
    bool moved = false;
    {
        // Held over both the check of the origin and the move, so the list cannot change between
        // them for others who take this lock. The scope ends before the reload below, which asks
        // the block for its codes.
        std::unique_lock lock(block->codeLock());
        auto& codes = block->codesUnsafe();
        const auto from = static_cast<size_t>(m_dragFrom);
        // Another panel may have deleted or moved the instrument since the
        // press: then the index names some other row, which must stay put.
        const bool sameRow = from < codes.size() && m_dragCode && codes[from] == m_dragCode;
        if (sameRow) moved = codes.move(from, static_cast<size_t>(to));
        if (moved) block->onOrderChanged();
        if (!sameRow) {
            m_dragFrom = -1;
            m_dragCode = {};
            m_dragging = false;
            return false;
        }
    }
    if (!moved) return false;
    m_dragging = true;
    // The dragged instrument now stands here; m_dragCode stays, so the next step's check matches
    // again. The reload below keeps the origin as long as it finds the same block object.
    m_dragFrom = to;
    // The sheet shows the new order at once; 4101 reloads the other sheets.
    reloadCodes();
    // The order matters: the rows are renewed first, then the target row is brought into view,
    // which may scroll, and only then are the visible rows known for the registration.
    updateRows();
    visibleRow(row);
    _regQuote();
    repaint();
    return true;
}
