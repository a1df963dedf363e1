/*
 * Edits the custom blocks of a Blocks registry, filling them with contracts picked from a menu
 * tree. The choice runs from left to right: an exchange supplies the node for the variety list,
 * and the selected variety supplies the block shown as available contracts. The other contract
 * list shows the block selected at the top, and the buttons and double clicks move contracts
 * between the two. Handlers change the block first and then call refresh(), which fetches the
 * codes again and drops marks of contracts no longer listed. Changes from other windows arrive
 * through onUserWndMsg().
 */
#include "Halvane/Frame/DlgBlockCustom.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "Halvane/Controls/Themes.h"
#include "Halvane/Frame/BlockEditorLayout.h"
#include "Halvane/Frame/BlockNameBox.h"
#include "Halvane/Frame/DlgConfirmEdit2.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXLog.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXQuotation/CodeInfo.h"

namespace {

// Null under a theme that is not a MainThemes; the lists are then given a null style.
const ListViewStyle* themeList() {
    auto* theme = dynamic_cast<MainThemes*>(getCurrentTheme());
    return theme ? &theme->appList : nullptr;
}

std::wstring contractName(const CodeKey& key) {
    const CodeInfoPtr info = key.getCodeInfo();
    // A key without contract data gives an empty text, so its row stays in the list but shows no
    // name.
    return info ? info->getName() : std::wstring();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The block list

int32_t ListCustomBlocks::getItemCount() {
    std::shared_lock lock(m_dlg.blocks().lock());
    // The extra row is row 0, the block "U_0", which is looked up by id and not counted among the
    // customs. With three customs there are four rows, and row 3 is customs index 2.
    return static_cast<int32_t>(m_dlg.blocks().customsUnsafe().size()) + 1;
}

void ListCustomBlocks::drawItem(VXDC& dc, int32_t index, int32_t, int32_t, const RECT& cell) {
    const BlockPtr block = m_dlg.getBlockAtRow(index);
    if (!block) {
        // The count was read before the paint: the list may have shrunk since.
        VXLOG_WARN("assert: ListCustomBlocks::drawItem: no block at {}", index);
        return;
    }
    drawCellText(dc, index, block->getName(), cell);
}

void ListCustomBlocks::onSelected() { m_dlg.showSelectedBlock(); }

void ListCustomBlocks::setSelectedRow(int32_t index) {
    // Repaints only when the selection really changed, and doesn't go through showSelectedBlock(),
    // so callers set the contract list themselves.
    if (ViewBorder<VXListMCViewBase>::setSelected(index)) repaint();
}

void ListCustomBlocks::selectBlock(const BlockPtr& block) {
    int32_t row = -1;
    if (block) {
        // "U_0" has the fixed row 0; the others are searched by id and moved down by one to make
        // room for it. A null or unknown block gives -1, no selection.
        if (cmpBlockID(block->getId(), L"U_0") == 0) {
            row = 0;
        } else {
            // Released at the end of this branch, before setSelectedRow(), since the list view
            // takes the same lock for its row count.
            std::shared_lock lock(m_dlg.blocks().lock());
            const auto& lists = m_dlg.blocks().customsUnsafe().lists();
            for (size_t i = 0; i < lists.size(); ++i)
                if (cmpBlockID(lists[i]->getId(), block->getId()) == 0) row = static_cast<int32_t>(i) + 1;
        }
    }
    setSelectedRow(row);
}

// ---------------------------------------------------------------------------------------
// Exchanges and varieties

DlgBlockCustom::ExchangeList::ExchangeList(DlgBlockCustom& dlg)
    : ViewBorder<VXListViewSelImpl<VXListViewHover<VXListViewVert>>>(nullptr, &dlg), m_dlg(dlg) {
    setListStyle(themeList());
    setSelectedRow(0);
}

void DlgBlockCustom::ExchangeList::drawRow1(VXDC& dc, VXListRowContext& ctx) {
    if (ctx.row < 0 || ctx.row >= kExchangeCount) return;
    drawCodeRowText(*this, dc, kExchanges[ctx.row], ctx.contentRect);
}

BlockMenu::NodePtr DlgBlockCustom::ExchangeList::getNode() {
    const int32_t row = getSelectedRow();
    // The text drawn in the row is also the key for the menu lookup, so both depend on the same
    // entry of kExchanges.
    BlockMenu::NodePtr node = row >= 0 && row < kExchangeCount ? m_dlg.menu().getMenuNode(kExchanges[row]) : nullptr;
    const auto* parent = dynamic_cast<const BlockMenu::MenuNodeParent*>(node.get());
    if (!parent || parent->children.empty()) {
        // A file without this exchange, or with an empty branch: no varieties.
        VXLOG_WARN("assert: DlgBlockCustom::ExchangeList::getNode: no menu node for row {}", row);
        return nullptr;
    }
    // A node returned from here is a parent with at least one child, so the variety list has a row
    // to select.
    return node;
}

DlgBlockCustom::VarietyList::VarietyList(DlgBlockCustom& dlg)
    : VXListViewSelImpl<VXListViewHover<VXListViewVert>>(nullptr, &dlg) {
    setListStyle(themeList());
}

const std::vector<BlockMenu::NodePtr>* DlgBlockCustom::VarietyList::children() const {
    const auto* parent = dynamic_cast<const BlockMenu::MenuNodeParent*>(m_node.get());
    // The pointer leads into the node held by m_node, so it must not be kept across a call of
    // setNode().
    return parent ? &parent->children : nullptr;
}

int32_t DlgBlockCustom::VarietyList::getRowCount() {
    const auto* c = children();
    return c ? static_cast<int32_t>(c->size()) : 0;
}

void DlgBlockCustom::VarietyList::drawRow1(VXDC& dc, VXListRowContext& ctx) {
    const auto* c = children();
    if (!c || ctx.row < 0 || static_cast<size_t>(ctx.row) >= c->size() || !(*c)[ctx.row]) return;
    drawCodeRowText(*this, dc, (*c)[ctx.row]->getName(), ctx.contentRect);
}

void DlgBlockCustom::VarietyList::setNode(BlockMenu::NodePtr node) {
    // The node must be stored first, because getRowCount() below already counts the children of
    // the new one. An empty node gives the selection -1.
    m_node = std::move(node);
    setSelectedRow(getRowCount() > 0 ? 0 : -1);
    resetRows();
}

// ---------------------------------------------------------------------------------------
// The contract lists

DlgBlockCustom::CodeListBase::CodeListBase(DlgBlockCustom& dlg) : CodeCheckList(nullptr, nullptr), m_dlg(dlg) {
    setListStyle(themeList());
}

void DlgBlockCustom::CodeListBase::setBlock(BlockPtr block) {
    // Marks belong to the contracts of the previous block and must not carry over to the new one;
    // refresh(), by contrast, keeps those still listed.
    clearMarks();
    m_block = std::move(block);
    // Rows are counted, drawn and looked up through m_codes until the next setBlock() or
    // refresh(), so a change to the block shows only after one of them.
    m_codes = m_block ? m_block->getCodes() : nullptr;
    onBlockReset();
    resetRows();
}

void DlgBlockCustom::CodeListBase::refresh() {
    m_codes = m_block ? m_block->getCodes() : nullptr;
    // A mark stays only with a contract still listed.
    keepListedMarks([this](const CodeKey& k) {
        return m_codes && std::find(m_codes->begin(), m_codes->end(), k) != m_codes->end();
    });
    CodeCheckList::updateRows();
}

void DlgBlockCustom::CodeListBase::uncheck(const CodeKey& code) {
    if (unmark(code)) repaint();
}

void DlgBlockCustom::CodeListBase::clearChecks() {
    clearMarks();
    repaint();
}

std::vector<CodeKey> DlgBlockCustom::CodeListBase::checkedInRowOrder() const {
    std::vector<CodeKey> out;
    if (!m_codes) return out;
    // Walks the rows and not the marks, so contracts are added in the order the user sees. With
    // rows A, B, C and marks on C and A the result is A, C.
    for (const CodeKey& code : *m_codes)
        if (marked().count(code)) out.push_back(code);
    return out;
}

CodeKey DlgBlockCustom::CodeListBase::rowKey(int32_t row) const {
    // A row outside the list gives an empty key, which tests false; callers need no range check of
    // their own.
    return m_codes && row >= 0 && static_cast<size_t>(row) < m_codes->size() ? (*m_codes)[row] : CodeKey();
}

int32_t DlgBlockCustom::CodeListBase::getRowCount() { return m_codes ? static_cast<int32_t>(m_codes->size()) : 0; }

void DlgBlockCustom::CodeListBase::drawRowCheckText(VXDC& dc, int32_t row, const RECT& rect) {
    drawCodeRowText(*this, dc, contractName(rowKey(row)), rect);
}

void DlgBlockCustom::CodeListBase::onListViewRowLDBDown(VXListRowContext& ctx, POINT pt, MouseInfo* info) {
    CodeCheckList::onListViewRowLDBDown(ctx, pt, info);
    const CodeKey key = rowKey(ctx.row);
    // The dialog decides by the list it is handed whether the contract is added or removed.
    if (key) m_dlg.onCodeDblClicked(this, key);
}

void DlgBlockCustom::CodeCustomList::move(int step) {
    auto custom = std::dynamic_pointer_cast<BlockCustomBase>(block());
    const int32_t row = getSelectedRow();
    // The first row can't go up and the last can't go down: with three rows, row 2 and step 1 give
    // 2 + 1 >= 3 and nothing happens.
    if (!custom || row < 0 || (step < 0 && row == 0) || (step > 0 && row + 1 >= getRowCount())) return;
    bool moved = false;
    {
        // Exclusive, because the order of the codes is changed in place. The inner scope releases
        // it before refresh() asks the block for its codes again.
        std::unique_lock lock(custom->codeLock());
        // The row may stand past a list shortened by another window.
        if (static_cast<size_t>(row) < custom->codesUnsafe().size()) {
            moved = step < 0 ? custom->codesUnsafe().up(static_cast<size_t>(row))
                             : custom->codesUnsafe().down(static_cast<size_t>(row));
            // Called only after a real change and while the lock is still held, so it must not
            // take that lock itself.
            if (moved) custom->onOrderChanged();
        }
    }
    if (!moved) return;
    refresh();
    // The selection goes along with the contract, so repeated clicks keep moving the same one:
    // from row 2 one step up selects row 1.
    setSelectedRow(row + step);
    visibleRow(row + step);
    repaint();
}

// ---------------------------------------------------------------------------------------
// The dialog

DlgBlockCustom::DlgBlockCustom(Blocks& blocks, BlockMenu& menu) : m_blocks(blocks), m_menu(menu) {
    addChild(&m_blockList);
    addChild(&m_panel);
    addChild(&m_exchanges);
    addChild(&m_varieties);
    addChild(&m_labelAvailable);
    addChild(&m_available);
    addChild(&m_labelCustom);
    addChild(&m_custom);
    for (VXButtonView* b : {static_cast<VXButtonView*>(&m_new), static_cast<VXButtonView*>(&m_rename),
                            static_cast<VXButtonView*>(&m_delete), static_cast<VXButtonView*>(&m_add),
                            static_cast<VXButtonView*>(&m_remove), static_cast<VXButtonView*>(&m_addAll),
                            static_cast<VXButtonView*>(&m_clear), static_cast<VXButtonView*>(&m_up),
                            static_cast<VXButtonView*>(&m_down), static_cast<VXButtonView*>(&m_ok),
                            static_cast<VXButtonView*>(&m_close)})
        addChild(b);
    if (VXUITheme* theme = getCurrentTheme()) {
        setStyle(&theme->dialogPanel);
        m_panel.setStyle(&theme->dialogPanel);
        m_blockList.setStyle(&theme->dialogPanel);
        m_blockList.setListStyle(themeList());
    }
    m_blockList.setSelectedRow(0);
    // The lists are filled in the order they depend on each other: the exchange's node first, then
    // its varieties, then the available contracts of the first variety.
    m_varieties.setNode(m_exchanges.getNode());
    onListViewRowSelectChanged(&m_varieties);
    // No box while the window is being built: a missing default list only
    // leaves the right list empty.
    m_custom.setBlock(currentBlock());
}

SIZE DlgBlockCustom::getSize(int32_t, int32_t) { return blockeditor::preferredSize(*this); }

BlockPtr DlgBlockCustom::getBlockAtRow(int32_t row) const {
    // Row 0 is resolved by id, the rows after it by their index minus one, which matches the count
    // and the search in ListCustomBlocks.
    if (row == 0) return m_blocks.findBlock(L"U_0");
    if (row < 0) return nullptr;
    std::shared_lock lock(m_blocks.lock());
    return m_blocks.customsUnsafe().getAt(static_cast<size_t>(row - 1));
}

void DlgBlockCustom::error(const wchar_t* text) { showErrorEx(this, text); }

void DlgBlockCustom::showSelectedBlock() {
    BlockPtr block = currentBlock();
    if (!block) error(kNoBlock);
    // Also done for a null block, so that the contracts of the previous block don't stay on show.
    m_custom.setBlock(std::move(block));
}

void DlgBlockCustom::selectBlock(const BlockPtr& block) {
    m_custom.setBlock(block);
    m_blockList.selectBlock(block);
}

void DlgBlockCustom::onListViewRowSelectChanged(VXListView* list) {
    // A new exchange replaces the varieties and then goes on to fill the available contracts; a
    // new variety does only the second part. Selections in the two contract lists end at the next
    // line.
    if (list == &m_exchanges) m_varieties.setNode(m_exchanges.getNode());
    if (list != &m_exchanges && list != &m_varieties) return;
    const auto* children = m_varieties.children();
    const int32_t row = m_varieties.getSelectedRow();
    // Without a variety the block is null, which empties the available list.
    m_available.setBlock(children && row >= 0 ? m_menu.getBlockAt(*children, static_cast<size_t>(row)) : nullptr);
}

void DlgBlockCustom::onCodeDblClicked(CodeListBase* list, const CodeKey& code) {
    // Both directions act on the block selected at the top; a selection that is no custom block is
    // refused before anything changes.
    auto custom = std::dynamic_pointer_cast<BlockCustomBase>(currentBlock());
    if (!custom) {
        error(kChooseBlock);
        return;
    }
    if (list == &m_available) {
        custom->addCode(code);
    } else if (list == &m_custom) {
        // The message goes out only if the contract was really removed.
        if (custom->delCode(code)) CompanyMsgCenter::getInstance().post(kMsgBlockCodesChanged);
    } else {
        return;
    }
    m_custom.refresh();
    // The contract moved: its mark in the clicked list goes.
    list->uncheck(code);
}

void DlgBlockCustom::newBlock() {
    const std::optional<std::wstring> name = askBlockName<WatchListNames, DlgConfirmEdit2Base::kNew>(this, m_blocks);
    if (!name) return;
    std::shared_ptr<NormalCustomBlock> block = m_blocks.createCustomBlock(*name);
    if (!block) return;
    // The new block is shown and selected at once, ready to be filled.
    selectBlock(block);
}

void DlgBlockCustom::renameBlock() {
    const BlockPtr block = currentBlock();
    if (!block) VXLOG_WARN("assert: DlgBlockCustom::onButtonClicked: no current block");
    // Having no selection and having a type other than BT_NORMAL end in the same message.
    if (!block || block->getType() != BT_NORMAL) {
        error(kCannotRename);
        return;
    }
    const std::optional<std::wstring> name = askBlockName<WatchListNames, DlgConfirmEdit2Base::kRename>(this, m_blocks);
    if (!name) return;
    m_blocks.renameBlock(block, *name);
    m_blockList.repaint();
}

void DlgBlockCustom::deleteBlock() {
    const BlockPtr block = currentBlock();
    if (!block) VXLOG_WARN("assert: DlgBlockCustom::onButtonClicked: no current block");
    if (!block || block->getType() != BT_NORMAL) {
        error(kCannotDelete);
        return;
    }
    if (!confirmBox(this, kAskDelete, block->getName())) return;
    const int32_t row = m_blockList.getSelected();
    // Another window may have deleted it while the question was open.
    if (currentBlock() == block) m_blocks.deleteBlock(block);
    // The row now holds the block that followed the deleted one. With four rows, deleting row 3
    // finds nothing there and falls back to the new last row, 2. Row 0 is part of the count, so
    // the fallback never goes below it.
    BlockPtr next = getBlockAtRow(row);
    if (!next) {
        m_blockList.setSelectedRow(m_blockList.getItemCount() - 1);
        next = getBlockAtRow(m_blockList.getSelected());
    }
    selectBlock(next);
}

void DlgBlockCustom::addChecked() {
    auto custom = std::dynamic_pointer_cast<BlockCustomBase>(currentBlock());
    if (!custom) return error(kChooseBlock);
    // If nothing was added the marks stay, so the user's choice isn't lost.
    if (m_available.checked().empty() || !custom->addCodeList(m_available.checkedInRowOrder())) return;
    m_available.clearChecks();
    m_custom.refresh();
}

void DlgBlockCustom::removeChecked() {
    auto custom = std::dynamic_pointer_cast<BlockCustomBase>(currentBlock());
    if (!custom) return error(kChooseBlock);
    // No clearing of marks is needed here: refresh() drops those of the contracts that are gone.
    if (m_custom.checked().empty() || !custom->_delCodes(m_custom.checked())) return;
    m_custom.refresh();
}

void DlgBlockCustom::addAll() {
    auto custom = std::dynamic_pointer_cast<BlockCustomBase>(currentBlock());
    if (!custom) return error(kChooseBlock);
    const BlockPtr& source = m_available.block();
    // Takes all codes of the source block, whatever is marked; without a selected variety there is
    // no source and nothing happens.
    const BlockCodesPtr codes = source ? source->getCodes() : nullptr;
    if (!codes || !custom->addCodeList(*codes)) return;
    m_available.clearChecks();
    m_custom.refresh();
}

void DlgBlockCustom::clearAll() {
    auto custom = std::dynamic_pointer_cast<BlockCustomBase>(currentBlock());
    if (!custom) return error(kChooseBlock);
    if (custom->clearCodes()) m_custom.refresh();
}

void DlgBlockCustom::onButtonClicked(VXButtonView* button) {
    if (button == &m_new) newBlock();
    else if (button == &m_rename) renameBlock();
    else if (button == &m_delete) deleteBlock();
    else if (button == &m_add) addChecked();
    else if (button == &m_remove) removeChecked();
    else if (button == &m_addAll) addAll();
    else if (button == &m_clear) clearAll();
    else if (button == &m_up) m_custom.moveUp();
    else if (button == &m_down) m_custom.moveDown();
    else if (button == &m_ok || button == &m_close) blockeditor::closeEditor(*this, button == &m_ok);
}

void DlgBlockCustom::onUserWndMsg(uint32_t id, const void*) {
    if (id == kMsgWatchListsChanged) {
        // A list deleted elsewhere: the selection may now stand past the end.
        if (m_blockList.getSelected() >= m_blockList.getItemCount())
            m_blockList.setSelectedRow(m_blockList.getItemCount() - 1);
        // setBlock() clears the marks, so it is called only when the selected row now stands for
        // another block.
        if (currentBlock() != m_custom.block()) m_custom.setBlock(currentBlock());
        m_blockList.repaint();
    } else if (id == kMsgBlockCodesChanged) {
        // Nothing here tells which block changed, so both contract lists are fetched again.
        m_available.refresh();
        m_custom.refresh();
    }
}

void DlgBlockCustom::onSize() {
    using namespace blockeditor;
    const RECT r = getRect();
    const Scale sc = scaleOf(*this);
    auto X = [&sc](int v) { return sc.X(v); };
    auto Y = [&sc](int v) { return sc.Y(v); };
    stackButtons(r, sc, r.top + Y(kMargin), {&m_new, &m_rename, &m_delete});
    stackCloseButtons(r, sc, m_ok, m_close);
    // The right column is kept for the buttons; everything else lies to the left of it, one margin
    // away.
    const int32_t colLeft = r.right - X(kMargin) - X(kButtonW);
    const int32_t left = r.left + X(kMargin), right = colLeft - X(kMargin);
    m_blockList.setRect(RECT{left, r.top + Y(kMargin), right, r.top + Y(kMargin) + Y(128)});
    const RECT panel{left, m_blockList.getRect().bottom + Y(kMargin), right, r.bottom - Y(kMargin)};
    m_panel.setRect(panel);
    m_exchanges.setRect(RECT{panel.left, panel.top, panel.left + X(150), panel.bottom});
    const RECT variety{panel.left + X(150), panel.top + Y(1), panel.left + X(150) + X(128), panel.bottom - Y(1)};
    m_varieties.setRect(variety);
    const int32_t innerRight = panel.right - 1;
    const int32_t labelLeft = variety.right + X(kMargin);
    m_labelAvailable.setRect(RECT{labelLeft, variety.top, labelLeft + m_labelAvailable.getSize(0, Y(26)).cx,
                                  variety.top + Y(26)});
    // The width to the right of the varieties, less the margins and the column of move buttons, is
    // shared by the two contract lists.
    const int32_t listW = (innerRight - variety.right - 3 * X(kMargin) - X(kButtonW)) / 2;
    const RECT available{labelLeft, variety.top + Y(26) + Y(kMargin), labelLeft + listW, panel.bottom - Y(kMargin)};
    m_available.setRect(available);
    const int32_t midLeft = available.right + X(kMargin), midRight = midLeft + X(kButtonW);
    const int32_t stack = 8 * Y(28);
    // Centres the button column beside the lists. At scale 1 a list 400 high and a stack of 8 * 28
    // = 224 give an offset of 88; a list lower than the stack starts it at the top.
    int32_t my = available.top + std::max(0, (available.bottom - available.top - stack) / 2);
    // A null entry takes up a slot without a button, which sets the three pairs apart.
    VXButtonView* slots[8] = {&m_add, &m_remove, nullptr, &m_addAll, &m_clear, nullptr, &m_up, &m_down};
    for (VXButtonView* b : slots) {
        if (b) b->setRect(RECT{midLeft, my, midRight, my + Y(kButtonH)});
        my += Y(kButtonH) + Y(kMargin);
    }
    const int32_t label2Left = midRight + X(kMargin);
    m_labelCustom.setRect(RECT{label2Left, variety.top, label2Left + m_labelCustom.getSize(0, Y(26)).cx,
                               variety.top + Y(26)});
    // Uses the top and bottom of the available list, so the two contract lists stand level.
    m_custom.setRect(RECT{label2Left, available.top, innerRight - X(kMargin), available.bottom});
}

void showBlockCustom(VXUIBase* caller) {
    blockeditor::runEditor<WndBlockCustom>(caller, DlgBlockCustom::kTitle, DlgBlockCustom::kWndStyle);
}
