/*
 * Runs the strip of block tabs and the choice of block for the quote sheet. Indices below
 * kFixedTabs read kTabs, with m_override replacing the default block; higher ones are the user's
 * watch lists, looked up again at each use. A press on a chevron stores the tab in m_menuTab and
 * fills the menu, and the item click comes back through onGridMenuItemClicked, which changes the
 * tab and then the sheet. setTabBlock touches the strip alone, so its callers set the sheet's
 * block themselves.
 */
#include "QuoteUI/DlgReportQuote.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <shared_mutex>

#include "Halvane/Blocks/Blocks.h"
#include "Halvane/Controls/Themes.h"
#include "Include/VXLog.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXWnd.h"

namespace {

constexpr int32_t kDropDownPad = 32, kPlainPad = 16, kChevron = 16;
constexpr int32_t kMinColumn = 100, kCellPad = 4;  // the block menu's columns

BlockCustomOpener g_blockCustomOpener = nullptr;  // UI thread

// Watch list i of the user (tabs from 8 on); empty when there is none.
std::shared_ptr<NormalCustomBlock> watchList(int index) {
    Blocks& blocks = Blocks::getInstance();
    std::shared_lock lock(blocks.lock());
    // The sign is tested before the cast, which would turn a negative index into a huge one. The
    // returned pointer shares ownership, so the list outlives the lock.
    return index >= 0 ? blocks.customsUnsafe().getAt(static_cast<size_t>(index)) : nullptr;
}

// The lock is released on return, so the count can be out of date when a tab is read; getItemText
// covers a vanished list with empty text.
size_t watchListCount() {
    Blocks& blocks = Blocks::getInstance();
    std::shared_lock lock(blocks.lock());
    return blocks.customsUnsafe().size();
}

}  // namespace

// The row number is the tab index, and the constructor relies on rows 0 and 1. For a row with a
// drop-down, the title is also the key that onMouse uses to find the branch in the block menu, so
// changing the text changes the lookup.
const std::array<DlgReportQuote::FixedTab, DlgReportQuote::kFixedTabs> DlgReportQuote::kTabs = {{
    {L"我的自选", L"U_0", false, {nullptr, nullptr}},
    {L"国内期货主力", L"1000", false, {nullptr, nullptr}},
    {L"上海期货交易所", L"SYSBLK_SHFE_ALL", true, {L"SYSBLK_SHFEQQ_ALL", nullptr}},
    {L"大连商品交易所", L"SYSBLK_DLCE_ALL", true, {L"SYSBLK_DLCEQQ_ALL", L"SYSBLK_DLCE_DLTAOL"}},
    {L"郑州商品交易所", L"SYSBLK_CZCE_ALL", true, {L"SYSBLK_CZCEQQ_ALL", L"SYSBLK_CZCE_ZZTAOL"}},
    {L"中国金融交易所", L"SYSBLK_ZJS_ALL", true, {L"SYSBLK_ZJSQQ_ALL", nullptr}},
    {L"SHFE-INE", L"SYSBLK_SHINE_ALL", true, {L"SYSBLK_SHINEQQ_ALL", nullptr}},
    {L"广州期货交易所", L"SYSBLK_GFEX_ALL", true, {L"SYSBLK_GFEXQQ_ALL", L"SYSBLK_GFEX_GZTL"}},
}};

void DlgReportQuote::MenuBlock::setNode(std::shared_ptr<const BlockMenu::MenuNodeParent> node) {
    m_node = std::move(node);
    // The new node has to be in place before this, since the item count and the widths are taken
    // from its children.
    resetRows();
    adjustWidth();
}

int32_t DlgReportQuote::MenuBlock::getMenuItemCount() {
    return m_node ? static_cast<int32_t>(m_node->children.size()) : 0;
}

int32_t DlgReportQuote::MenuBlock::getColWidth(int32_t col) {
    return col >= 0 && static_cast<size_t>(col) < m_widths.size() ? m_widths[static_cast<size_t>(col)] : kMinColumn;
}

// Items fill a column from top to bottom, so item / kRowsPerColumn is the column. A text 90 wide
// needs 90 + 8 + 8 = 106; one 80 wide needs 96 and leaves the column at 100. Without a font, every
// column keeps the minimum.
void DlgReportQuote::MenuBlock::adjustWidth() {
    const int32_t cols = getColCount();
    m_widths.assign(static_cast<size_t>(std::max(cols, 0)), kMinColumn);
    const ListViewStyle* style = listStyle();
    const VXFontRes* font = style ? style->font.getFont(96) : nullptr;
    for (int32_t item = 0, n = getMenuItemCount(); item < n && font; ++item) {
        const std::wstring text = m_node->children[static_cast<size_t>(item)]->getName();
        const int32_t w = font->getTextSize(text.c_str()).cx + 2 * kCellPad + 8;
        int32_t& col = m_widths[static_cast<size_t>(item / kRowsPerColumn)];
        col = std::max(col, w);
    }
}

void DlgReportQuote::MenuBlock::drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) {
    const int32_t item = itemAt(row.row, cell.col);
    // A negative item marks a cell with nothing in it, which stays blank; an item past the
    // children is logged instead.
    if (item < 0) return;
    if (!m_node || static_cast<size_t>(item) >= m_node->children.size() || !m_node->children[static_cast<size_t>(item)]) {
        VX_ASSERT_FAIL();
        return;
    }
    const std::wstring text = m_node->children[static_cast<size_t>(item)]->getName();
    RECT r = cell.contentRect;
    dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// The panel is also the menu's listener, which is how a chosen item reaches onGridMenuItemClicked.
DlgReportQuote::TabCtrl::TabCtrl(DlgReportQuote& panel) : TabStack(&panel, &panel), m_panel(panel), m_menu(&panel) {}

void DlgReportQuote::TabCtrl::onMouse(uint32_t code, POINT pt, MouseInfo* info) {
    if (code == WndMsg::LButtonDown) {
        RECT tab{};
        const int index = getItem(pt, &tab);
        const int32_t chevron = static_cast<int32_t>(std::lround(kChevron * scale()));
        // Only the left edge of the chevron needs testing, as getItem has already placed the point
        // inside the tab. At scale 1, a tab ending at x = 200 opens its menu from x = 184 on. Such
        // a press returns before TabStack sees it, so the current tab changes only once an item is
        // chosen.
        if (index >= 0 && index < kFixedTabs && kTabs[static_cast<size_t>(index)].dropDown && pt.x >= tab.right - chevron) {
            auto node = std::dynamic_pointer_cast<const BlockMenu::MenuNodeParent>(
                BlockMenu::getInstance().getMenuNode(kTabs[static_cast<size_t>(index)].title));
            if (!node || node->children.empty()) {
                // The server's block menu has no branch for this exchange.
                VX_ASSERT_FAIL();
                return;
            }
            // Set before the menu opens, so that the choice finds the tab it belongs to.
            m_panel.m_menuTab = index;
            m_menu.setNode(std::move(node));
            m_menu.popupAtCursor(getWnd());
            return;
        }
    }
    TabStack::onMouse(code, pt, info);
}

int DlgReportQuote::TabCtrl::getItemCount() { return kFixedTabs + static_cast<int>(watchListCount()); }

// A fixed tab shows the name of its chosen block, and falls back to its title when there is no
// choice or the block cannot be found.
std::wstring DlgReportQuote::TabCtrl::getItemText(int index) {
    if (index >= kFixedTabs) {
        const auto list = watchList(index - kFixedTabs);
        return list ? list->getName() : std::wstring();
    }
    if (index < 0) return {};
    const std::wstring& chosen = m_override[static_cast<size_t>(index)];
    if (!chosen.empty())
        if (const BlockPtr block = Blocks::getInstance().findBlock(chosen)) return block->getName();
    return kTabs[static_cast<size_t>(index)].title;
}

int32_t DlgReportQuote::TabCtrl::getItemWidth(int index) {
    const std::wstring text = getItemText(index);
    if (text.empty()) return 0;
    const TabStyle* style = tabStyle();
    const VXFontRes* font = style ? style->font.getFont(96) : nullptr;
    // Without a font, each character counts as 12 units: a four-character title on a plain tab
    // gets 48 + 16 = 64.
    const int32_t w = font ? font->getTextSize(text.c_str()).cx : static_cast<int32_t>(text.size()) * 12;
    const bool dropDown = index < kFixedTabs && kTabs[static_cast<size_t>(index)].dropDown;
    return w + (dropDown ? kDropDownPad : kPlainPad);
}

void DlgReportQuote::TabCtrl::drawItem(VXDC& dc, int index, const RECT& rect) {
    RECT r = rect;
    if (index >= 0 && index < kFixedTabs && kTabs[static_cast<size_t>(index)].dropDown) {
        const int32_t w = static_cast<int32_t>(std::lround(kChevron * scale()));
        const int32_t side = static_cast<int32_t>(std::lround(8 * scale()));
        // Centres the arrow in the same strip that onMouse tests, so both must use kChevron. At
        // scale 1 and a right edge of 200, the strip starts at 184 and the arrow spans 188 to 196.
        // The text is then centred in what remains to the left.
        const int32_t left = rect.right - w + (w - side) / 2, top = (rect.top + rect.bottom - side) / 2;
        dc.drawArrowA(RECT{left, top, left + side, top + side}, VXColor(151, 151, 151));
        r.right -= w;
    }
    const std::wstring text = getItemText(index);
    dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void DlgReportQuote::TabCtrl::drawMoreRowContent(VXDC& dc, int, int tabIndex, const RECT& rect) {
    const std::wstring text = getItemText(tabIndex);
    if (text.empty()) {
        VX_ASSERT_FAIL();
        return;
    }
    RECT r = rect;
    dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// Tabs are tried in order, and within a tab the chosen block comes first, then the default, then
// the further ones. found receives the block that matched, which may differ from what getTabBlock
// gives for that tab; it is left untouched when the result is -1.
int DlgReportQuote::TabCtrl::findTabOfCode(const CodeKey& code, BlockPtr& found) {
    Blocks& blocks = Blocks::getInstance();
    auto holds = [&](const wchar_t* id) {
        if (!id || !*id) return false;
        BlockPtr block = blocks.findBlock(id);
        if (!block || !block->has(code)) return false;
        found = std::move(block);
        return true;
    };
    // Only the fixed tabs: a watch list never takes the sheet away from them.
    for (int i = 0; i < kFixedTabs; ++i) {
        const FixedTab& tab = kTabs[static_cast<size_t>(i)];
        const std::wstring& chosen = m_override[static_cast<size_t>(i)];
        if ((!chosen.empty() && holds(chosen.c_str())) || holds(tab.blockId) || holds(tab.further[0]) ||
            holds(tab.further[1]))
            return i;
    }
    return -1;
}

BlockPtr DlgReportQuote::TabCtrl::getTabBlock(int index) {
    if (index < 0) return nullptr;
    if (index >= kFixedTabs) return watchList(index - kFixedTabs);
    const std::wstring& chosen = m_override[static_cast<size_t>(index)];
    return Blocks::getInstance().findBlock(chosen.empty() ? kTabs[static_cast<size_t>(index)].blockId : chosen);
}

// Moves the mark on the strip without loading anything into the sheet.
void DlgReportQuote::TabCtrl::showTab(int index) {
    if (index == m_cur) return;
    m_cur = index;
    repaint();
}

void DlgReportQuote::TabCtrl::rebuild() { refresh(); }

void DlgReportQuote::TabCtrl::setTabBlock(int index, const std::wstring& blockId) {
    showTab(index);
    // Choosing the default block is stored as an empty string, so the tab shows its title again
    // and not the block's name. Watch list tabs have no slot in m_override.
    if (index >= 0 && index < kFixedTabs)
        m_override[static_cast<size_t>(index)] = blockId == kTabs[static_cast<size_t>(index)].blockId ? L"" : blockId;
    // Comes after the override is stored, because the tab's text and width depend on it.
    refresh();
}

DlgReportQuote::DlgReportQuote() {
    setTabCtrl(&m_tabCtrl);
    // The default watch list when it holds something, else the main contracts.
    const auto user = Blocks::getInstance().getUserBlock();
    const BlockCodesPtr codes = user ? user->getCodes() : nullptr;
    const int initial = codes && !codes->empty() ? 0 : 1;
    // Passing the default id leaves the override empty, so this only selects and refreshes the
    // tab.
    m_tabCtrl.setTabBlock(initial, kTabs[static_cast<size_t>(initial)].blockId);
    if (const BlockPtr block = m_tabCtrl.getTabBlock(initial)) sheet().setBlockId(block->getId());
    else sheet().clearBlock();
}

RECT DlgReportQuote::getTabRect() { return stripRect(); }

void DlgReportQuote::onSize() {
    DlgReportQuoteBase::onSize();
    placeChild(m_add, stripButtonRect());
}

void DlgReportQuote::onButtonClicked(VXButtonView* button) {
    if (button != &m_add) return;
    if (!g_blockCustomOpener) {
        VX_ASSERT_FAIL();
        return;
    }
    g_blockCustomOpener(this);
}

void setBlockCustomOpener(BlockCustomOpener opener) { g_blockCustomOpener = opener; }

void DlgReportQuote::onPaint(VXDC& dc, const RECT& clip) {
    DlgReportQuoteBase::onPaint(dc, clip);
    // The area beside the strip (the add button's) belongs to the strip's row.
    paintStripRow(dc, m_tabCtrl.tabStyle());
}

// Works on the node and tab left by the last chevron press. An item without a block id changes
// nothing, and a block the sheet already shows is not set again, though the tab still takes the
// choice.
void DlgReportQuote::onGridMenuItemClicked(VXGridMenuView*, int32_t item) {
    const auto& node = m_tabCtrl.blockMenu().node();
    if (item < 0 || !node || static_cast<size_t>(item) >= node->children.size() || m_menuTab < 0) return;
    const std::wstring id = node->children[static_cast<size_t>(item)]->getBlockId();
    if (id.empty()) return;
    m_tabCtrl.setTabBlock(m_menuTab, id);
    if (id != sheet().getBlockId()) sheet().setBlockId(id);
}
