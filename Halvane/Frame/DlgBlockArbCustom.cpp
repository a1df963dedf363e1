/*
 * Edits the spread lists of a Blocks registry, with the lists above and the instruments of the
 * selected list below. The selected row is the state the actions start from: currentBlock() turns
 * it into a list each time, so nothing else remembers the choice. Each button handler checks the
 * list, then the instrument, then whether it is in use, and asks the user before it deletes.
 * Changes made in other windows arrive through onUserWndMsg(), which brings the selection and the
 * grid back in line.
 */
#include "Halvane/Frame/DlgBlockArbCustom.h"

#include <mutex>
#include <shared_mutex>

#include "Halvane/Controls/Themes.h"
#include "Halvane/Frame/BlockEditorLayout.h"
#include "Halvane/Frame/BlockNameBox.h"
#include "Halvane/Frame/DlgConfirmEdit2.h"
#include "Halvane/Frame/DlgModArbitrage.h"
#include "Halvane/Frame/DlgSetArbitrage.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXLog.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Theme/VXUITheme.h"

DlgBlockArbCustom::DlgBlockArbCustom(Blocks& blocks) : m_blocks(blocks) {
    addChild(&m_lists);
    addChild(&m_grid);
    for (VXButtonView* b : {static_cast<VXButtonView*>(&m_new), static_cast<VXButtonView*>(&m_rename),
                            static_cast<VXButtonView*>(&m_delete), static_cast<VXButtonView*>(&m_newArb),
                            static_cast<VXButtonView*>(&m_modify), static_cast<VXButtonView*>(&m_deleteArb),
                            static_cast<VXButtonView*>(&m_ok), static_cast<VXButtonView*>(&m_close)})
        addChild(b);
    if (VXUITheme* theme = getCurrentTheme()) {
        setStyle(&theme->dialogPanel);
        m_lists.setStyle(&theme->dialogPanel);
        if (auto* app = dynamic_cast<MainThemes*>(theme)) m_lists.setListStyle(&app->appList);
    }
    // Setting the row this way doesn't call showSelectedBlock(), so the grid is filled by hand,
    // and no error box appears while the dialog is being built.
    m_lists.setSelectedRow(0);
    m_grid.setBlock(currentBlock());
}

SIZE DlgBlockArbCustom::getSize(int32_t, int32_t) { return blockeditor::preferredSize(*this); }

BlockPtr DlgBlockArbCustom::getBlockAtRow(int32_t row) const {
    // A negative row means that nothing is selected. For other rows the returned shared pointer
    // keeps the list alive after the lock is released, even if it is deleted from the registry
    // meanwhile.
    if (row < 0) return nullptr;
    std::shared_lock lock(m_blocks.lock());
    return m_blocks.arbsUnsafe().getAt(static_cast<size_t>(row));
}

void DlgBlockArbCustom::error(const wchar_t* text) { showErrorEx(this, text); }

void DlgBlockArbCustom::showSelectedBlock() {
    BlockPtr list = currentBlock();
    if (!list) error(kNoBlock);
    // A null list is passed on too, so the grid doesn't go on showing the list selected before.
    m_grid.setBlock(std::move(list));
}

void DlgBlockArbCustom::selectBlock(const BlockPtr& list) {
    int32_t row = -1;
    if (list) {
        // The lock ends with this block, before the views are updated, because the list view takes
        // the same lock when it counts its rows. A list that is not found by its id leaves the row
        // at -1.
        std::shared_lock lock(m_blocks.lock());
        const auto& all = m_blocks.arbsUnsafe().lists();
        for (size_t i = 0; i < all.size(); ++i)
            if (cmpBlockID(all[i]->getId(), list->getId()) == 0) row = static_cast<int32_t>(i);
    }
    m_lists.setSelectedRow(row);
    m_grid.setBlock(list);
}

void DlgBlockArbCustom::newList() {
    const std::optional<std::wstring> name = askBlockName<SpreadListNames, DlgConfirmEdit2Base::kNew>(this, m_blocks);
    if (!name) return;
    if (std::shared_ptr<ArbCustomBlock> list = m_blocks.createArbCustomBlock(*name)) selectBlock(list);
}

void DlgBlockArbCustom::renameList() {
    const BlockPtr list = currentBlock();
    if (!list) VXLOG_WARN("assert: DlgBlockArbCustom::onButtonClicked: no current list");
    // Having no selection and having a list of a type other than BT_ARB end in the same message;
    // the log line above tells the two apart.
    if (!list || list->getType() != BT_ARB) return error(kCannotRename);
    const std::optional<std::wstring> name = askBlockName<SpreadListNames, DlgConfirmEdit2Base::kRename>(this, m_blocks);
    if (!name) return;
    m_blocks.renameBlock(list, *name);
    m_lists.repaint();
}

void DlgBlockArbCustom::deleteList() {
    const BlockPtr list = currentBlock();
    if (!list) VXLOG_WARN("assert: DlgBlockArbCustom::onButtonClicked: no current list");
    auto custom = std::dynamic_pointer_cast<BlockCustomBase>(list);
    if (!custom || list->getType() != BT_ARB) return error(kCannotDelete);
    // Checked before the question, so that the user isn't asked to confirm a deletion that would
    // then be refused.
    if (custom->findFirstCodeInfo()) return error(kInUseFailed);
    if (!confirmBox(this, kAskDeleteList, list->getName())) return;
    const int32_t row = m_lists.getSelected();
    // Another window may have deleted it, or begun to use one of its
    // instruments, while the question was open.
    if (currentBlock() == list) {
        if (custom->findFirstCodeInfo()) return error(kInUseFailed);
        m_blocks.deleteBlock(list);
    }
    // The row that was deleted now holds the list that followed it. Deleting row 1 of three
    // selects the former row 2; deleting row 2 finds nothing there and falls back to the new last
    // row, 1. With no list left the row is -1 and the grid gets a null list.
    BlockPtr next = getBlockAtRow(row);
    if (!next) next = getBlockAtRow(m_lists.getItemCount() - 1);
    selectBlock(next);
}

void DlgBlockArbCustom::newSpread() {
    auto list = std::dynamic_pointer_cast<BlockCustomBase>(currentBlock());
    if (!list) return error(kNoBlock);
    DlgSetArbitrage dlg(getWnd());
    dlg.setTargetList(list);
    dlg.selectPage(0);
    dlg.run();
}

void DlgBlockArbCustom::modifySpread() {
    auto list = std::dynamic_pointer_cast<BlockCustomBase>(currentBlock());
    if (!list) return error(kChooseBlock);
    ArbPtr arb = m_grid.getArbCodeInfo(m_grid.getSelectedRow());
    // The selected row comes first. Without one, a single checked instrument will do, but two or
    // more marks don't say which to change and end in the message below.
    if (!arb && m_grid.checked().size() == 1) arb = *m_grid.checked().begin();
    if (!arb) return error(kChooseSpread);
    // An instrument in use is refused before the editor opens, so no input is lost.
    if (arb->isInUse()) return error(kInUseModify);
    DlgModArbitrage dlg(getWnd());
    dlg.fill(list, arb);
    if (dlg.run() == DlgResult::Yes) m_grid.repaint();
}

std::wstring DlgBlockArbCustom::deleteQuestion(const std::vector<ArbPtr>& left, size_t inUse) {
    // Two instruments left and one in use give the question for many with the number 2, followed
    // by the note with the number 1. A single one is asked about by its name.
    std::wstring text = left.size() == 1 ? formatOne(kAskDeleteOne, left.front()->name)
                                         : formatOne(kAskDeleteMany, std::to_wstring(left.size()));
    if (inUse > 0) text += formatOne(kInUseNote, std::to_wstring(inUse));
    // The question comes first in the text, so a text over the limit loses its end, not its
    // beginning.
    if (text.size() > kQuestionMax) text.resize(kQuestionMax);
    return text;
}

void DlgBlockArbCustom::deleteSpreads() {
    auto list = std::dynamic_pointer_cast<ArbCustomBlockBase>(currentBlock());
    if (!list) return error(kChooseBlock);
    // Checked instruments take precedence; the selected row counts only when nothing is checked.
    // The marks are copied, so the filtering below leaves the grid's own set alone.
    std::vector<ArbPtr> candidates(m_grid.checked().begin(), m_grid.checked().end());
    if (candidates.empty())
        if (ArbPtr selected = m_grid.getArbCodeInfo(m_grid.getSelectedRow())) candidates.push_back(selected);
    // A mark outlives its instrument until the next reset: one deleted
    // elsewhere since it was checked is not asked about again.
    std::erase_if(candidates, [&list](const ArbPtr& arb) { return arb && !list->has(arb->getCodeKey()); });
    if (candidates.empty()) return error(kChooseSpread);
    std::vector<ArbPtr> left;
    size_t inUse = 0;
    // Null entries pass the filter above, are logged here and go into neither count.
    for (const ArbPtr& arb : candidates) {
        if (!arb) VXLOG_WARN("assert: DlgBlockArbCustom::onButtonClicked: empty entry");
        else if (arb->isInUse()) ++inUse;
        else left.push_back(arb);
    }
    // Deletion is refused outright only if nothing is left to delete. With some free and some in
    // use, the free ones go ahead and the question mentions the others.
    if (left.empty()) return error(kInUseFailed);
    const std::wstring question = deleteQuestion(left, inUse);
    if (!showConfirmMultiLine(getWnd(), question.c_str())) return;
    m_blocks.deleteArbCode(list, left);
    // Drops the marks, which would otherwise still hold the deleted instruments.
    m_grid.reset();
}

void DlgBlockArbCustom::onButtonClicked(VXButtonView* button) {
    if (button == &m_new) newList();
    else if (button == &m_rename) renameList();
    else if (button == &m_delete) deleteList();
    else if (button == &m_newArb) newSpread();
    else if (button == &m_modify) modifySpread();
    else if (button == &m_deleteArb) deleteSpreads();
    else if (button == &m_ok || button == &m_close) blockeditor::closeEditor(*this, button == &m_ok);
}

void DlgBlockArbCustom::onUserWndMsg(uint32_t id, const void*) {
    if (id == kMsgSpreadListsChanged) {
        // A list deleted elsewhere: the selection may now stand past the end,
        // or on another list.
        if (m_lists.getSelected() >= m_lists.getItemCount()) m_lists.setSelectedRow(m_lists.getItemCount() - 1);
        // The lists are compared by pointer, so the grid is set again only when the selected row
        // now stands for another list. If no list is left the row is -1 and the grid gets null.
        if (currentBlock() != m_grid.block()) m_grid.setBlock(currentBlock());
        m_lists.repaint();
    } else if (id == kMsgBlockCodesChanged) {
        m_grid.updateRows();
    }
}

void DlgBlockArbCustom::onSize() {
    using namespace blockeditor;
    const RECT r = getRect();
    const Scale sc = scaleOf(*this);
    stackButtons(r, sc, r.top + sc.Y(kMargin), {&m_new, &m_rename, &m_delete});
    const int32_t left = r.left + sc.X(kMargin), right = r.right - sc.X(kMargin) - sc.X(kButtonW) - sc.X(kMargin);
    // The upper list has a fixed height of 128 units; the grid takes the rest, so a taller window
    // shows more instruments.
    const int32_t listBottom = r.top + sc.Y(kMargin) + sc.Y(128);
    m_lists.setRect(RECT{left, r.top + sc.Y(kMargin), right, listBottom});
    m_grid.setRect(RECT{left, listBottom + sc.Y(kMargin), right, r.bottom - sc.Y(kMargin)});
    // The second button stack starts level with the grid's top, beside the instruments it acts on.
    stackButtons(r, sc, listBottom + sc.Y(kMargin), {&m_newArb, &m_modify, &m_deleteArb});
    stackCloseButtons(r, sc, m_ok, m_close);
}

void showBlockArbCustom(VXUIBase* caller) {
    blockeditor::runEditor<WndBlockArbCustom>(caller, DlgBlockArbCustom::kTitle, DlgBlockArbCustom::kWndStyle);
}
