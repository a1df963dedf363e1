/*
 * Runs a quote sheet whose tabs are the user's spread lists; there are no fixed tabs, so the tab
 * index is the list index. One add button sits beside the strip, and a second one stands in the
 * middle of the sheet while it has no rows. That state is worked out again at construction, after
 * a sheet reload and after a tab change, while a resize only moves a centre button that is
 * showing. Both buttons lead to the same installed opener.
 */
#include "QuoteUI/DlgReportQuoteArbitrage.h"

#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "Halvane/Blocks/Blocks.h"
#include "Include/VXLog.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXWnd.h"

namespace {

constexpr int32_t kTabWidth = 100;  // units, every tab
constexpr const wchar_t* kDefaultList = L"U_1";

BlockArbCustomOpener g_arbOpener = nullptr;  // UI thread

std::shared_ptr<ArbCustomBlockBase> spreadList(int index) {
    if (index < 0) return nullptr;
    Blocks& blocks = Blocks::getInstance();
    // Held for the lookup only; the shared pointer keeps the list alive for the caller.
    std::shared_lock lock(blocks.lock());
    return blocks.arbsUnsafe().getAt(static_cast<size_t>(index));
}

// Serves both the strip and the drop-down rows, which differ only in alignment. A missing list is
// logged and nothing is drawn.
void drawListName(VXDC& dc, int index, const RECT& rect, UINT align) {
    const auto list = spreadList(index);
    if (!list) {
        VX_ASSERT_FAIL();
        return;
    }
    const std::wstring name = list->getName();
    RECT r = rect;
    dc.drawTextW(name.c_str(), static_cast<int>(name.size()), &r, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace

DlgReportQuoteArbitrage::TabCtrl::TabCtrl(DlgReportQuoteArbitrage& panel) : TabStack(&panel, &panel) {}

int DlgReportQuoteArbitrage::TabCtrl::getItemCount() {
    Blocks& blocks = Blocks::getInstance();
    std::shared_lock lock(blocks.lock());
    return static_cast<int>(blocks.arbsUnsafe().size());
}

int32_t DlgReportQuoteArbitrage::TabCtrl::getItemWidth(int) { return kTabWidth; }

void DlgReportQuoteArbitrage::TabCtrl::drawItem(VXDC& dc, int index, const RECT& rect) {
    drawListName(dc, index, rect, DT_CENTER);
}

void DlgReportQuoteArbitrage::TabCtrl::drawMoreRowContent(VXDC& dc, int, int tabIndex, const RECT& rect) {
    drawListName(dc, tabIndex, rect, DT_LEFT);
}

int DlgReportQuoteArbitrage::TabCtrl::findTabOfCode(const CodeKey& code, BlockPtr& block) {
    auto [index, list] = Blocks::getInstance().findArbBlockOf(code);
    block = list;
    // The list decides whether there was a match, not the index. Without one, block has already
    // been overwritten with null.
    return list ? index : -1;
}

BlockPtr DlgReportQuoteArbitrage::TabCtrl::getTabBlock(int index) { return spreadList(index); }

void DlgReportQuoteArbitrage::TabCtrl::showTab(int index) {
    if (index == m_cur) return;
    m_cur = index;
    repaint();
}

DlgReportQuoteArbitrage::DlgReportQuoteArbitrage() : DlgReportQuoteBase(kHeaderKey) {
    setTabCtrl(&m_tabCtrl);
    m_tabCtrl.refresh();
    sheet().setBlockId(kDefaultList);
    // The default list may be missing from a damaged store: the first list then.
    if (!sheet().getBlock())
        if (const BlockPtr first = m_tabCtrl.getTabBlock(0)) sheet().setBlockId(first->getId());
    sheet().setMenuEnabled(false);
    // Runs last, because it depends on the rows of the block set above.
    showOrHideCentre();
}

RECT DlgReportQuoteArbitrage::getTabRect() { return stripRect(); }

void DlgReportQuoteArbitrage::onSize() {
    DlgReportQuoteBase::onSize();
    placeChild(m_add, stripButtonRect());
    if (!m_centre.isHidden()) layoutAddButton();
}

void DlgReportQuoteArbitrage::onPaint(VXDC& dc, const RECT& clip) {
    DlgReportQuoteBase::onPaint(dc, clip);
    paintStripRow(dc, m_tabCtrl.tabStyle());
}

// A hidden button is not placed, only marked as due. Sizes scale by DPI / 96, or by 1 without a
// window, so 144 DPI gives 1.5. An area from 0 to 800 and a width of 120 put the left edge at 340.
void DlgReportQuoteArbitrage::layoutAddButton() {
    if (m_centre.isHidden()) {
        m_centreLayoutDue = true;
        return;
    }
    m_centreLayoutDue = false;
    const VXWnd* wnd = getWnd();
    const float sx = wnd ? static_cast<float>(wnd->getDpiX()) / 96.0f : 1.0f;
    const float sy = wnd ? static_cast<float>(wnd->getDpiY()) / 96.0f : 1.0f;
    const int32_t w = static_cast<int32_t>(std::lround(kAddWidth * sx));
    const int32_t h = static_cast<int32_t>(std::lround(kAddHeight * sy));
    const RECT area = sheet().getRect();
    const int32_t left = (area.left + area.right - w) / 2, top = (area.top + area.bottom - h) / 2;
    placeChild(m_centre, RECT{left, top, left + w, top + h});
}

void DlgReportQuoteArbitrage::showOrHideCentre() {
    if (sheet().getRowCount() > 0) {
        if (!m_centre.isHidden()) m_centre.hide();
        return;
    }
    // Must come before the layout call, which returns early while the button is hidden.
    if (m_centre.isHidden()) m_centre.show();
    layoutAddButton();
}

void DlgReportQuoteArbitrage::onSheetReloaded() { showOrHideCentre(); }

void DlgReportQuoteArbitrage::onTabChanged(VXTabCtrlView* view, int index) {
    // The base handles the change first, so that the row count is read after it.
    DlgReportQuoteBase::onTabChanged(view, index);
    showOrHideCentre();
}

void DlgReportQuoteArbitrage::onButtonClicked(VXButtonView* button) {
    if (button != &m_centre && button != &m_add) return;
    if (!g_arbOpener) {
        VX_ASSERT_FAIL();
        return;
    }
    g_arbOpener(this);
}

void setBlockArbCustomOpener(BlockArbCustomOpener opener) { g_arbOpener = opener; }
