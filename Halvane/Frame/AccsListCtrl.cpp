/*
 * Draws accounts under their groups in a grid and lets the user pick the default item, switch a
 * group between multiple and ratio, edit an account's figure and log in or disable an account.
 * Grid row 0 holds the accounts without a group, and each later row is one group: a heading line
 * followed by its members. One grid row thus spans many lines, so painting and mouse handling both
 * split it by line height, with line -1 for the heading. Groups and accounts are looked up from
 * the account manager each time, so lookups can come back null and are checked.
 */
#include "Halvane/Frame/AccsListCtrl.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <limits>

#include <fmt/xchar.h>

#include "Halvane/Controls/Themes.h"
#include "Include/VXBase.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/Account.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"

// Unity builds put several files into one unit: this file's helpers keep their own names.
namespace {
namespace accslist {

constexpr UINT kTextFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;

// Compares type and id, so a group can be tested against a selection without building one from it.
// An empty selection matches nothing.
bool sameItem(const SelAccGroup& a, const SelAccGroupKeyView& b) {
    return a && a.getType() == b.getType() && a.getID() == b.getID();
}

// A typed number for a multiple or ratio; what no account could use (empty,
// unreadable, beyond ±1e18, not finite) reads as 0 and so takes the minimum.
double parseAmount(const std::wstring& text) {
    if (text.empty()) return 0.0;
    wchar_t* end = nullptr;
    // Text after the number is ignored, so "2x" reads as 2. A figure too large for a double comes
    // back infinite and is turned to 0 by the test below.
    const double v = std::wcstod(text.c_str(), &end);
    if (end == text.c_str() || isInvalidValue(v)) return 0.0;
    return v;
}

void queueAccount(const AccountRef& account) {
    // Without a store the changed account is not handed on, and the caller is not told.
    if (LocalData* store = AccountMgr::getStore()) store->addAccRef(account->storedRef());
}

}  // namespace accslist
}  // namespace

// ---------------------------------------------------------------------------------------
// The mode pop-up

AccsListCtrl::MultipleList::MultipleList(VXUIBase* parent, VXListView::INotify* listener)
    : VXListViewHover<VXListViewVert>(parent, listener) {
    if (VXUITheme* theme = getCurrentTheme()) setListStyle(&theme->list);
}

int32_t AccsListCtrl::MultipleList::getRowHeight(int32_t) { return static_cast<int32_t>(kRowHeight * scaleY()); }

SIZE AccsListCtrl::MultipleList::getSize(int32_t, int32_t) {
    // Two rows, matching the fixed labels in drawRow1: row 0 is multiple, row 1 is ratio.
    // chooseRow relies on the same order.
    return SIZE{static_cast<int32_t>(kWidth * scaleX()), 2 * getRowHeight(0)};
}

void AccsListCtrl::MultipleList::drawRow1(VXDC& dc, VXListRowContext& ctx) {
    RECT text = ctx.contentRect;
    const wchar_t* label = ctx.row == 0 ? kMultiple : kRatio;
    dc.drawTextW(label, -1, &text, accslist::kTextFormat);
    // The comparison of two booleans ticks row 0 for a group in multiple mode and row 1 for one in
    // ratio mode. Without a group neither row is ticked.
    const bool current = m_group && (ctx.row == 0) == m_group->isMultiple();
    if (!current) return;
    const ListViewStyle* style = listStyle();
    const int32_t w = static_cast<int32_t>(20 * scaleX());
    // The tick gets a strip 20 units wide at the right end of the row, outside the label's own
    // rectangle.
    const RECT tick{ctx.rowRect.right - w, ctx.rowRect.top, ctx.rowRect.right, ctx.rowRect.bottom};
    dc.drawLines(6 * scaleX(), 11 * scaleY(), 43, tick, style ? style->accentText : kMarkerPen, 2);
}

void AccsListCtrl::MultipleList::chooseRow(int32_t row) {
    if (!m_group) {
        VXLOG_WARN("MultipleList::onRowBKMouse: no group to set");
        return;
    }
    // The group goes to the store only when setMultiple returns true.
    if (m_group->setMultiple(row == 0)) {
        if (LocalData* store = AccountMgr::getStore()) store->addAccGroupRef(m_group->storedRef());
    }
}

void AccsListCtrl::MultipleList::onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) {
    // The choice is made on button release and before the base class sees the event, so the group
    // already has its new mode when the base handles the click.
    if (code == WndMsg::LButtonUp && ctx.row >= 0 && ctx.row < getRowCount()) chooseRow(ctx.row);
    VXListViewHover<VXListViewVert>::onRowBKMouse(ctx, code, pt, info);
}

// ---------------------------------------------------------------------------------------
// The context menu

AccsListCtrl::Menu::Menu(AccsListCtrl& owner) : VXMenuView(&owner), m_owner(owner) {}

// Room for two CJK characters, the length of a label such as the login one.
int32_t AccsListCtrl::Menu::getMaxTextWidth(VXFontRes* font) { return font ? 2 * font->getCJKCharSize().cx : 0; }

const wchar_t* AccsListCtrl::Menu::getText(int32_t row) {
    switch (row) {
        case 0:
            // The text depends on the account under the menu, so mouseOnLine must set the target
            // before the menu pops up. The row numbers here must agree with runMenuRow.
            if (!m_owner.menuTarget()) {
                VXLOG_WARN("AccsListCtrl::Menu::getText: no target account");
                return AccountBase::kDisableText;
            }
            return m_owner.menuTarget()->isDisabled() ? AccountBase::kEnableText : AccountBase::kDisableText;
        case 1: return L"登录";
        default: VXLOG_WARN("AccsListCtrl::Menu::getText: no row {}", row); return L"";
    }
}

// ---------------------------------------------------------------------------------------
// The grid

AccsListCtrl::AccsListCtrl(AccountMgr& mgr) : GridBase(nullptr, nullptr), m_mgr(mgr) {
    applyGridTheme(*this);
    // One editor serves all cells. It stays hidden until openEditor places it, and the range and
    // step set here are replaced there to suit the group's mode.
    addChild(&m_editor);
    m_editor.hide();
    m_editor.setRange(0, std::numeric_limits<double>::max());
    m_editor.setStep(1);
}

AccsListCtrl::~AccsListCtrl() {
    // The editor is a member and dies with the grid, so the application must not keep pointing at
    // it. Another control's editor is left alone.
    if (VXAppBase::getFloatingEditor() == &m_editor) VXAppBase::setFloatingEditor(nullptr);
}

int32_t AccsListCtrl::lineHeight() const {
    return static_cast<int32_t>(kLineHeight * (getWnd() ? getWnd()->getScaleY() : 1.0f));
}

AccGroupRef AccsListCtrl::groupAt(int32_t row) const {
    // Row 0 has no group behind it, so group n sits at row n + 1.
    return row >= 1 ? m_mgr.getAccGroupRefByIndex(static_cast<size_t>(row - 1)) : nullptr;
}

AccountRef AccsListCtrl::accountAt(int32_t row, int32_t line) const {
    // A negative line stands for a group's heading, which is no account.
    if (line < 0) return nullptr;
    if (row == 0) return m_mgr.getNoGroupAccRefByIndex(static_cast<size_t>(line));
    const AccGroupRef group = groupAt(row);
    return group ? group->getAccRefByIndex(static_cast<size_t>(line)) : nullptr;
}

int32_t AccsListCtrl::memberCount(int32_t row) const {
    if (row == 0) return static_cast<int32_t>(m_mgr.getNoGroupAccCount());
    const AccGroupRef group = groupAt(row);
    return group ? static_cast<int32_t>(group->getAccCount()) : 0;
}

// The extra row is the one for accounts without a group; it is counted even when there are no such
// accounts.
int32_t AccsListCtrl::getRowCount() { return static_cast<int32_t>(m_mgr.getAccGroupCount()) + 1; }

int32_t AccsListCtrl::getRowHeight(int32_t row) {
    if (row >= 1 && !groupAt(row)) {
        // Deleted between the count and now: the row takes no room.
        VXLOG_WARN("AccsListCtrl::getRowHeight: no group at row {}", row);
        // The row count and this call read the manager separately, so a row may outlive its group.
        return 0;
    }
    return headerHeight(row) + lineHeight() * memberCount(row);
}

int32_t AccsListCtrl::getRowTotalHeight() {
    // One line for each account and one for each group: ten accounts in three groups take 13
    // lines.
    return lineHeight() * static_cast<int32_t>(m_mgr.getAccCount() + m_mgr.getAccGroupCount());
}

SIZE AccsListCtrl::getSize(int32_t width, int32_t height) {
    int32_t w = width, h = height;
    // A zero width or height asks for the natural size, that is the content plus two pixels; a
    // given one is kept.
    if (!w) {
        for (int32_t c = 0, n = getColCount(); c < n; ++c) w += getColWidthPx(c);
        w += 2;
    }
    if (!h) h = getRowTotalHeight() + 2;
    return SIZE{w, h};
}

std::wstring AccsListCtrl::modeText(const AccountRef& account) const {
    const AccGroupRef group = account ? account->getGroup() : nullptr;
    if (!group) return {};
    // A multiple is shown as a whole number with its fraction cut off, a ratio with two decimals:
    // 3.0 reads "3" and 0.5 reads "0.50". An account without a group has neither, so its text is
    // empty.
    if (group->isMultiple()) return fmt::format(L"{}", static_cast<int64_t>(account->getMultiple()));
    return fmt::format(L"{:.2f}", account->getScale());
}

void AccsListCtrl::drawRow1(VXDC& dc, VXListRowContext& ctx) {
    const RECT paint = dc.getClipRect();
    const int32_t L = lineHeight();
    // Fetched once for the row and passed down, so the lines are all compared with the same
    // default item.
    const SelAccGroup def = m_mgr.getDefSelAccGroup();
    AccGroupRef group;
    if (ctx.row >= 1) {
        group = groupAt(ctx.row);
        if (!group) {
            VXLOG_WARN("AccsListCtrl::drawRow1: no group at row {}", ctx.row);
            return;
        }
        const RECT line{ctx.rowRect.left, ctx.rowRect.top, ctx.rowRect.right, ctx.rowRect.top + L};
        // A null account tells paintLine to draw the group's heading.
        if (!isRectEmpty(intersectRect(line, paint))) paintLine(dc, line, paint, group, nullptr, def);
    }
    const int32_t count = memberCount(ctx.row);
    const int32_t firstTop = ctx.rowRect.top + headerHeight(ctx.row);
    const int32_t skip = paint.top > firstTop && L > 0 ? (paint.top - firstTop) / L : 0;
    for (int32_t n = skip; n < count; ++n) {
        const int32_t top = firstTop + n * L;
        // Later lines lie still lower, so the loop can end here.
        if (top >= paint.bottom) break;
        const AccountRef account = accountAt(ctx.row, n);
        if (!account) {
            VXLOG_WARN("AccsListCtrl::drawRow1: no account {} in row {}", n, ctx.row);
            // The missing account's line stays blank and the ones after it keep their places.
            continue;
        }
        paintLine(dc, RECT{ctx.rowRect.left, top, ctx.rowRect.right, top + L}, paint, group, account, def);
    }
    dc.setClip(paint);
}

void AccsListCtrl::paintLine(VXDC& dc, const RECT& line, const RECT& paint, const AccGroupRef& group,
                             const AccountRef& account, const SelAccGroup& def) {
    const RECT clip = intersectRect(line, paint);
    if (isRectEmpty(clip)) return;
    dc.setClip(clip);
    const ListViewStyle* style = listStyle();
    const bool isGroup = !account;
    const bool clicked = isGroup ? accslist::sameItem(m_clicked, *group) : m_clicked.get() == account;
    const bool hover = isGroup ? accslist::sameItem(m_hover, *group) : m_hover.get() == account;
    // The clicked look wins over the hover look when a line is both.
    if (style && clicked) dc.drawRectFill(line, style->selBorder, style->selBackground);
    else if (style && hover && !style->rowHot.isNone()) dc.fillRectA(line, style->rowHot);
    // Starts left of the line by the scroll offset, so the first column may be partly cut off.
    int32_t x = line.left - getGridOffsetX();
    for (int32_t c = getGridFirstCol(), n = getColCount(); c < n && x < line.right; ++c) {
        const RECT cell{x, line.top, x + getColWidthPx(c), line.bottom};
        // Advanced before the clip test, because a skipped cell must still push the next one to
        // the right.
        x = cell.right;
        const RECT cellClip = intersectRect(cell, clip);
        if (isRectEmpty(cellClip)) continue;
        // Each cell gets its own clip, which keeps long text from running into its neighbour.
        dc.setClip(cellClip);
        const int32_t field = getColFieldID(c);
        if (isGroup) {
            paintGroupCell(dc, field, c == 0, cell, group, clicked, def);
        } else {
            paintAccountCell(dc, field, cell, account, def);
        }
    }
    // The default item's underline crosses all columns, so the clip has to widen from the last
    // cell to the whole line again.
    dc.setClip(clip);
    const bool isDefault = isGroup ? accslist::sameItem(def, *group) : def.get() == account;
    if (isDefault) dc.drawLine(line.left, line.bottom - 1, line.right, line.bottom - 1, kMarkerPen);
    // The next line intersects its own area with the painted one, and the caller expects the clip
    // it came with.
    dc.setClip(paint);
}

void AccsListCtrl::paintGroupCell(VXDC& dc, int32_t field, bool firstCol, const RECT& c, const AccGroupRef& group,
                                  bool clicked, const SelAccGroup& def) {
    const HeaderStyle* hs = headerStyle();
    const float sx = getWnd() ? getWnd()->getScaleX() : 1.0f;
    const int32_t s4 = static_cast<int32_t>(4 * sx);
    if (hs && !hs->c4.isNone()) {
        // A clicked heading keeps its selection border, which paintLine has already drawn; these
        // lines would cover its top and bottom edges.
        if (!clicked) {
            dc.drawLine(c.left, c.top, c.right, c.top, hs->c4);
            dc.drawLine(c.left, c.bottom - 1, c.right, c.bottom - 1, hs->c4);
        }
        dc.drawLine(c.right - 1, c.top, c.right - 1, c.bottom, hs->c4);
    }
    // Column 0's text keeps one more pixel clear of the panel's edge.
    RECT text{c.left + s4 + (firstCol ? 1 : 0), c.top + 1, c.right - s4 - 1, c.bottom - 1};
    const VXColor headText = hs ? hs->c2 : VXColor(99, 107, 119);
    switch (field) {
        case kName: {
            const std::wstring name = group->getName();
            const VXColor old = dc.setTextColor(headText);
            dc.drawTextW(name.c_str(), static_cast<int>(name.size()), &text, accslist::kTextFormat);
            dc.setTextColor(old);
            break;
        }
        case kMode: {
            const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
            const VXFontRes* oldFont = hs ? dc.selectFont(hs->font.getFont(dpi)) : nullptr;
            const int32_t box = static_cast<int32_t>(16 * sx);
            // The arrow box is centred vertically: 16 high in a cell of 26, it starts 5 below the
            // top. The label ends 4 units left of the box, so the two do not overlap.
            const int32_t boxRight = c.right - s4, boxTop = c.top + (rectHeight(c) - box) / 2;
            dc.drawArrowB(RECT{boxRight - box, boxTop, boxRight, boxTop + box}, hs ? hs->c3 : VXColor(151, 151, 151));
            RECT label{c.left + s4, c.top, boxRight - box - s4, c.bottom};
            const VXColor old = dc.setTextColor(headText);
            dc.drawTextW(group->isMultiple() ? kMultiple : kRatio, -1, &label, accslist::kTextFormat);
            dc.setTextColor(old);
            // The old font was fetched only when there is a header style, so it may be restored
            // only then.
            if (hs) dc.selectFont(oldFont);
            break;
        }
        case kDefault:
            if (accslist::sameItem(def, *group)) drawMarker(dc, text);
            break;
        default: break;
    }
}

void AccsListCtrl::paintAccountCell(VXDC& dc, int32_t field, const RECT& cell, const AccountRef& account,
                                    const SelAccGroup& def) {
    const float sx = getWnd() ? getWnd()->getScaleX() : 1.0f;
    const int32_t s4 = static_cast<int32_t>(4 * sx);
    RECT c{cell.left + s4, cell.top, cell.right - s4, cell.bottom};
    const ListViewStyle* style = listStyle();
    const VXColor text = style ? style->text : VXColor(54, 54, 54);
    switch (field) {
        case kName: {
            const std::wstring name = account->getShowName();
            const VXColor old = dc.setTextColor(text);
            dc.drawTextW(name.c_str(), static_cast<int>(name.size()), &c, accslist::kTextFormat);
            dc.setTextColor(old);
            break;
        }
        case kLogin: {
            const float d = 8 * sx;
            // Disabled is tested first, so a disabled account shows that colour even while it is
            // logged in.
            const VXColor dot = account->isDisabled() ? kDotDisabled : account->isLogined() ? kDotOn : kDotOff;
            // The rectangle takes a corner and a size, so half the diameter is subtracted from the
            // cell's centre: at scale 1 a cell from 0 to 40 puts the dot at 16 to 24.
            dc.fillEllipse(VXRectF{(cell.left + cell.right) / 2.0f - d / 2, (cell.top + cell.bottom) / 2.0f - d / 2, d, d},
                           dot);
            break;
        }
        case kMode: {
            const std::wstring mode = modeText(account);
            // An account outside any group has no multiple or ratio to show.
            if (mode.empty()) break;
            const VXColor old = dc.setTextColor(text);
            dc.drawTextW(mode.c_str(), static_cast<int>(mode.size()), &c, accslist::kTextFormat);
            dc.setTextColor(old);
            break;
        }
        case kDefault:
            if (def.get() == account) drawMarker(dc, c);
            break;
        default: break;
    }
}

void AccsListCtrl::drawMarker(VXDC& dc, const RECT& cell) {
    dc.drawRoundRect(cell, 10, 10, VXBrush{kMarkerFill});
    dc.drawRoundFrame(cell, 10, 10, VXPen{kMarkerPen, 1.0f});
    const float sx = getWnd() ? getWnd()->getScaleX() : 1.0f, sy = getWnd() ? getWnd()->getScaleY() : 1.0f;
    dc.drawLines(6 * sx, 11 * sy, 43, cell, kMarkerPen, 2);
}

void AccsListCtrl::drawHead(VXDC& dc, int32_t col, const RECT& textRect) {
    const HeaderField* field = visibleItem(col);
    if (!field) {
        VXLOG_WARN("AccsListCtrl::drawHead: no column {}", col);
        return;
    }
    if (field->caption.empty()) return;
    const HeaderStyle* hs = headerStyle();
    const VXColor old = dc.setTextColor(hs ? hs->c2 : VXColor(99, 107, 119));
    RECT r = textRect;
    dc.drawTextW(field->caption.c_str(), static_cast<int>(field->caption.size()), &r, accslist::kTextFormat);
    dc.setTextColor(old);
}

// drawRow1 paints the whole row through paintLine, so reaching one of these three per-cell hooks
// is only recorded.
void AccsListCtrl::onPaintItem(VXDC&, VXListRowContext&, VXGridCellContext&) {
    VXLOG_WARN("AccsListCtrl::onPaintItem: the lines paint their own cells");
}
void AccsListCtrl::drawItem0(VXDC&, VXListRowContext&, VXGridCellContext&) {
    VXLOG_WARN("AccsListCtrl::drawItem0: the lines paint their own cells");
}
void AccsListCtrl::drawItem1(VXDC&, VXListRowContext&, VXGridCellContext&) {
    VXLOG_WARN("AccsListCtrl::drawItem1: the lines paint their own cells");
}

void AccsListCtrl::calcHeadContentMaxWidths(std::vector<int32_t>& widths) {
    // An empty font stands in while there is no header style; the base class then measures
    // whatever that font provides. Static, so it is built once.
    static const VXFont kNone;
    HeaderData::calcHeadContentMaxWidths(widths, headerStyle() ? headerStyle()->font : kNone);
}

bool AccsListCtrl::setClicked(const SelAccGroup& item) {
    // The result tells the caller whether the mark moved, which lets it join this with other
    // changes into one repaint.
    if (m_clicked.get() == item.get()) return false;
    m_clicked = item;
    return true;
}

void AccsListCtrl::setHover(const SelAccGroup& item) {
    // Mouse moves come in quick succession, so only a change of item costs a repaint.
    if (m_hover.get() == item.get()) return;
    m_hover = item;
    repaint();
}

bool AccsListCtrl::isModeListShown() const {
    HWND h = m_modeList.wnd().getHWND();
    // The pop-up may have no window yet, so the handle is tested before its visibility.
    return h && UIPlatform::get().isWindowVisible(h);
}

void AccsListCtrl::onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code, POINT pt) {
    if (code == WndMsg::MouseLeave || row.row < 0) {
        // Leaving the grid, or moving where there is no row, drops the hover mark. Other events
        // outside the rows do nothing.
        if (code == WndMsg::MouseLeave || code == WndMsg::MouseMove) setHover(SelAccGroup());
        return;
    }
    const int32_t H = headerHeight(row.row), L = lineHeight();
    const int32_t y = pt.y - row.rowRect.top;
    const int32_t line = y < H ? -1 : (L > 0 ? (y - H) / L : 0);
    const int32_t top = row.rowRect.top + (line < 0 ? 0 : H + line * L);
    const int32_t field = cell.col >= 0 ? getColFieldID(cell.col) : 0;
    mouseOnLine(row.row, line, field, code, RECT{cell.cellRect.left, top, cell.cellRect.right, top + L});
}

void AccsListCtrl::mouseOnLine(int32_t row, int32_t line, int32_t field, uint32_t code, const RECT& cell) {
    if (line < 0) {
        const AccGroupRef group = groupAt(row);
        if (!group) {
            VXLOG_WARN("AccsListCtrl::onItemMouse: no group at row {}", row);
            return;
        }
        const SelAccGroup sel(group);
        if (code == WndMsg::MouseMove) {
            setHover(sel);
        } else if (code == WndMsg::LButtonDown && field == kMode) {
            if (!isModeListShown()) openModeList(group, cell);
        } else if (code == WndMsg::LButtonDown || code == WndMsg::LButtonDblClk) {
            // The result is kept in a variable so that both calls run; joined directly by the "or"
            // below, the first to return true would suppress the other.
            const bool moved = m_mgr.setDefSelAccGroup(sel);
            if (setClicked(sel) || moved) repaint();
        }
        return;
    }
    const AccountRef account = accountAt(row, line);
    if (!account) {
        // Moving over a place without an account is ordinary and just clears the hover mark, while
        // any other event there is recorded.
        if (code == WndMsg::MouseMove) setHover(SelAccGroup());
        else VXLOG_WARN("AccsListCtrl::onItemMouse: no account {} in row {}", line, row);
        return;
    }
    const SelAccGroup sel(account);
    if (code == WndMsg::MouseMove) {
        setHover(sel);
        return;
    }
    const bool button = code == WndMsg::LButtonDown || code == WndMsg::LButtonUp || code == WndMsg::LButtonDblClk ||
                        code == WndMsg::RButtonDown || code == WndMsg::RButtonUp;
    // Events other than left and right button ones must not move the clicked mark.
    if (!button) return;
    // Marking comes before the menu opens, because runMenuRow acts on the clicked item while the
    // menu's text reads m_menuTarget. Both refer to this account.
    if (setClicked(sel)) repaint();
    if (code == WndMsg::RButtonUp) {
        m_menuTarget = account;
        m_menu.popupAtCursor(getWnd());
        return;
    }
    // In the mode column a single click only marks the line. A double click opens the editor, and
    // only from row 1 on, since accounts in row 0 have no group to give the figure a meaning.
    if (field == kMode) {
        if (code == WndMsg::LButtonDblClk && row >= 1) openEditor(account, cell);
        return;
    }
    if (code == WndMsg::LButtonDown || code == WndMsg::LButtonDblClk) {
        // A right click never gets this far with a change: it marks the account but leaves the
        // default item as it was.
        if (m_mgr.setDefSelAccGroup(sel)) repaint();
    }
}

void AccsListCtrl::openModeList(const AccGroupRef& group, const RECT& cell) {
    VXWnd* wnd = getWnd();
    if (!wnd || !wnd->getHWND()) return;
    // The pop-up is reused for all groups, so the hover left from its last use is cleared and the
    // group replaced before it is shown.
    m_modeList.setHover(-1);
    m_modeList.setGroup(group);
    // The pop-up is placed in screen coordinates, so the cell is converted from window ones first.
    const RECT anchor = mapWndToScreen(RECT{cell.left, cell.top, cell.right, cell.top + headerHeight(1) - 1});
    m_modeList.wnd().showRoundTopBottom(anchor, wnd, 0);
}

void AccsListCtrl::openEditor(const AccountRef& account, const RECT& cell) {
    const bool multiple = account->isGroupMultiple();
    // A multiple is cut to a whole number, so the editor starts with the same figure that modeText
    // shows.
    const double value = multiple ? std::trunc(account->getMultiple()) : account->getScale();
    // The shared editor is set up anew on each opening: whole steps from 1 for a multiple, steps
    // of 0.01 from 0.01 for a ratio. onEditPopModified applies the same two minimums.
    if (multiple) {
        m_editor.setStep(1);
        m_editor.setRange(1, std::numeric_limits<double>::max());
    } else {
        m_editor.setStep(0.01);
        m_editor.setRange(0.01, std::numeric_limits<double>::max());
    }
    m_editor.setFieldName(multiple ? kMultiple : kRatio);
    m_editor.checkRange();
    // onEditPopModified finds the account here, so it must be set before the user can finish an
    // edit.
    m_editAccount = account;
    m_editor.setInitialValue(value);
    VXAppBase::setFloatingEditor(&m_editor);
    m_editor.setRect(cell);
    m_editor.show();
    m_editor.setValue(value);
    m_editor.setFocus();
    m_editor.selAll();
}

bool AccsListCtrl::onEditPopModified(VXEditNumeric* edit) {
    // An empty cell is no multiple or ratio: refused with the field's box, and the
    // editor stays on its account. Any other text reached here as a value the
    // editor's step and range hold.
    if (edit && edit->getEditText().empty()) return edit->takeValue().has_value();
    // Taken out of the member so that each edit is applied once. A further call finds no account,
    // writes a record and returns true.
    const AccountRef account = std::move(m_editAccount);
    m_editAccount.reset();
    if (!account || !edit) {
        VXLOG_WARN("AccsListCtrl::onEditPopModified: no account is edited");
        return true;
    }
    const double typed = accslist::parseAmount(edit->getEditText());
    if (account->isGroupMultiple()) {
        // The minimum is applied before rounding down: 0.4 becomes 1 and 2.7 becomes 2.
        const double multiple = std::floor(std::max(1.0, typed));
        // An unchanged figure is neither set nor sent to the store.
        if (multiple != account->getMultiple()) {
            account->setMultiple(multiple);
            accslist::queueAccount(account);
        }
    } else {
        // A ratio is not rounded here, only raised to the minimum: 0.003 becomes 0.01.
        const double scale = std::max(0.01, typed);
        if (scale != account->getScale()) {
            account->setScale(scale);
            accslist::queueAccount(account);
        }
    }
    repaint();
    return true;
}

void AccsListCtrl::onListViewRowClicked(VXListView* list, int32_t row, POINT) {
    // Both pop-ups report to the grid, and the sender's address tells them apart. For the mode
    // list chooseRow does the setting, so closing it and repainting is all that is left.
    if (list == &m_modeList) {
        m_modeList.wnd().postClose();
        repaint();
    } else if (list == &m_menu) {
        runMenuRow(row);
    }
}

void AccsListCtrl::runMenuRow(int32_t row) {
    // The clicked item may be a group or empty, and then there is no account to act on.
    const AccountRef account = m_clicked ? m_clicked.get()->toAccount() : nullptr;
    if (!account) {
        VXLOG_WARN("AccsListCtrl::onListViewRowClicked: the clicked item is no account");
        return;
    }
    if (row == 0) {
        // The current state decides the direction, by the same test that chose the menu's text.
        if (account->isDisabled()) account->enable();
        else account->disable();
    } else if (row == 1) {
        account->login();
    }
    repaint();
}
