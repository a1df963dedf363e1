/*
 * Keeps a quote sheet and the tab strip below it in step: a chosen tab, a requested instrument or
 * a reloaded list ends in the sheet being given a block id. The tabs are reached through m_tabs,
 * which is tested for null before use. The sheet's layout is stored as an object nested in the
 * panel's own.
 */
#include "Halvane/Frame/Report/DlgReportQuoteBase.h"

#include <cmath>

#include "Include/VXLog.h"
#include "VXCtrl/VXWnd.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"

DlgReportQuoteBase::DlgReportQuoteBase() = default;

float DlgReportQuoteBase::scale() const { return getWnd() ? static_cast<float>(getWnd()->getDpiX()) / 96.0f : 1.0f; }

void DlgReportQuoteBase::showCodeKey(const CodeKey& code) {
    if (!code) {
        VX_ASSERT_FAIL();
        return;
    }
    // The block on show wins even when another tab also holds the instrument, so the user's tab
    // does not change needlessly.
    if (const BlockPtr& shown = m_sheet.getBlock(); shown && shown->has(code)) {
        m_sheet.scrollToCodeKey(code);
        return;
    }
    if (!m_tabs) return;
    BlockPtr block;
    const int tab = m_tabs->findTabOfCode(code, block);
    if (tab < 0 || !block) return;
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
    if (id != 4097 && id != 4099 && id != 4100) return;
    // Rebuilding comes first, since the block lookup below asks the tabs for their current state.
    if (m_tabs) m_tabs->rebuild();
    // A tab whose block arrived only now shows it.
    if (m_tabs && m_sheet.getBlockId().empty()) {
        if (const BlockPtr block = m_tabs->getTabBlock(m_tabs->currentTab())) {
            m_sheet.setBlockId(block->getId());
            return;
        }
    }
    // The id is unchanged here but the block's contents may not be, so the sheet reads it again.
    m_sheet.reloadBlock();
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
    // At 144 DPI the scale is 1.5, giving 1200 by 900.
    return {static_cast<int32_t>(std::lround(800 * s)), static_cast<int32_t>(std::lround(600 * s))};
}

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
    // The sheet ends where the tabs begin, so the tab rectangle has to be known first.
    sheet.bottom = tabs.top;
    placeChild(m_sheet, sheet);
}
