/*
 * Serves the sheet's row menu from one of two data objects, which give the texts, kinds, widths,
 * disabled state and commands of the rows. A left-button message passes the row checks, closes the
 * popup and then reaches the object in use, which runs its command on the one message it answers
 * to. The commands take no instrument from the menu: they read the group's current one when they
 * run, so that selection has to be in place before the menu is used.
 */
#include "QuoteUI/DlgSheetBlockMenu.h"

#include "Halvane/Blocks/Blocks.h"
#include "Halvane/Controls/PainterEx.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXLog.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/VXPopWnd.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/QuoteDataMgr.h"

namespace {

// A null font gives 0; five characters 12 pixels wide give 60.
int32_t cjkWidths(VXFontRes* font, int32_t n) { return font ? n * font->getCJKCharSize().cx : 0; }

// The main-contract mark is read from the quote form of the key, so a trade key is converted
// first; a key with no quote form counts as not main.
bool isMainContract(const CodeKey& code) {
    const CodeKey quote = code.getVXCodeKey();
    const VXCodeKey* vx = quote.asVXCodeKey();
    return vx && vx->getMasterType() == kMarkMain;
}

}  // namespace

DlgSheetBlock::Menu::Menu(DlgSheetBlock& sheet) : VXMenuView(nullptr), m_custom(sheet), m_normal(sheet) {}

void DlgSheetBlock::Menu::onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) {
    if (code != WndMsg::LButtonDown && code != WndMsg::LButtonUp && code != WndMsg::LButtonDblClk) {
        VXMenuView::onRowBKMouse(ctx, code, pt, info);
        return;
    }
    // A click on a disabled row is swallowed here, so the popup stays open.
    if (ctx.row < 0 || ctx.row >= m_data->getCount() || m_data->isDisabled(ctx.row)) return;
    // The commands open message boxes: the menu goes first.
    if (wnd().getHWND()) VXPopWnd::closeRootPop(&wnd());
    m_data->onRowBKMouse(ctx.row, code);
}

const wchar_t* DlgSheetBlock::Menu::CustomData::getText(int32_t item) {
    switch (item) {
    case 0: return L"删除";
    case 1: return L"切换成主力";
    default: VX_ASSERT_FAIL(); return L"";
    }
}

int32_t DlgSheetBlock::Menu::CustomData::getItemType(int32_t item) {
    if (item == 0 || item == 1) return 1;
    if (item != -1) VX_ASSERT_FAIL();
    return 0;
}

int32_t DlgSheetBlock::Menu::CustomData::getWidth(VXFontRes* font) { return cjkWidths(font, 5); }

bool DlgSheetBlock::Menu::CustomData::isDisabled(int32_t item) {
    if (item != 1) return false;
    const SelItemKey sel = m_sheet.getGroupSelItemKey();
    return sel.code && isMainContract(sel.code);
}

void DlgSheetBlock::Menu::CustomData::onRowBKMouse(int32_t item, uint32_t code) {
    if (code != WndMsg::LButtonUp) return;
    if (item == 0) deleteSelected();
    else if (item == 1) switchToMain();
    else VX_ASSERT_FAIL();
}

bool DlgSheetBlock::Menu::CustomData::deleteSelected() {
    const std::shared_ptr<BlockCustomBase> block = m_sheet.customBlock();
    const SelItemKey sel = m_sheet.getGroupSelItemKey();
    if (!block || !sel.code) {
        VX_ASSERT_FAIL();
        return false;
    }
    bool removed = block->delCode(sel.code);
    if (!removed) {
        // The list may hold the instrument under its other key.
        CodeKey other;
        // A quote key is retried as its trade key. A key of the other form gets its quote key
        // through the code info; without that info the second key stays empty and nothing is
        // removed.
        if (sel.code.asVXCodeKey()) {
            other = sel.code.getTradeCodeKey();
        } else if (const CodeInfoPtr info = sel.code.getCodeInfo()) {
            other = info->getVXCodeKey();
        }
        removed = other && block->delCode(other);
    }
    if (removed) CompanyMsgCenter::getInstance().post(kMsgBlockCodesChanged);
    return removed;
}

void DlgSheetBlock::Menu::CustomData::switchToMain() {
    const std::shared_ptr<BlockCustomBase> block = m_sheet.customBlock();
    const SelItemKey sel = m_sheet.getGroupSelItemKey();
    if (!block || !sel.code) {
        VX_ASSERT_FAIL();
        return;
    }
    const CodeInfoPtr info = sel.getCodeInfo();
    // Missing code info and a missing variety both give an empty key, and so the same message to
    // the user.
    const CodeKey major =
        info && info->varietyKey ? QuoteDataMgr::getInstance().getMajorCodeByVarietyCodeKey(info->varietyKey) : CodeKey();
    if (!major) {
        showError(m_sheet.getWnd(), L"没有主力合约");
        return;
    }
    if (CodeKey::isSameCode(major, sel.code)) {
        // The item is greyed on a main contract.
        VX_ASSERT_FAIL();
        return;
    }
    // Replacing would put the main contract in the list twice, so the user is offered the removal
    // of the old contract instead.
    if (block->has(major)) {
        if (showConfirm(m_sheet.getWnd(), L"主力合约已经存在，是否删除该合约")) deleteSelected();
        return;
    }
    if (const wchar_t* error = block->changeCode(sel.code, major)) {
        showError(m_sheet.getWnd(), error);
        return;
    }
    // The old contract has just left the list, so the group's selection moves to its replacement.
    m_sheet.setGroupSelItem(major);
}

const wchar_t* DlgSheetBlock::Menu::NormalData::getText(int32_t item) {
    if (item == 0) return L"加入自选";
    VX_ASSERT_FAIL();
    return L"";
}

int32_t DlgSheetBlock::Menu::NormalData::getItemType(int32_t item) {
    if (item == 0) return 1;
    if (item != -1) VX_ASSERT_FAIL();
    return 0;
}

int32_t DlgSheetBlock::Menu::NormalData::getWidth(VXFontRes* font) { return cjkWidths(font, 4); }

void DlgSheetBlock::Menu::NormalData::onRowBKMouse(int32_t item, uint32_t code) {
    if (code != WndMsg::LButtonDown) return;
    const SelItemKey sel = m_sheet.getGroupSelItemKey();
    if (item != 0 || !sel.code) {
        VX_ASSERT_FAIL();
        return;
    }
    Blocks::getInstance().addUserCodeKey(sel.code);
}
