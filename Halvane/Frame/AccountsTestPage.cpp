/*
 * Lays out two account combos and four buttons in one row and opens a dialog or list editor for
 * the button clicked. The combos are created as children in the constructor, while the buttons are
 * members that report to the page through onButtonClicked. Positions are recomputed on each resize
 * from 96-DPI constants and the window's scale.
 */
#include "Halvane/Frame/AccountsTestPage.h"

#include "Halvane/Frame/DlgBlockArbCustom.h"
#include "Halvane/Frame/DlgBlockCustom.h"
#include "Halvane/Frame/DlgSetAccGroups.h"
#include "Halvane/Frame/DlgSetAccounts.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

AccountsTestPage::AccountsTestPage()
    : m_accounts(addNewChild<ComboAccounts>(this, nullptr)),
      m_accAndGroups(addNewChild<ComboAccAndGroups>(this, nullptr)) {
    if (VXUITheme* t = getCurrentTheme()) setStyle(&t->lightPanel);
    addChild(&m_setAccounts);
    addChild(&m_setGroups);
    addChild(&m_blockCustom);
    addChild(&m_blockArbCustom);
}

AccountsTestPage::~AccountsTestPage() = default;

void AccountsTestPage::onSize() {
    // Without a window the scale is 1, so the page can be sized before it is attached.
    const float sx = getWnd() ? getWnd()->getScaleX() : 1.0f, sy = getWnd() ? getWnd()->getScaleY() : 1.0f;
    auto X = [sx](int v) { return static_cast<int>(static_cast<float>(v) * sx); };
    auto Y = [sy](int v) { return static_cast<int>(static_cast<float>(v) * sy); };
    const RECT r = getRect();
    int left = r.left + X(kMargin);
    const int top = r.top + Y(kMargin), bottom = top + Y(kRowH);
    // left runs on through both loops, so the order of the entries is the order on screen. At
    // scale 1 with the page at x 0, the combos start at 12 and 224 and the first button at 436.
    for (VXUIBase* v : {static_cast<VXUIBase*>(m_accounts), static_cast<VXUIBase*>(m_accAndGroups)}) {
        v->setRect(RECT{left, top, left + X(kComboW), bottom});
        left += X(kComboW) + X(kMargin);
    }
    for (VXUIBase* v : {static_cast<VXUIBase*>(&m_setAccounts), static_cast<VXUIBase*>(&m_setGroups),
                        static_cast<VXUIBase*>(&m_blockCustom), static_cast<VXUIBase*>(&m_blockArbCustom)}) {
        v->setRect(RECT{left, top, left + X(kButtonW), bottom});
        left += X(kButtonW) + X(kMargin);
    }
}

void AccountsTestPage::onPaint(VXDC& dc, const RECT&) {
    if (const VXUITheme* t = getCurrentTheme()) dc.fillRectA(getRect(), t->lightPanel.background);
}

void AccountsTestPage::onButtonClicked(VXButtonView* button) {
    // The openers ignore the result: the combos follow the account events.
    if (button == &m_setAccounts) {
        DlgSetAccounts dlg(getWnd());
        dlg.run();
    } else if (button == &m_setGroups) {
        DlgSetAccGroups dlg(getWnd());
        dlg.run();
    } else if (button == &m_blockCustom) {
        showBlockCustom(this);
    } else if (button == &m_blockArbCustom) {
        showBlockArbCustom(this);
    }
}
