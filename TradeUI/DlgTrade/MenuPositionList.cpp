/*
 * Shows the held positions as menu rows and routes a row click to whichever panel filled the menu
 * last. setPositions stores the list and listener, and the base class then draws by asking
 * getRowCount and getItemText. A click comes back through the Relay, which hands the menu itself
 * to the listener, so the listener can call getPosition with the same row.
 */
#include "TradeUI/DlgTrade/MenuPositionList.h"

#include "Include/VXLog.h"
#include "Trade/VXTrade/Position/PosInfoBase.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/VXUITheme.h"

const wchar_t* getCloseTypeName(char direction) {
    switch (direction) {
    case '0': return L"平多仓";
    case '1': return L"平空仓";
    default: VX_ASSERT_FAIL(); return L"";
    }
}

MenuPositionList& MenuPositionList::getInstance() {
    // Kept to the end of the process (its pop-up window may outlive the
    // platform's tear-down, so it is never destroyed after it), but built
    // again under another theme: its style lives in the theme.
    static MenuPositionList* menu = nullptr;
    if (menu && menu->m_theme != getCurrentTheme()) {
        delete menu;
        menu = nullptr;
    }
    if (!menu) menu = new MenuPositionList();
    return *menu;
}

// The base is built before m_relay, so it gets the address of an object not yet constructed: its
// constructor may keep the pointer but must not call through it.
MenuPositionList::MenuPositionList() : VXMenuView(&m_relay), m_theme(getCurrentTheme()) {}

void MenuPositionList::setPositions(Positions positions, VXWnd* owner, VXListView::INotify* listener) {
    m_positions = std::move(positions);
    m_listener = listener;
    // The rows are reset only after m_positions is replaced, since getRowCount reads that list.
    resetRows();
    popupAtCursor(owner);
}

std::shared_ptr<PosInfoBase> MenuPositionList::getPosition(int32_t row) const {
    if (row < 0 || static_cast<size_t>(row) >= m_positions.size()) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    return m_positions[static_cast<size_t>(row)];
}

void MenuPositionList::releaseListener(VXListView::INotify* listener) {
    if (!listener || m_listener != listener) return;
    // The close is only posted, so the listener goes first: a click arriving before the window
    // closes finds null in the Relay and stops there.
    m_listener = nullptr;
    m_positions.clear();
    if (wnd().getHWND()) wnd().postClose();
}

int32_t MenuPositionList::getMaxTextWidth(VXFontRes* font) { return font ? 3 * font->getCJKCharSize().cx : 0; }

const wchar_t* MenuPositionList::getItemText(int32_t row, wchar_t*, int32_t) {
    if (row < 0 || static_cast<size_t>(row) >= m_positions.size()) {
        VX_ASSERT_FAIL();
        return L"";
    }
    const std::shared_ptr<PosInfoBase>& p = m_positions[static_cast<size_t>(row)];
    return p ? getCloseTypeName(static_cast<char>(p->direction)) : L"";
}

void MenuPositionList::Relay::onListViewRowClicked(VXListView*, int32_t row, POINT pt) {
    if (m_menu.m_listener) m_menu.m_listener->onListViewRowClicked(&m_menu, row, pt);
}
