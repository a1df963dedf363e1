/*
 * Draws the money of the default selection as a row of columns, with a query button and an arrow
 * at the right end. The header looks the selection up in AccountMgr whenever it needs it, so a
 * change of default needs no bookkeeping here. A paint or a width fit first puts one snapshot into
 * m_money, valueText reads it for each column, and it is dropped at the end. Timer and messages
 * only trigger repaints; the values themselves are read while painting. The strip around the
 * header lays out the three children and draws the dividing lines.
 */
#include "Halvane/Frame/DlgMoneyHeader.h"

#include <algorithm>
#include <utility>

#include "Halvane/Configure/Configs.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/FieldStyle.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

// Unity builds put several files into one unit: this file's helpers keep their own names.
namespace {
namespace moneyheader {

// DT_VCENTER takes effect only together with DT_SINGLELINE; DT_NOPREFIX keeps an ampersand in a
// text from turning into an underline.
constexpr UINT kFormat = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;

// 1 is left and 2 is right; 0 and every other stored value fall back to centred.
UINT alignOf(uint8_t align) { return align == 1 ? DT_LEFT : align == 2 ? DT_RIGHT : DT_CENTER; }

}  // namespace moneyheader
}  // namespace

// ---------------------------------------------------------------------------------------
// The header

MoneyHeader::MoneyHeader(AccountMgr& mgr) : m_mgr(mgr) { setFieldsListPlace(HeaderFieldsPlace::AtItem); }

const wchar_t* MoneyHeader::valueText(int32_t col, ItemTextColor& cell) {
    const HeaderField* field = visibleItem(col);
    const SelAccGroup sel = m_mgr.getDefSelAccGroup();
    if (!field || !sel) return nullptr;
    auto* money = dynamic_cast<AccAndGroupBase*>(sel.get().get());
    if (!money) return nullptr;
    const VXUITheme* theme = getCurrentTheme();
    cell.reset();
    // The default colour goes in before cell.set, which may replace it with the value's own
    // colour.
    cell.color = theme ? theme->pal(Pal::KeyText).toUInt() : VXColor(54, 54, 54).toUInt();
    const bool reciprocal = Configs::getInstance().riskRatioReciprocal;
    // With a snapshot held the value comes from it; a call outside a paint or a fit reads the
    // selection's current money.
    FieldValue value = m_money ? money->getMoneyValue(field->id, reciprocal, *m_money)
                                     : money->getMoneyValue(field->id, reciprocal);
    // The text comes out of cell, so callers keep cell alive for as long as they use the pointer.
    const wchar_t* text = cell.set(std::move(value), sel.get());
    return text && *text ? text : nullptr;
}

std::optional<MoneyInfo::Snapshot> MoneyHeader::takeSnapshot() const {
    const SelAccGroup sel = m_mgr.getDefSelAccGroup();
    if (!sel) return std::nullopt;
    return sel.get()->getMoneyInfo().snapshot();
}

void MoneyHeader::onPaint(VXDC& dc, const RECT& clip) {
    // A money answer may land while the columns are drawn one by one.
    m_money = takeSnapshot();
    MoneyHeaderBase::onPaint(dc, clip);
    // Dropped at once, or later calls of valueText outside a paint would keep answering with these
    // old figures.
    m_money.reset();
}

void MoneyHeader::drawHead(VXDC& dc, int32_t col, const RECT& textRect) {
    const HeaderField* field = visibleItem(col);
    // Splits the cell in two: with top 0 and bottom 50 the caption gets 0 to 25 and the value 25
    // to 50.
    const int mid = (textRect.top + textRect.bottom) / 2;
    if (!field || field->caption.empty()) {
        VX_ASSERT_FAIL();
    } else if (const HeaderStyle* style = headerStyle()) {
        RECT caption{textRect.left, textRect.top, textRect.right, mid};
        const VXColor old = dc.setTextColor(style->c2);
        dc.drawTextW(field->caption.c_str(), static_cast<int>(field->caption.size()), &caption,
                     moneyheader::alignOf(field->align) | moneyheader::kFormat);
        dc.setTextColor(old);
    }
    // A field with an empty caption asserts above but still gets its value drawn; only a missing
    // field ends here.
    if (!field) return;
    ItemTextColor cell;
    const wchar_t* text = valueText(col, cell);
    const VXUITheme* theme = getCurrentTheme();
    if (!text || !theme) return;
    const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
    // Font and colour are put back below, because the same dc goes on to draw the other columns.
    const VXFontRes* oldFont = dc.selectFont(theme->numericFont.getFont(dpi));
    const VXColor oldColour = dc.setTextColor(VXColor::fromUInt(cell.color));
    RECT value{textRect.left, mid, textRect.right, textRect.bottom};
    dc.drawTextW(text, -1, &value, moneyheader::alignOf(field->align) | moneyheader::kFormat);
    dc.setTextColor(oldColour);
    dc.selectFont(oldFont);
}

void MoneyHeader::calcHeadContentMaxWidths(std::vector<int32_t>& widths) {
    static const VXFont kNone;
    const VXFont& font = headerStyle() ? headerStyle()->font : kNone;
    // The base measures the captions first; the loop then only widens. A caption of 60 with a
    // value of 85 gives 85, a caption of 90 stays 90.
    HeaderData::calcHeadContentMaxWidths(widths, font);
    if (!m_mgr.getDefSelAccGroup()) return;
    // One snapshot for the whole fit, as in onPaint, so that all columns are measured from the
    // same answer.
    m_money = takeSnapshot();
    VXFontRes* res = font.getFont(96);
    for (int32_t c = 0, n = getColCount(); c < n; ++c) {
        ItemTextColor cell;
        const wchar_t* text = valueText(c, cell);
        const int32_t w = text && res ? static_cast<int32_t>(res->getTextSize(text).cx) : 0;
        if (static_cast<size_t>(c) < widths.size()) {
            widths[c] = std::max(widths[c], w);
        } else {
            VX_ASSERT_FAIL();
            widths.push_back(w);
        }
    }
    m_money.reset();
}

void MoneyHeader::onWndCreated() {
    MoneyHeaderBase::onWndCreated();
    if (VXWnd* wnd = getWnd()) wnd->setTimer(this, kTimerID, kTimerMs);
}

void MoneyHeader::onTimer(int id) {
    if (id == kTimerID) onSecond();
}

bool MoneyHeader::onSecond() {
    const SelAccGroup sel = m_mgr.getDefSelAccGroup();
    if (!sel || !sel.get()->isLogined()) return false;
    bool changed = false;
    // An account reports whether its recomputation moved anything, and only then is a repaint
    // worthwhile.
    if (auto account = sel.get()->toAccount()) {
        changed = account->recalcMoney();
    } else if (auto group = sel.get()->toAccGroup()) {
        // A group's totals are summed anew each time: always a change.
        group->recalcMoney();
        changed = true;
    }
    // The recomputation has already run at this point, so a hidden strip keeps its selection's
    // money current and saves only the drawing.
    if (!changed || !isVisible()) return false;
    repaint();
    return true;
}

void MoneyHeader::onUserWndMsg(uint32_t, const void*) {
    // The id is not looked at: either message means the shown figures may be old, and the paint
    // reads them anew.
    if (isVisible()) repaint();
}

// ---------------------------------------------------------------------------------------
// The strip

DlgMoneyHeader::DlgMoneyHeader(AccountMgr& mgr) : m_mgr(mgr), m_header(mgr) {
    if (VXUITheme* theme = getCurrentTheme()) {
        setStyle(&theme->lightPanel);
        m_query.setButtonStyle(&theme->whiteButton);
        m_arrow.setButtonStyle(&theme->transparentButton);
    }
    addChild(&m_header);
    addChild(&m_query);
    addChild(&m_arrow);
}

DlgMoneyHeader::~DlgMoneyHeader() = default;

// Without a window the scale is 1, so layout before the window exists works in plain 96-DPI units.
int DlgMoneyHeader::X(int units) const { return static_cast<int>(units * (getWnd() ? getWnd()->getScaleX() : 1.0f)); }
int DlgMoneyHeader::Y(int units) const { return static_cast<int>(units * (getWnd() ? getWnd()->getScaleY() : 1.0f)); }

int DlgMoneyHeader::buttonsLeft() const { return getRect().right - X(kButtonsWidth); }

void DlgMoneyHeader::onSize() {
    RECT r = getRect();
    r.bottom -= 1;  // the last row is the strip's line
    const int x0 = buttonsLeft();
    const int qw = X(kQueryW), qh = Y(kQueryH);
    // Centres the query button in its area. At scale 1 with a strip 1000 wide and 51 high, x0 is
    // 925, ql is 925 + (75 - 50) / 2 = 937 and qt is (50 - 30) / 2 = 10.
    const int ql = x0 + (r.right - x0 - qw) / 2, qt = r.top + (rectHeight(r) - qh) / 2;
    m_query.setRect(RECT{ql, qt, ql + qw, qt + qh});
    // Starts one pixel right of the divider that onPaint draws at x0 - X(kArrowWidth), so the
    // button does not cover it: 891 beside a line at 890.
    m_arrow.setRect(RECT{x0 - X(kArrowWidth) + 1, r.top, x0, r.bottom});
    // A strip narrower than its buttons (a window still being made) leaves the header empty.
    m_header.setRect(RECT{r.left, r.top, std::max(r.left, x0 - X(kArrowWidth)), r.bottom});
}

void DlgMoneyHeader::onPaint(VXDC& dc, const RECT&) {
    const RECT r = getRect();
    if (const ViewStyle* s = getStyle(); s && !s->background.isNone()) dc.fillRectA(r, s->background);
    const HeaderStyle* hs = m_header.headerStyle();
    const VXColor line = hs ? hs->c4 : VXColor();
    if (line.isNone()) return;
    const int x0 = buttonsLeft();
    dc.drawLine(x0, r.top, x0, r.bottom, line);
    dc.drawLine(x0 - X(kArrowWidth), r.top, x0 - X(kArrowWidth), r.bottom, line);
    dc.drawLine(r.left, r.bottom - 1, r.right, r.bottom - 1, line);
}

void DlgMoneyHeader::onButtonClicked(VXButtonView* button) {
    if (button == &m_query) query();
    else if (button == &m_arrow) showFieldsList();
}

void DlgMoneyHeader::query() {
    const SelAccGroup sel = m_mgr.getDefSelAccGroup();
    if (!sel) return;
    if (auto account = sel.get()->toAccount()) {
        account->queryMoney();
        account->queryPositions();
    } else if (auto group = sel.get()->toAccGroup()) {
        group->queryMoney();
        group->queryPositions();
    }
}

void DlgMoneyHeader::showFieldsList() {
    VXWnd* wnd = getWnd();
    if (!wnd) {
        VX_ASSERT_FAIL();
        return;
    }
    const RECT arrow = m_arrow.mapWndToScreen(m_arrow.getRect());
    // The popup lives as long as the strip, so its rows are read again and its DPI set on each
    // opening, before its size is asked for.
    m_fields.resetRows();
    m_fields.wnd().setDpi(wnd->getDpiX());
    const SIZE size = m_fields.getSize(0, 0);
    // One pixel back from the button puts the popup's left edge on the divider line.
    const int left = arrow.left - 1;
    m_fields.wnd().show(RECT{left, arrow.bottom, left + size.cx, arrow.bottom + size.cy});
    if (!m_fields.wnd().getHWND()) VX_ASSERT_FAIL();
}
