/*
 * Lays out, paints and handles the layout tabs, the drop-down list of user layouts and the "+"
 * button. The strip and its list ask the LayoutManager for counts and names each time, so they
 * share no copy that could go stale. The tab index equal to getShowSysCount() is the user tab, and
 * drawing, measuring and clicking all rely on that rule. A press on its arrow opens the list, and
 * a clicked row goes back to the frame as a layout index. The container divides its width between
 * whole tabs and the "+" with fitWidth, both when asked for a width and when sized.
 */
#include "Halvane/Frame/MainFrameTabs.h"

#include <algorithm>
#include <cmath>

#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

// Unity builds put several files into one unit: this file's helpers keep their own names.
namespace {
namespace strip {
// DT_NOPREFIX keeps an "&" in a layout name as a plain character instead of an underline mark.
constexpr UINT kTextFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
constexpr const wchar_t* kNewLayout = L"新建布局";

float scaleOf(const VXUIBase& view) { return view.getWnd() ? view.getWnd()->getScaleX() : 1.0f; }
int dpiOf(const VXUIBase& view) { return view.getWnd() ? static_cast<int>(view.getWnd()->getDpiX()) : 96; }
}  // namespace strip
}  // namespace

// ---------------------------------------------------------------------------------------
// The strip

MainFrame::TabLayouts::TabLayouts(TabLayoutsAdd* parent, MainFrame& frame)
    : VXTabCtrlViewHoverT<VXTabCtrlView>(parent, &frame), m_frame(frame), m_list(*this) {}

// All user layouts share one tab. With 3 system and 2 user layouts shown, the count is 5 but the
// strip has 4 tabs, and index 3 is the user tab.
int MainFrame::TabLayouts::getItemCount() {
    const LayoutManager& m = m_frame.layouts();
    const uint32_t shown = m.getShowCount(), system = m.getShowSysCount();
    return static_cast<int>(system + (shown > system ? 1 : 0));
}

LayoutInfoPtr MainFrame::TabLayouts::layoutOf(int index) const {
    return index < 0 ? nullptr : m_frame.layouts().getShowLayoutByIndex(static_cast<uint32_t>(index));
}

// Before the strip has a rectangle, the height comes from kBandHeight at the window's vertical
// scale.
int MainFrame::TabLayouts::tabHeightPx() const {
    const RECT r = getRect();
    return rectHeight(r) > 0 ? rectHeight(r)
                             : static_cast<int>(kBandHeight * (getWnd() ? getWnd()->getScaleY() : 1.0f));
}

int32_t MainFrame::TabLayouts::getItemWidth(int index) {
    LayoutInfoPtr layout = layoutOf(index);
    const TabStyle* style = tabStyle();
    if (!layout || !style) return 0;
    // Measured at 96 DPI: widths are units, the strip scales them.
    VXFontRes* font = style->font.getFont(96);
    if (!font) return 0;
    const std::wstring& name = layout->getName();
    // Long names are capped, not refused: if a CJK character is 14 units wide the cap is 98, so a
    // 120-unit name on a system tab gives 98 + 8 = 106.
    const int32_t limit = kMaxCJKChars * font->getCJKCharSize().cx;
    const int32_t text = font->getTextSize(name.c_str(), static_cast<int>(name.size())).cx;
    float width = static_cast<float>(std::min(text, limit));
    if (static_cast<uint32_t>(index) == m_frame.layouts().getShowSysCount()) width += kArrowShare * kBandHeight;
    return static_cast<int32_t>(width) + kTabPadding;
}

bool MainFrame::TabLayouts::isCurItem(int index) {
    LayoutInfoPtr layout = layoutOf(index);
    // The null test matters: without it, a tab without a layout would count as current whenever
    // the frame has no current layout.
    return layout && layout == m_frame.currentLayout();
}

void MainFrame::TabLayouts::drawItem(VXDC& dc, int index, const RECT& rect) {
    LayoutInfoPtr layout = layoutOf(index);
    if (!layout) {
        VX_ASSERT_FAIL();
        return;
    }
    const TabStyle* style = tabStyle();
    const VXFontRes* old = style ? dc.selectFont(style->font.getFont(strip::dpiOf(*this))) : nullptr;
    RECT text{rect.left + static_cast<int>(kTextLeft * strip::scaleOf(*this)), rect.top, rect.right, rect.bottom};
    const bool userTab = static_cast<uint32_t>(index) == m_frame.layouts().getShowSysCount();
    const int arrow = static_cast<int>(kArrowShare * static_cast<float>(rectHeight(rect)));
    // The arrow's square comes off the text area first, so a long name is clipped before it
    // instead of running underneath.
    if (userTab) text.right -= arrow;
    const std::wstring& name = layout->getName();
    const RECT oldClip = dc.getClipRect();
    dc.setClip(intersectRect(oldClip, text));
    dc.drawTextW(name.c_str(), static_cast<int>(name.size()), &text, strip::kTextFormat);
    dc.setClip(oldClip);
    if (userTab) {
        // For a tab 30 pixels high, arrow is 18 and the square starts 6 pixels down; the inset of
        // 18 / 3 on each side leaves a 6 by 6 glyph.
        const int top = rect.top + (rectHeight(rect) - arrow) / 2;
        const RECT square{rect.right - arrow, top, rect.right, top + arrow};
        dc.fillGlyphA(RECT{square.left + arrow / 3, square.top + arrow / 3, square.right - arrow / 3,
                           square.bottom - arrow / 3},
                      dc.getTextColor());
    }
    if (style) dc.selectFont(old);
}

// Counts whole tabs only and stops at the first that does not fit, even if a later one would.
// Widths 60, 80, 40 give 140 for 150 available and 60 for 100. Zero means that not even the first
// tab fits.
int32_t MainFrame::TabLayouts::fitWidth(int32_t available) {
    int32_t used = 0;
    for (int32_t w : pixelWidths()) {
        if (used + w > available) break;
        used += w;
    }
    return used;
}

void MainFrame::TabLayouts::onMouse(uint32_t code, POINT pt, MouseInfo* info) {
    if (code == WndMsg::LButtonDown) {
        RECT tab{};
        const int index = getItem(pt, &tab);
        const uint32_t system = m_frame.layouts().getShowSysCount();
        const bool userTab = index >= 0 && static_cast<uint32_t>(index) == system &&
                             m_frame.layouts().getShowCount() > system;
        // The same share of the tab height as in drawItem, so the click area lines up with the
        // painted arrow; change both together. For a tab ending at x = 200 and 30 high, it starts
        // at 182. Returning here keeps the press from the base class, so opening the list does not
        // also act as a click on the tab.
        if (userTab && pt.x >= tab.right - static_cast<int>(kArrowShare * static_cast<float>(rectHeight(tab)))) {
            openUserList(tab);
            return;
        }
    }
    VXTabCtrlViewHoverT<VXTabCtrlView>::onMouse(code, pt, info);
}

void MainFrame::TabLayouts::openUserList(const RECT& tab) {
    VXWnd* wnd = getWnd();
    if (!wnd || !wnd->getHWND()) return;
    // The number of user layouts may have changed since the list was last open, so the rows are
    // reset before it is shown.
    m_list.resetRows();
    m_list.wnd().showRoundTopBottom(mapWndToScreen(tab), wnd, 0);
}

void MainFrame::TabLayouts::closeUserList() {
    if (isUserListOpen()) m_list.wnd().postClose();
}

bool MainFrame::TabLayouts::isUserListOpen() const {
    HWND h = m_list.wnd().getHWND();
    // The window may exist while hidden, so a handle alone does not mean that the list is open.
    return h && UIPlatform::get().isWindowVisible(h);
}

void MainFrame::TabLayouts::onListViewRowClicked(VXListView*, int32_t row, POINT) {
    if (row < 0) return;
    closeUserList();
    // Rows count from the first user layout, the frame's index from the first system layout. With
    // 3 system and 2 user layouts, row 1 becomes 4, and the closing "新建布局" row 2 becomes 5, which
    // equals getShowCount() and so lies one past the last shown layout.
    m_frame.chooseLayoutTab(static_cast<int>(m_frame.layouts().getShowSysCount()) + row);
    repaint();
}

// ---------------------------------------------------------------------------------------
// The user list

MainFrame::TabLayouts::ListCustoms::ListCustoms(TabLayouts& strip)
    : VXListViewHover<VXListViewVert>(nullptr, &strip), m_strip(strip) {
    if (VXUITheme* theme = getCurrentTheme()) setListStyle(&theme->list);
}

int32_t MainFrame::TabLayouts::ListCustoms::getRowCount() {
    const LayoutManager& m = m_strip.frame().layouts();
    // The extra row is "新建布局", so the list has a row even when no user layout is shown.
    return static_cast<int32_t>(m.getShowCount() - m.getShowSysCount()) + 1;
}

RECT MainFrame::TabLayouts::ListCustoms::getRowsRect() {
    // Inside the one-pixel frame.
    RECT r = VXListViewVert::getRowsRect();
    return RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
}

void MainFrame::TabLayouts::ListCustoms::draw(VXDC& dc, const RECT& clip) {
    VXListViewHover<VXListViewVert>::draw(dc, clip);
    // The frame goes on after the rows, in the one-pixel edge that getRowsRect leaves free.
    if (const ListViewStyle* s = listStyle(); s && !s->border.isNone()) dc.frameRect(getRect(), s->border);
}

void MainFrame::TabLayouts::ListCustoms::drawRow1(VXDC& dc, VXListRowContext& ctx) {
    const ListViewStyle* style = listStyle();
    if (!style) return;
    // The last row has no layout, and the null pointer is what selects the "新建布局" text below. A
    // null in an earlier row is an error.
    const int last = getRowCount() - 1;
    LayoutInfoPtr layout;
    if (ctx.row < last) {
        layout = m_strip.frame().layouts().getShowUserLayoutByIndex(static_cast<uint32_t>(ctx.row));
        if (!layout) {
            VX_ASSERT_FAIL();
            return;
        }
    }
    const int mark = static_cast<int>(kArrowShare * static_cast<float>(rectHeight(ctx.rowRect)));
    RECT text{ctx.rowRect.left, ctx.rowRect.top, ctx.rowRect.right - mark, ctx.rowRect.bottom};
    const VXFontRes* old = dc.selectFont(style->font.getFont(strip::dpiOf(*this)));
    const VXColor oldColour = dc.setTextColor(style->text);
    const std::wstring name = layout ? layout->getName() : strip::kNewLayout;
    dc.drawTextW(name.c_str(), static_cast<int>(name.size()), &text,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (layout && layout == m_strip.frame().currentLayout()) {
        // A square centred in the row's height: for a row of 30, mark is 18 and it spans 6 to 24.
        const RECT square{text.right, ctx.rowRect.top + (rectHeight(ctx.rowRect) - mark) / 2, ctx.rowRect.right,
                          ctx.rowRect.top + (rectHeight(ctx.rowRect) + mark) / 2};
        dc.drawPolyline2(square, std::max(1, static_cast<int>(strip::scaleOf(*this))), style->accentText);
    }
    dc.setTextColor(oldColour);
    dc.selectFont(old);
}

SIZE MainFrame::TabLayouts::ListCustoms::getSize(int32_t width, int32_t) {
    const ListViewStyle* style = listStyle();
    const float scale = strip::scaleOf(*this);
    const int32_t rows = getRowCount();
    const int32_t rowHeight = getRowHeight(0);
    int32_t widest = 0;
    if (VXFontRes* font = style ? style->font.getFont(strip::dpiOf(*this)) : nullptr) {
        // Four characters is the length of "新建布局", so that row fits even when the layout names are
        // shorter.
        widest = 4 * font->getCJKCharSize().cx;
        const LayoutManager& m = m_strip.frame().layouts();
        for (uint32_t i = 0;; ++i) {
            LayoutInfoPtr layout = m.getShowUserLayoutByIndex(i);
            // The first null ends the loop; no count is asked for here.
            if (!layout) break;
            const std::wstring& name = layout->getName();
            widest = std::max(widest, font->getTextSize(name.c_str(), static_cast<int>(name.size())).cx);
        }
    }
    const int32_t mark = static_cast<int32_t>(kArrowShare * static_cast<float>(rowHeight));
    int32_t w = widest + static_cast<int32_t>(8 * scale) + mark;
    w = std::max(w, width);
    // The scroll bar is added after the tab's width is applied, so it never takes space from the
    // names. Nine rows of 24 pixels give a height of 7 * 24 + 2 = 170; the 2 pays for the frame
    // that getRowsRect cuts off.
    if (rows > kMaxRows) w += getScrollBarWidth();
    return SIZE{w + 2, rowHeight * std::min(rows, kMaxRows) + 2};
}

// ---------------------------------------------------------------------------------------
// The strip and the "+"

MainFrame::TabLayoutsAdd::TabLayoutsAdd(MainFrame& frame) : m_frame(frame), m_tabs(this, frame), m_add(this, &frame) {
    if (VXUITheme* theme = getCurrentTheme()) m_add.setButtonStyle(&theme->transparentButton);
}

MainFrame::TabLayoutsAdd::~TabLayoutsAdd() = default;

// The result is chosen so that onSize arrives at the same split. With tabs of 60, 80 and 40 and h
// = 30, 220 available gives 180 + 30 = 210. With 190 the "+" does not fit behind all three, so
// fitWidth(150) keeps two and the result is 170. If no tab would remain beside the "+", the tabs
// keep the width; if no tab fits at all, everything available is taken.
int32_t MainFrame::TabLayoutsAdd::wantedWidth(int32_t available) {
    const int32_t d = m_tabs.fitWidth(available);
    const int32_t h = static_cast<int32_t>(kBandHeight * (getWnd() ? getWnd()->getScaleY() : 1.0f));
    const LayoutManager& m = m_frame.layouts();
    const bool systemOnly = m.getShowCount() == m.getShowSysCount();
    if (systemOnly && h < d) {
        if (available >= d + h) return d + h;
        const int32_t e = m_tabs.fitWidth(d - h);
        return e ? e + h : d;
    }
    return d ? d : available;
}

void MainFrame::TabLayoutsAdd::onSize() {
    const RECT r = getRect();
    const int32_t h = rectHeight(r);
    const LayoutManager& m = m_frame.layouts();
    const bool systemOnly = m.getShowCount() == m.getShowSysCount();
    // The "+" stands behind the last tab that fits beside it; without room for a
    // tab, the strip takes everything and the "+" goes.
    const int32_t tabs = m_tabs.fitWidth(rectWidth(r) - (systemOnly ? h : 0));
    if (!tabs) {
        m_tabs.setRect(r);
        m_add.hide();
        return;
    }
    m_tabs.setRect(RECT{r.left, r.top, r.left + tabs, r.bottom});
    // Once a user layout is shown, the list's last row starts a new layout and the "+" is not
    // needed.
    if (!systemOnly) {
        m_add.hide();
        return;
    }
    m_add.setDiameter(static_cast<int32_t>(kAddDiameter * (getWnd() ? getWnd()->getScaleY() : 1.0f)));
    m_add.setRect(RECT{r.left + tabs, r.top, r.left + tabs + h, r.bottom});
    m_add.show();
}
