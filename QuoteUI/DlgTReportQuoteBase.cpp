/*
 * Draws one option chain as a table with calls left and puts right of a central strike column, or
 * one side alone, and handles its sorting, scrolling, selection and header dragging. Rows have two
 * numberings: a row is an index into the chain's strike rows, a position is a place on screen, and
 * m_order maps positions to rows. Header geometry is worked out for the put side and mirrored for
 * the calls. After the chain or the columns change, updateRows must rebuild the order, the scroll
 * bar and the first visible row. The window group's instrument is both followed and set from here.
 */
#include "QuoteUI/DlgTReportQuoteBase.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Halvane/Controls/Themes.h"
#include "Halvane/Frame/Report/PriceText.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXLog.h"
#include "QuoteUI/DlgTReport.h"
#include "Trade/VXTrade/QuoteColumns.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/QuoteData/OptionInfo.h"
#include "VXQuotation/VXQuotation.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"

namespace {

// Null when the current theme is absent or of another class; the row height then falls back to 28
// units and onPaint draws nothing.
const GridViewStyle* gridStyle() {
    auto* theme = dynamic_cast<MainThemes*>(getCurrentTheme());
    return theme ? &theme->sheetBlock.grid : nullptr;
}

RECT rectOf(int32_t l, int32_t t, int32_t r, int32_t b) { return RECT{l, t, r, b}; }

}  // namespace

DlgTReportQuoteBase::DlgTReportQuoteBase(DlgTReport& panel) : DlgTReportQuoteBaseStack(&panel), m_panel(panel) {
    // The headers are added in the order of their kind, because setColumnGroup and the layout code
    // use the kind as the index.
    for (int32_t k = 0; k < 4; ++k) {
        auto h = std::make_unique<THeaderData>(static_cast<uint8_t>(k));
        h->restoreHeaderData();
        addHeaderData(std::move(h));
    }
    setGroup();
    m_bar.hide();
}

DlgTReportQuoteBase::~DlgTReportQuoteBase() { m_quotes.unregAll(); }

std::wstring DlgTReportQuoteBase::toText(int32_t kind) {
    static const wchar_t* const kTexts[4] = {L"行情", L"指标", L"风险", L"信息"};
    if (kind < 0 || kind > 3) {
        VX_ASSERT_FAIL();
        return {};
    }
    return kTexts[kind];
}

// Tells whether the price lies closer to row r than to its neighbours, by comparing it with the
// halfway points. With strikes 100, 110 and 120 a price of 104 is below the midpoint 105 and picks
// 100; exactly 105 picks both 100 and 110 because of the tolerance. A price beyond either end
// picks the end row. The strikes must ascend strictly.
bool DlgTReportQuoteBase::isNearestStrike(const std::vector<OptionGroupByUnderlying::StrikeRow>& rows, size_t r,
                                          double price) {
    if (r >= rows.size()) return false;
    const double k = rows[r].strike;
    if (std::fabs(k - price) < kStrikeTolerance) return true;
    if (k > price) {
        if (r == 0) return true;
        const double prev = rows[r - 1].strike;
        if (!(prev < k)) VX_ASSERT_FAIL();
        return k - (k - prev) * 0.5 < price + kStrikeTolerance;
    }
    if (r + 1 == rows.size()) return true;
    const double next = rows[r + 1].strike;
    if (!(k < next)) VX_ASSERT_FAIL();
    return price < next - (next - k) * 0.5 + kStrikeTolerance;
}

OptionGroupByUnderlyingPtr DlgTReportQuoteBase::group() const { return m_panel.getCurGroup(); }

int32_t DlgTReportQuoteBase::getRowCount() const {
    const OptionGroupByUnderlyingPtr g = group();
    return g ? static_cast<int32_t>(g->getStrikeRows().size()) : 0;
}

// Turns a position into a row. An empty m_order stands for strike order, where both numbers agree;
// with m_order {2, 0, 1} position 0 shows row 2. Out of range gives -1.
int32_t DlgTReportQuoteBase::getRowItem(int32_t pos) const {
    if (m_order.empty()) return pos >= 0 && pos < getRowCount() ? pos : -1;
    if (pos < 0 || static_cast<size_t>(pos) >= m_order.size()) {
        VX_ASSERT_FAIL();
        return -1;
    }
    return m_order[static_cast<size_t>(pos)];
}

// The reverse of getRowItem: with m_order {2, 0, 1} row 2 stands at position 0. When m_order is
// empty the row comes back unchecked.
int32_t DlgTReportQuoteBase::getRowIdx(int32_t row) const {
    if (m_order.empty()) return row;
    auto it = std::find(m_order.begin(), m_order.end(), row);
    if (it == m_order.end()) {
        VX_ASSERT_FAIL();
        return -1;
    }
    return static_cast<int32_t>(it - m_order.begin());
}

CodeKey DlgTReportQuoteBase::getCodeAt(int32_t row, bool callSide) const {
    const OptionGroupByUnderlyingPtr g = group();
    if (!g || row < 0 || static_cast<size_t>(row) >= g->getStrikeRows().size()) return {};
    const auto& r = g->getStrikeRows()[static_cast<size_t>(row)];
    // With calls alone shown they are drawn in the put-side cells, so a hit there still has to
    // give the call.
    return callSide || m_filter == FilterCall ? r.call : r.put;
}

void DlgTReportQuoteBase::regQuotes() {
    const OptionGroupByUnderlyingPtr g = group();
    if (!g) {
        m_quotes.unregAll();
        return;
    }
    std::vector<CodeKey> keys = g->getCodeKeys();
    // The underlying is registered with the options because the panel's strip and the strike
    // underline need its quote.
    if (CodeKey u = g->getUnderlyingTradeCodeKey()) keys.push_back(u);
    m_quotes._regQuote(keys);
}

void DlgTReportQuoteBase::updateRows() {
    sortItems();
    // A chain that shrank leaves neither the first row nor the bar past its end.
    layoutScrollBar();
    scrollTo(m_firstRow, PlaceInView);
}

void DlgTReportQuoteBase::resetRows() {
    m_hover = -1;
    m_sort.reset();
    m_firstRow = 0;
    m_order.clear();
}

void DlgTReportQuoteBase::setColumnGroup(int32_t kind) {
    if (kind < 0 || kind > 3) {
        VX_ASSERT_FAIL();
        return;
    }
    setCurHeaderData(static_cast<size_t>(kind));
    // The sort column is an index into the header just left, so it is dropped before the rows are
    // rebuilt.
    resetRows();
    updateRows();
}

// The header's columns may have changed places, so the sort column is looked up again by its field
// id: a sort on column 3 whose field now stands at column 1 becomes a sort on column 1.
void DlgTReportQuoteBase::updateHead() {
    if (m_sort.col >= 0) {
        m_sort.col = -1;
        for (int32_t c = 0, n = getColCount(); c < n; ++c)
            if (getColFieldID(c) == m_sortField) m_sort.col = c;
        // Sorting by a column no longer shown would order rows by something invisible.
        if (m_sort.col < 0) m_sort.reset();
    }
    updateRows();
}

// Widens the base's widths to the widest cell text of the chain, calls and puts alike, since both
// sides share the column widths. The 96 DPI font is used, so the results are in units: a text 40
// wide asks for 48.
void DlgTReportQuoteBase::calcHeadContentMaxWidths(std::vector<int32_t>& widths, const VXFont& font) {
    DlgTReportQuoteBaseStack::calcHeadContentMaxWidths(widths, font);
    const GridViewStyle* style = gridStyle();
    const VXFontRes* res = style ? style->list.font.getFont(96) : nullptr;
    const OptionGroupByUnderlyingPtr g = group();
    if (!res || !g) return;
    const int32_t n = getColCount();
    if (widths.size() < static_cast<size_t>(n)) widths.resize(static_cast<size_t>(n), 0);
    for (const auto& r : g->getStrikeRows()) {
        for (const CodeKey& key : {r.call, r.put}) {
            if (!key) continue;
            for (int32_t c = 0; c < n; ++c) {
                uint32_t colour = 0, background = 0;
                const std::wstring text = getOptionCellText(key, getColFieldID(c), colour, background);
                if (text.empty()) continue;
                // The cell's text stands 4 units in from either edge.
                const int32_t w = res->getTextSize(text.c_str()).cx + 8;
                widths[static_cast<size_t>(c)] = std::max(widths[static_cast<size_t>(c)], w);
            }
        }
    }
}

void DlgTReportQuoteBase::setFilter(int32_t filter) {
    if (filter < FilterCall || filter > FilterBoth) {
        VX_ASSERT_FAIL();
        return;
    }
    m_filter = filter;
    layoutScrollBar();
    scrollTo(m_firstRow, PlaceInView);
}

void DlgTReportQuoteBase::onHeaderClicked(int32_t side, int32_t col) {
    m_sort.click(side, col);
    // The field id is kept beside the index so that updateHead can find the column after the
    // header changes; the strike cell has column -1 and field 0.
    m_sortField = m_sort.col >= 0 ? getColFieldID(m_sort.col) : 0;
    sortItems();
    repaint();
}

void DlgTReportQuoteBase::sortItems() {
    const OptionGroupByUnderlyingPtr g = group();
    if (!g) {
        m_order.clear();
        return;
    }
    const int32_t id = m_sort.col >= 0 ? getColFieldID(m_sort.col) : 0;
    if (m_sort.col >= 0 && id == 0) {
        // A sort column the current group does not have: strike order.
        VX_ASSERT_FAIL();
        m_order.clear();
        return;
    }
    m_order = sortOptionRows(g->getStrikeRows(), m_sort, id, m_filter);
}

std::wstring DlgTReportQuoteBase::centreCaption() const {
    std::wstring text = L"购C<行权价>沽P";
    // An arrow here means the rows follow the strike; with a column sort the arrow belongs in that
    // column's caption.
    if (m_sort.col != -1) return text;
    // The first state shows the ascending arrow: the rows stand in ascending strikes.
    return text + (m_sort.order == TQuoteSortState::kOrderDesc ? L" ↓" : L" ↑");
}

void DlgTReportQuoteBase::select(const CodeKey& key, bool publish) {
    // Set before the group is told, so a group message caused by the call already finds this
    // option selected.
    m_sel = key;
    if (publish) setGroupSelItem(key);
    repaint();
}

void DlgTReportQuoteBase::selectFirstCall() {
    const OptionGroupByUnderlyingPtr g = group();
    if (!g || g->getStrikeRows().empty()) return;
    const CodeKey call = g->getStrikeRows().front().call;
    m_sel = call;
    setGroupSelItem(call);
    repaint();
}

// Moves by screen position, not by strike, and stays on the selected side. With m_order {2, 0, 1}
// and row 0 selected, a step of 1 goes from position 1 to 2 and selects row 1. Nothing happens at
// either end or when the selection is not in this chain.
void DlgTReportQuoteBase::moveSelection(int32_t step) {
    const OptionGroupByUnderlyingPtr g = group();
    if (!g || !m_sel) return;
    const auto& rows = g->getStrikeRows();
    int32_t row = -1;
    bool call = false;
    for (size_t i = 0; i < rows.size() && row < 0; ++i) {
        if (rows[i].call && CodeKey::isSameCode(rows[i].call, m_sel)) row = static_cast<int32_t>(i), call = true;
        else if (rows[i].put && CodeKey::isSameCode(rows[i].put, m_sel)) row = static_cast<int32_t>(i);
    }
    if (row < 0) return;
    const int32_t pos = getRowIdx(row);
    const int32_t to = pos + step;
    if (pos < 0 || to < 0 || to >= getRowCount()) return;
    const int32_t target = getRowItem(to);
    const auto& r = rows[static_cast<size_t>(target)];
    select(call ? r.call : r.put, true);
    scrollTo(to, PlaceInView);
}

float DlgTReportQuoteBase::scale() const {
    VXWnd* wnd = getWnd();
    return wnd ? wnd->getScaleX() : 1.0f;
}

int32_t DlgTReportQuoteBase::px(int32_t units) const { return static_cast<int32_t>(std::lround(units * scale())); }

int32_t DlgTReportQuoteBase::rowHeight() const {
    const GridViewStyle* style = gridStyle();
    // At least 1, since visibleRows and hitTestAt divide by it.
    return std::max(1, px(style ? style->list.rowHeight : 28));
}

int32_t DlgTReportQuoteBase::visibleRows() {
    const RECT rc = getRect();
    // Whole rows alone count: 414 pixels under the header with 28-pixel rows give 14. The minimum
    // of 1 holds even when the grid has no height.
    return std::max(1, (rc.bottom - rc.top - headHeight()) / rowHeight());
}

int32_t DlgTReportQuoteBase::cellsRight() const {
    const RECT rc = getRect();
    // Depends on whether the bar is hidden, so layoutScrollBar has to run before the cell geometry
    // is used.
    return m_bar.isHidden() ? rc.right : std::max(rc.left, rc.right - px(kBarUnits));
}

void DlgTReportQuoteBase::layoutScrollBar() {
    const RECT rc = getRect();
    const int32_t rows = getRowCount(), page = visibleRows();
    if (rows <= page) {
        m_bar.setPos(0);
        m_bar.hide();
        return;
    }
    const GridViewStyle* style = gridStyle();
    if (style && m_bar.scrollStyle() != &style->scroll) m_bar.setScrollStyle(&style->scroll);
    m_bar.setRect(RECT{std::max(rc.left, rc.right - px(kBarUnits)), std::min(rc.bottom, rc.top + headHeight()),
                       rc.right, rc.bottom});
    m_bar.show();
    m_bar.setRange(rows, page);
}

// Left edge of the put cells. With both sides shown the strike cell stands in the middle: 900
// pixels of cells and a strike cell of 100 put the calls at 0 to 400, the strike at 400 to 500 and
// the puts from 500. With one side shown the strike cell is at the left edge.
int32_t DlgTReportQuoteBase::putStart() const {
    const RECT rc = getRect();
    const int32_t strike = px(kStrikeUnits);
    if (m_filter != FilterBoth) return rc.left + strike;
    const int32_t right = cellsRight();
    return right - (right - rc.left - strike) / 2;
}

int32_t DlgTReportQuoteBase::colAtPutX(int32_t x) {
    int32_t left = putStart();
    // Nothing of the cells lies under the bar or the header's corner above it.
    if (x < left || x >= cellsRight()) return -1;
    for (int32_t c = 0, n = getColCount(); c < n; ++c) {
        const int32_t right = left + colWidthPx(c);
        // A point on a shared edge belongs to the column on its right; past the last column the
        // result is -1.
        if (x < right) return c;
        left = right;
    }
    return -1;
}

RECT DlgTReportQuoteBase::putHeadRect() const {
    const RECT rc = getRect();
    return RECT{putStart(), rc.top, cellsRight(), rc.top + headHeight()};
}

POINT DlgTReportQuoteBase::toPutFrame(POINT pt, int32_t side) const {
    if (side != AreaHeadCall) return pt;
    // An edge as far left of the strike cell as its mirror is right of the
    // put side's start: a resize on either side moves the same edge.
    const int32_t put = putStart();
    // With the puts from 500 and a strike cell of 100, x = 360, which is 40 left of the strike
    // cell, becomes 1000 - 100 - 360 = 540, which is 40 right of 500.
    return POINT{2 * put - px(kStrikeUnits) - pt.x, pt.y};
}

// The call captions mirror the put captions about the strike cell. With puts from 500, a strike
// cell of 100 and columns of 60 and 80, column 1 covers 560 to 640 for puts and 260 to 340 for
// calls.
RECT DlgTReportQuoteBase::headItemRect(int32_t col, bool callSide) {
    const RECT head = putHeadRect();
    if (col < 0 || col >= getColCount()) return RECT{};
    int32_t left = head.left;
    for (int32_t c = 0; c < col; ++c) left += colWidthPx(c);
    const int32_t w = colWidthPx(col);
    if (!callSide) return RECT{left, head.top, left + w, head.bottom};
    const int32_t edge = head.left - px(kStrikeUnits);
    const int32_t right = edge - (left - head.left);
    return RECT{right - w, head.top, right, head.bottom};
}

DlgTReportQuoteBase::Hit DlgTReportQuoteBase::hitTestAt(POINT pt) {
    Hit hit;
    const RECT rc = getRect();
    if (!::ptInRect(rc, pt)) return hit;
    const int32_t put = putStart(), strike = px(kStrikeUnits);
    if (pt.y < rc.top + headHeight()) {
        if (pt.x >= put) {
            hit.area = AreaHeadPut;
            hit.col = colAtPutX(pt.x);
        } else if (m_filter != FilterBoth || pt.x >= put - strike) {
            hit.area = AreaHeadStrike;
        } else {
            hit.area = AreaHeadCall;
            hit.col = colAtPutX(toPutFrame(pt, AreaHeadCall).x);
        }
        return hit;
    }
    // The strike cell is shared between two options, so its left half counts as the call and its
    // right half as the put.
    const int32_t middle = put - strike / 2;
    // One side shown: the whole strike cell belongs to it.
    if (m_filter == FilterBoth && pt.x < middle) {
        hit.area = AreaRowCall;
        hit.col = colAtPutX(2 * middle - pt.x + strike / 2);
    } else {
        hit.area = AreaRowPut;
        hit.col = colAtPutX(pt.x);
    }
    const int32_t pos = m_firstRow + (pt.y - rc.top - headHeight()) / rowHeight();
    // Below the last row the position is -1 while the area is still set, so pos has to be tested
    // before a row is looked up.
    hit.pos = pos < getRowCount() ? pos : -1;
    return hit;
}

// PlaceInView moves as little as it can: with 10 visible rows from row 5, position 17 makes 8 the
// first row and position 7 changes nothing. PlaceMiddle for 20 gives 15. The clamp then stops at
// the last full page, so calling this with m_firstRow itself just brings it back into range.
void DlgTReportQuoteBase::scrollTo(int32_t pos, Place place) {
    const int32_t rows = visibleRows();
    if (place == PlaceMiddle) m_firstRow = pos - rows / 2;
    else if (place == PlaceTop || pos < m_firstRow) m_firstRow = pos;
    else if (pos >= m_firstRow + rows) m_firstRow = pos - rows + 1;
    m_firstRow = std::clamp(m_firstRow, 0, std::max(0, getRowCount() - rows));
    m_bar.setPos(m_firstRow);
    repaint();
}

void DlgTReportQuoteBase::onScrollChanged(VXScrollBarBase* bar, int32_t pos) {
    if (bar != &m_bar) {
        VX_ASSERT_FAIL();
        return;
    }
    scrollTo(pos, PlaceTop);
}

void DlgTReportQuoteBase::RowScrollBar::onMouse(uint32_t code, POINT pt, MouseInfo* info) {
    // The wheel goes to the grid so that it scrolls by the same step over the bar as over the
    // rows.
    if (code == WndMsg::MouseWheel) return m_grid.onMouse(code, pt, info);
    VXScrollBarVert::onMouse(code, pt, info);
}

// Returns true when the message is used up here. onHeadMouse is given the put side's rectangle, so
// points are mirrored by the side the press began on, which m_headSide keeps until the release
// even if the pointer crosses the strike cell.
bool DlgTReportQuoteBase::onHeadAreaMouse(uint32_t code, POINT pt, const Hit& hit, MouseInfo* info) {
    switch (code) {
    case WndMsg::LButtonDown:
    case WndMsg::LButtonDblClk:
        setFocus();
        // The centre cell is no column: it sorts on its release.
        m_headSide = hit.area == AreaHeadStrike ? AreaNone : hit.area;
        if (m_headSide != AreaNone) onHeadMouse(code, putHeadRect(), toPutFrame(pt, m_headSide), info);
        return true;
    case WndMsg::MouseMove:
        if (!isDragging()) return false;
        onHeadMouse(code, putHeadRect(), toPutFrame(pt, m_headSide), info);
        return true;
    case WndMsg::LButtonUp: {
        if (!isDragging()) {
            if (hit.area == AreaHeadStrike) onHeaderClicked(AreaHeadStrike, -1);
            return true;
        }
        // A press that neither resized nor moved a column is a click on its caption.
        const bool click = dragState() == Moving && !moved();
        // Read before the release is handed on, because handling it ends the drag they belong to.
        const int32_t col = dragCol(), side = m_headSide;
        onHeadMouse(code, putHeadRect(), toPutFrame(pt, side), info);
        m_headSide = AreaNone;
        if (click && col >= 0) onHeaderClicked(side, col);
        return true;
    }
    case WndMsg::RButtonUp:
        // The header menu, over either side or the centre.
        onHeadMouse(code, putHeadRect(), toPutFrame(pt, hit.area), info);
        return true;
    default: return false;
    }
}

HCURSOR DlgTReportQuoteBase::getCursor(POINT pt) {
    if (isDragging()) return getHeadCursor(putHeadRect(), toPutFrame(pt, m_headSide));
    const Hit hit = hitTestAt(pt);
    if (hit.area != AreaHeadPut && hit.area != AreaHeadCall) return nullptr;
    return getHeadCursor(putHeadRect(), toPutFrame(pt, hit.area));
}

void DlgTReportQuoteBase::onMouse(uint32_t code, POINT pt, MouseInfo* info) {
    const Hit hit = hitTestAt(pt);
    if (hit.area != m_area) {
        m_area = hit.area;
        repaint();
    }
    // A drag keeps getting messages here after the pointer has left the header; what the header
    // does not use falls through to the code for the rows.
    if ((isDragging() || (hit.area & AreaHeadPut) != 0) && onHeadAreaMouse(code, pt, hit, info)) return;
    switch (code) {
    case WndMsg::LButtonDown:
    case WndMsg::LButtonDblClk:
    case WndMsg::RButtonDown: {
        setFocus();
        if (hit.pos < 0) break;
        const CodeKey key = getCodeAt(getRowItem(hit.pos), hit.area == AreaRowCall);
        if (!key) {
            // An empty cell, at a strike without this option, clears the grid's own selection and
            // leaves the group's instrument as it was.
            m_sel = CodeKey();
        } else if (!m_sel || !CodeKey::isSameCode(key, m_sel)) {
            select(key, true);
        }
        break;
    }
    case WndMsg::RButtonUp:
        // The right press has already selected the option, so the menu's commands find it.
        if (hit.pos >= 0) m_menu.popupAtCursor(getWnd());
        break;
    case WndMsg::MouseMove: {
        const int32_t hover = hit.pos;
        if (hover != m_hover) {
            m_hover = hover;
            repaint();
        }
        break;
    }
    case WndMsg::MouseLeave:
        m_hover = -1;
        m_area = AreaNone;
        repaint();
        break;
    case WndMsg::MouseWheel: {
        const int32_t delta = info ? info->value : 0;
        // Both directions move by three rows. With 10 visible rows from row 5, up asks for
        // position 2; down asks for 17, which needs row 8 at the top.
        scrollTo(delta > 0 ? m_firstRow - 3 : m_firstRow + visibleRows() + 2, PlaceInView);
        break;
    }
    default: break;
    }
}

void DlgTReportQuoteBase::onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) {
    if (code != WndMsg::KeyDown) return VXUIBase::onKeyboard(code, key, info);
    const OptionGroupByUnderlyingPtr g = group();
    if (key == VK_UP || key == VK_DOWN) {
        moveSelection(key == VK_UP ? -1 : 1);
        return;
    }
    // Left and right switch between the two options of one strike, which needs both sides on
    // screen.
    if ((key != VK_LEFT && key != VK_RIGHT) || m_filter != FilterBoth || !g || !m_sel) return;
    const CodeInfoPtr info2 = m_sel.getCodeInfo();
    const char type = info2 ? info2->optionsType : 0;
    for (const auto& r : g->getStrikeRows()) {
        if (!CodeKey::isSameCode(r.call, m_sel) && !CodeKey::isSameCode(r.put, m_sel)) continue;
        // Type '1' is a call and '2' a put, so Left from a put selects the call and Left from a
        // call does nothing.
        if (key == VK_LEFT && type != '1' && r.call) select(r.call, true);
        if (key == VK_RIGHT && type != '2' && r.put) select(r.put, true);
        return;
    }
}

// Takes over the option chosen elsewhere in the group. It is selected without being published, as
// the group has it already, and its strike is centred. Instruments that are not options, and
// options that showOption can't place, leave the grid unchanged.
void DlgTReportQuoteBase::followGroup() {
    const SelItemKey& item = getGroupSelItemKey();
    const CodeKey trade = item.code ? item.code.getTradeCodeKey() : CodeKey();
    if (!trade || (m_sel && CodeKey::isSameCode(trade, m_sel))) return;
    const CodeInfoPtr info = trade.getCodeInfo();
    if (!info || info->productClass != '2') return;
    // Must come before the row search, as it may change the chain that group() returns.
    if (!m_panel.showOption(info)) return;
    m_sel = trade;
    const OptionGroupByUnderlyingPtr g = group();
    if (!g) return;
    const auto& rows = g->getStrikeRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (std::fabs(rows[i].strike - info->strikePrice) >= kStrikeTolerance) continue;
        const int32_t pos = getRowIdx(static_cast<int32_t>(i));
        if (pos >= 0) scrollTo(pos, PlaceMiddle);
        return;
    }
}

void DlgTReportQuoteBase::onUserWndMsg(uint32_t id, const void* payload) {
    switch (id) {
    case kMsgSelItemChanged:
    case kMsgSelItemAgain:
        // The grid's own change comes back with its own sender and is not followed.
        if (payload != asSender()) followGroup();
        break;
    case kMsgRecount:
    // Option information can come with a series rebuilt or replaced.
    case kMsgOptionInfo: updateRows(); break;
    // Quotes repaint the rows where they stand, without sorting them again.
    case kMsgQuotesUpdated: repaint(); break;
    default: break;
    }
}

void DlgTReportQuoteBase::onListViewRowClicked(VXListView*, int32_t row, POINT) { m_panel.onMenuItem(row); }

void DlgTReportQuoteBase::onVisibleChanged(bool shown) {
    DlgTReportQuoteBaseStack::onVisibleChanged(shown);
    if (shown) updateRows();
}

void DlgTReportQuoteBase::onSize() {
    layoutScrollBar();
    scrollTo(m_firstRow, PlaceInView);
}

void DlgTReportQuoteBase::loadLayout(const JObj& obj) {
    for (int32_t k = 0; k < 4; ++k) {
        const JValue v = obj.get(kLayoutKeys[k]);
        // A value of another type, or an empty text, keeps the defaults.
        if (!v.isStr()) continue;
        const std::string_view text = v.toUtf8();
        if (!text.empty()) headerData(k).loadHeader(text);
    }
    updateRows();
}

void DlgTReportQuoteBase::saveLayout(JObjMut& obj) {
    for (int32_t k = 0; k < 4; ++k) obj.addStr(kLayoutKeys[k], headerData(k).toText());
}

// Asks three sources in turn, code info, quote and option info, and takes the first non-empty
// text. Quote and option info start from the colour given so far and replace it together with a
// text. A background of 0 means none.
std::wstring DlgTReportQuoteBase::getOptionCellText(const CodeKey& option, int32_t fieldId, uint32_t& colour,
                                                    uint32_t& background) {
    background = 0;
    if (!option) return {};
    const CodeInfoPtr info = option.getCodeInfo();
    if (!info) return {};
    std::wstring text = info->getCellText(fieldId, &colour);
    if (!text.empty()) return text;
    if (const QuoteDataPtr quote = VXQuotation::getInstance().getQuoteData(option)) {
        ItemTextColor cell;
        cell.color = colour;
        const wchar_t* t = getQuoteColumnValue(*quote, fieldId, cell, &background);
        if (t && *t) {
            colour = cell.color;
            return t;
        }
    }
    if (const auto opt = info->getOptInfo()) {
        ItemTextColor cell;
        cell.color = colour;
        const wchar_t* t = opt->getFieldValue(fieldId, cell);
        if (t && *t) {
            colour = cell.color;
            return t;
        }
    }
    return {};
}

void DlgTReportQuoteBase::paintCell(VXDC& dc, const GridViewStyle& style, const CodeKey& key, int32_t col,
                                    const RECT& cell) {
    uint32_t colour = style.list.text.toUInt(), background = 0;
    const std::wstring text = getOptionCellText(key, getColFieldID(col), colour, background);
    if (text.empty()) return;
    if (background) dc.fillRectA(cell, VXColor::fromUInt(background));
    const HeaderField* f = cols().getCol(static_cast<size_t>(col));
    const uint8_t align = f ? f->align : 0;
    const UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (align == 1 ? DT_LEFT : align == 2 ? DT_RIGHT : DT_CENTER);
    // The same 4 units that calcHeadContentMaxWidths allows at either edge; changing one needs the
    // other.
    const int32_t pad = px(4);
    RECT r{cell.left + pad, cell.top, cell.right - pad, cell.bottom};
    dc.setTextColor(colour ? VXColor::fromUInt(colour) : style.list.text);
    dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &r, format);
}

void DlgTReportQuoteBase::paintHalf(VXDC& dc, const GridViewStyle& style, const CodeKey& key, int32_t row,
                                    bool call, const RECT& rowRect) {
    const int32_t put = putStart(), strike = px(kStrikeUnits);
    const RECT area = call ? rectOf(rowRect.left, rowRect.top, put - strike, rowRect.bottom)
                           : rectOf(put, rowRect.top, rowRect.right, rowRect.bottom);
    // Selection and hover fills take in the strike cell; the money colour stays within the half's
    // own cells.
    const RECT withStrike = call ? rectOf(area.left, area.top, put, area.bottom)
                                 : rectOf(m_filter == FilterBoth ? put - strike : rowRect.left, area.top, area.right,
                                          area.bottom);
    // One fill at most: selection wins over hover, and hover over the money colour.
    if (key && m_sel && CodeKey::isSameCode(key, m_sel)) {
        if (!style.list.selBackground.isNone()) dc.drawRectFill(withStrike, style.list.selBorder, style.list.selBackground);
    } else if (row == m_hover && !style.list.rowHot.isNone() && m_area == (call ? AreaRowCall : AreaRowPut)) {
        dc.fillRectA(withStrike, style.list.rowHot);
    } else if (key) {
        const CodeInfoPtr info = key.getCodeInfo();
        const MainThemes* theme = dynamic_cast<MainThemes*>(getCurrentTheme());
        if (info && theme) {
            // Class 0 (no underlying price yet) leaves the cells unfilled.
            switch (info->getTheMoneyType()) {
            case 0: break;
            case 1: if (!theme->tRiseBk.isNone()) dc.fillRectA(area, theme->tRiseBk); break;
            case 2: if (!theme->tFallBk.isNone()) dc.fillRectA(area, theme->tFallBk); break;
            case 3: if (!theme->tEqualBk.isNone()) dc.fillRectA(area, theme->tEqualBk); break;
            default: VX_ASSERT_FAIL(); break;
            }
        }
    }
    if (!key) return;
    const int32_t n = getColCount();
    if (!call) {
        int32_t x = area.left;
        for (int32_t c = 0; c < n && x < area.right; ++c) {
            const RECT cell{x, area.top, x + colWidthPx(c), area.bottom};
            paintCell(dc, style, key, c, cell);
            x = cell.right;
        }
    } else {
        // Call columns run leftwards, so column 0 stands next to the strike on both sides: with
        // columns of 60 and 80 and the strike cell from 400, they cover 340 to 400 and 260 to 340.
        // A cell reaching past the grid's edge is cut by the clip set in onPaint.
        int32_t x = area.right;
        for (int32_t c = 0; c < n && x > area.left; ++c) {
            const RECT cell{x - colWidthPx(c), area.top, x, area.bottom};
            paintCell(dc, style, key, c, cell);
            x = cell.left;
        }
    }
}

void DlgTReportQuoteBase::paintRow(VXDC& dc, const GridViewStyle& style, int32_t row, const RECT& rowRect,
                                   double price) {
    const OptionGroupByUnderlyingPtr g = group();
    if (!g || row < 0 || static_cast<size_t>(row) >= g->getStrikeRows().size()) return;
    if (isRectEmpty(rowRect)) VX_ASSERT_FAIL();
    const auto& r = g->getStrikeRows()[static_cast<size_t>(row)];
    // With one side shown, this half draws it, call or put. Both halves come before the strike
    // text, since their highlight fills cover the strike cell.
    paintHalf(dc, style, m_filter == FilterCall ? r.call : r.put, row, false, rowRect);
    if (m_filter == FilterBoth) paintHalf(dc, style, r.call, row, true, rowRect);
    const CodeInfoPtr under = g->getUnderlyingInfo();
    if (!under) return;
    wchar_t buf[kPriceTextChars];
    formatPriceText(buf, r.strike, under->priceDecimals);
    const int32_t put = putStart(), strike = px(kStrikeUnits);
    RECT cell{put - strike, rowRect.top, put, rowRect.bottom};
    dc.setTextColor(style.list.text);
    dc.drawTextW(buf, -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // NaN stands for an underlying with no quote data, and then no strike is underlined.
    if (std::isnan(price) || style.list.text.isNone()) return;
    if (!isNearestStrike(g->getStrikeRows(), static_cast<size_t>(row), price)) return;
    const SIZE ext = dc.getTextExtent(buf, static_cast<int>(wcslen(buf)));
    // Places the line under the centred text: for a cell from 400 to 500, 28 high from 0, and a
    // text of 40 by 16 it runs from 430 to 470 at y = 22.
    const int32_t left = (cell.left + cell.right - ext.cx) / 2;
    const int32_t y = (cell.top + cell.bottom + ext.cy) / 2;
    dc.drawLine(left, y, left + ext.cx, y, style.list.text);
}

void DlgTReportQuoteBase::paintHead(VXDC& dc, const GridViewStyle& style) {
    const RECT rc = getRect();
    const int32_t put = putStart(), strike = px(kStrikeUnits), head = headHeight();
    const HeaderStyle& hs = style.header;
    const VXColor headText = style.list.text;
    const RECT bar{rc.left, rc.top, rc.right, rc.top + head};
    if (!hs.background.isNone()) dc.fillRectA(bar, hs.background);
    const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
    const VXFontRes* old = dc.selectFont(hs.font.getFont(dpi));
    const bool callArrow = m_sort.side == AreaHeadCall || m_filter == FilterCall;
    auto item = [&](int32_t c, const RECT& cap, bool callSide) {
        const HeaderField* f = cols().getCol(static_cast<size_t>(c));
        if (!f) return;
        RECT text{cap.left + px(4), cap.top, cap.right - px(4), cap.bottom};
        const bool arrow = c == m_sort.col && callSide == callArrow && m_sort.order != 0;
        // Room for the arrow: with the caption's right edge at 200 and 96 DPI the text ends at 176
        // and the arrow covers 184 to 192.
        if (arrow) text.right -= px(20);
        dc.setTextColor(headText);
        const UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX |
                            (f->align == 1 ? DT_LEFT : f->align == 2 ? DT_RIGHT : DT_CENTER);
        dc.drawTextW(f->caption.c_str(), static_cast<int>(f->caption.size()), &text, format);
        if (arrow) {
            const int32_t side = px(8);
            const int32_t left = cap.right - px(12) - side / 2;
            const int32_t top = cap.top + (head - side) / 2;
            const RECT mark{left, top, left + side, top + side};
            if (m_sort.order == TQuoteSortState::kOrderAsc) dc.drawArrowA(mark, headText);
            else dc.drawArrowB(mark, headText);
        }
        if (!hs.c4.isNone()) dc.drawLine(cap.right - 1, cap.top, cap.right - 1, cap.bottom, hs.c4);
    };
    // The caption being dragged stands out on the side it is dragged on.
    const bool dragging = dragState() == Moving && moved();
    for (int32_t c = 0, n = getColCount(); c < n; ++c) {
        const RECT cap = headItemRect(c, false);
        // Captions run outwards from the strike cell, so the first one past the edge ends the
        // loop; the call loop stops likewise at the left edge.
        if (cap.left >= rc.right) break;
        if (dragging && c == dragCol() && m_headSide != AreaHeadCall && !hs.c1.isNone()) dc.fillRectA(cap, hs.c1);
        item(c, cap, m_filter == FilterCall);
    }
    for (int32_t c = 0, n = m_filter == FilterBoth ? getColCount() : 0; c < n; ++c) {
        const RECT cap = headItemRect(c, true);
        if (cap.right <= rc.left) break;
        if (dragging && c == dragCol() && m_headSide == AreaHeadCall && !hs.c1.isNone()) dc.fillRectA(cap, hs.c1);
        item(c, cap, true);
    }
    RECT centre{put - strike, bar.top, put, bar.bottom};
    if (!hs.background.isNone()) dc.fillRectA(centre, hs.background);
    const std::wstring caption = centreCaption();
    dc.setTextColor(headText);
    dc.drawTextW(caption.c_str(), static_cast<int>(caption.size()), &centre,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (!hs.c4.isNone()) {
        dc.drawLine(centre.right - 1, centre.top, centre.right - 1, centre.bottom, hs.c4);
        dc.drawLine(centre.left, centre.bottom - 1, centre.right, centre.bottom - 1, hs.c4);
        dc.drawLine(centre.left, centre.top, centre.left, centre.bottom, hs.c4);
    }
    dc.selectFont(old);
}

void DlgTReportQuoteBase::onPaint(VXDC& dc, const RECT&) {
    const GridViewStyle* style = gridStyle();
    if (!style) return;
    const RECT rc = getRect();
    if (!style->list.spare1.isNone()) dc.fillRectA(rc, style->list.spare1);
    // The header band runs over the bar's corner; captions and cells stop at the bar.
    const HeaderStyle& hs = style->header;
    if (!hs.background.isNone()) dc.fillRectA(RECT{rc.left, rc.top, rc.right, rc.top + headHeight()}, hs.background);
    const RECT old = dc.getClipRect();
    // Narrowed, not replaced: the caller's clip still holds, and it is put back at the end. It
    // also cuts paintHead's background off at the bar, which is why the full band is filled
    // beforehand.
    dc.setClip(intersectRect(old, RECT{rc.left, rc.top, cellsRight(), rc.bottom}));
    paintHead(dc, *style);
    paintRows(dc, *style);
    dc.setClip(old);
}

void DlgTReportQuoteBase::paintRows(VXDC& dc, const GridViewStyle& style) {
    const OptionGroupByUnderlyingPtr g = group();
    if (!g) return;
    const RECT rc = getRect();
    const int32_t right = cellsRight();
    double price = NAN;
    if (CodeKey u = g->getUnderlyingTradeCodeKey()) {
        if (const QuoteDataPtr q = VXQuotation::getInstance().getQuoteData(u)) {
            const double p = q->getNewPrice();
            price = isValidNumber(p) && p != 0 ? p : DBL_MAX;
        }
    }
    const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
    const VXFontRes* old = dc.selectFont(style.list.font.getFont(dpi));
    const int32_t h = rowHeight();
    int32_t y = rc.top + headHeight();
    // A last row that fits in part is drawn too, unlike in visibleRows, which counts whole rows.
    for (int32_t pos = m_firstRow, n = getRowCount(); pos < n && y < rc.bottom; ++pos, y += h) {
        const RECT rowRect{rc.left, y, right, y + h};
        paintRow(dc, style, getRowItem(pos), rowRect, price);
        if (!style.list.spare2.isNone()) dc.drawLine(rc.left, rowRect.bottom - 1, right, rowRect.bottom - 1, style.list.spare2);
    }
    dc.selectFont(old);
}
