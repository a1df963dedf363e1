/*
 * Keeps a quote sheet and a strip of block tabs in step and lays them out. A tab change hands the
 * tab's block id to the sheet. List messages rebuild the tabs, reload the sheet and then reconcile
 * the two, in that order. An instrument asked for from outside is sought in the shown block before
 * a tab is switched. The derived panel supplies the strip and its rect, on which the sheet's rect
 * and the button's place depend.
 */
#include "QuoteUI/DlgReportQuoteBase.h"

#include <algorithm>
#include <cmath>

#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXLog.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/StyleRecords.h"
#include "VXCtrl/VXWnd.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"

namespace {

constexpr int32_t kStripHeight = 30;  // units
constexpr int32_t kButtonArea = 136;  // units right of the strip
constexpr int32_t kAddGap = 8, kAddHeight = 20;

}  // namespace

DlgReportQuoteBase::DlgReportQuoteBase(const char* headerKey) { m_sheet.setHeaderKey(headerKey); }

// At 144 DPI the scale is 1.5, so the strip is 45 pixels high and ends 204 before the right edge.
// A panel narrower than that gets an empty strip, not an inverted rect.
RECT DlgReportQuoteBase::stripRect() {
    RECT r = getRect();
    const float s = scale();
    r.top = r.bottom - static_cast<int32_t>(std::lround(kStripHeight * s));
    r.right = std::max(r.left, r.right - static_cast<int32_t>(std::lround(kButtonArea * s)));
    return r;
}

// For a panel of 800 × 600 at 96 DPI and a strip from stripRect (0, 570, 664, 600) the button is
// 672, 575, 792, 595. In a narrow panel its width falls to zero.
RECT DlgReportQuoteBase::stripButtonRect() {
    const RECT strip = getTabRect();
    const float s = scale();
    const int32_t gap = static_cast<int32_t>(std::lround(kAddGap * s));
    const int32_t h = static_cast<int32_t>(std::lround(kAddHeight * s));
    const int32_t top = (strip.top + strip.bottom - h) / 2;
    return RECT{strip.right + gap, top, std::max(strip.right + gap, getRect().right - gap), top + h};
}

void DlgReportQuoteBase::paintStripRow(VXDC& dc, const TabStyle* style) {
    if (!style) return;
    const RECT strip = getTabRect();
    const RECT beside{strip.right, strip.top, getRect().right, strip.bottom};
    const ListViewStyle* rows = m_sheet.listStyle();
    const VXColor fill = !style->background.isNone() ? style->background : rows ? rows->rowBackground : VXColor();
    if (!fill.isNone()) dc.fillRectA(beside, fill);
    dc.drawLine(strip.right, strip.top, getRect().right, strip.top, style->baseLine);
}

float DlgReportQuoteBase::scale() const { return getWnd() ? static_cast<float>(getWnd()->getDpiX()) / 96.0f : 1.0f; }

void DlgReportQuoteBase::showCodeKey(const CodeKey& code) {
    if (!code) {
        VX_ASSERT_FAIL();
        return;
    }
    if (const BlockPtr& shown = m_sheet.getBlock(); shown && shown->has(code)) {
        m_sheet.scrollToCodeKey(code);
        return;
    }
    if (!m_tabs) return;
    BlockPtr block;
    const int tab = m_tabs->findTabOfCode(code, block);
    if (tab < 0 || !block) return;
    // showTab sends no tab-change notice, so the sheet must be given the block here, and before
    // the scroll, which searches the sheet's current list.
    m_tabs->showTab(tab);
    m_sheet.setBlockId(block->getId());
    m_sheet.scrollToCodeKey(code);
}

void DlgReportQuoteBase::onTabChanged(VXTabCtrlView*, int index) {
    const BlockPtr block = m_tabs ? m_tabs->getTabBlock(index) : nullptr;
    if (block) m_sheet.setBlockId(block->getId());
    else m_sheet.clearBlock();
}

void DlgReportQuoteBase::onUserWndMsg(uint32_t id, const void*) {
    // 4097 (a server block loaded), 4099 (watch lists), 4100 (spread lists).
    if (id != kMsgBlockText && id != kMsgWatchListsChanged && id != kMsgSpreadListsChanged) return;
    if (m_tabs) m_tabs->rebuild();
    // The reload looks the block up again; followShownBlock relies on that, reading an empty
    // getBlock() as a list that is gone.
    m_sheet.reloadBlock();
    if (m_tabs) followShownBlock();
}

void DlgReportQuoteBase::followShownBlock() {
    const int current = m_tabs->currentTab();
    const BlockPtr tabBlock = m_tabs->getTabBlock(current);
    const std::wstring& shown = m_sheet.getBlockId();
    if (tabBlock && tabBlock->getId() == shown) return;
    if (m_sheet.getBlock()) {
        // A list added or deleted before the shown one moved it to another
        // tab: the highlight follows it. A block that no tab names by default
        // (one of a fixed tab's further blocks) keeps its tab.
        for (int i = 0, n = m_tabs->tabCount(); i < n; ++i) {
            // The current tab was already compared above, so it is passed over.
            const BlockPtr block = i == current ? nullptr : m_tabs->getTabBlock(i);
            if (block && block->getId() == shown) {
                m_tabs->showTab(i);
                return;
            }
        }
        return;
    }
    // The shown list was deleted (its tab now names the next one), or the
    // tab's server block arrived only now.
    if (tabBlock) m_sheet.setBlockId(tabBlock->getId());
}

void DlgReportQuoteBase::loadLayout(const JObj& obj) {
    VXUIBase::loadLayout(obj);
    const JValue sheet = obj.get(kLayoutKey);
    if (sheet.isObj()) m_sheet.loadLayout(JObj(sheet));
}

void DlgReportQuoteBase::saveLayout(JObjMut& obj) {
    obj.addInt("i", getTypeID());
    JObjMut sheet = obj.addObj(kLayoutKey);
    m_sheet.saveLayout(sheet);
}

SIZE DlgReportQuoteBase::getSize(int32_t, int32_t) {
    const float s = scale();
    return {static_cast<int32_t>(std::lround(800 * s)), static_cast<int32_t>(std::lround(600 * s))};
}

// Layout passes that change nothing cost neither a setRect nor a repaint.
void DlgReportQuoteBase::placeChild(VXUIBase& child, const RECT& rect) {
    const RECT old = child.getRect();
    if (old.left == rect.left && old.top == rect.top && old.right == rect.right && old.bottom == rect.bottom) return;
    child.setRect(rect);
    child.repaint();
}

void DlgReportQuoteBase::onSize() {
    const RECT tabs = getTabRect();
    placeChild(tabView(), tabs);
    RECT sheet = getRect();
    // The sheet ends exactly where the strip begins, so a derived getTabRect decides both heights.
    sheet.bottom = tabs.top;
    placeChild(m_sheet, sheet);
}
