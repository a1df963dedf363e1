/*
 * Lays out three buttons, a combo and a grid over one account manager and keeps them in step with
 * it. User actions go to the manager or open a modal dialog; they don't touch the combo or the
 * grid directly. Those are brought up to date in onUserWndMsg(), which reads the manager's state
 * again when a message arrives.
 */
#include "Halvane/Frame/DlgAccounts.h"

#include "Halvane/Frame/DlgSetAccGroups.h"
#include "Halvane/Frame/DlgSetAccounts.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

DlgAccounts::DlgAccounts(AccountMgr& mgr)
    : m_mgr(mgr), m_combo(addNewChild<ComboAccAndGroups>(this, this, mgr)), m_grid(mgr) {
    if (VXUITheme* theme = getCurrentTheme()) setStyle(&theme->lightPanel);
    addChild(&m_setAccounts);
    addChild(&m_setGroups);
    addChild(&m_loginAll);
    addChild(&m_grid);
}

DlgAccounts::~DlgAccounts() = default;

int DlgAccounts::X(int units) const { return static_cast<int>(units * (getWnd() ? getWnd()->getScaleX() : 1.0f)); }
int DlgAccounts::Y(int units) const { return static_cast<int>(units * (getWnd() ? getWnd()->getScaleY() : 1.0f)); }

void DlgAccounts::onSize() {
    const RECT r = getRect();
    const int top = r.top + Y(kMargin), bottom = top + Y(kControlH);
    // Each button starts one margin after the one before. At scale 1 with the panel at 0 they span
    // 8 to 98, 106 to 186 and 194 to 274.
    RECT b{r.left + X(kMargin), top, r.left + X(kMargin) + X(kButton1W), bottom};
    m_setAccounts.setRect(b);
    b = RECT{b.right + X(kMargin), top, b.right + X(kMargin) + X(kButtonW), bottom};
    m_setGroups.setRect(b);
    b = RECT{b.right + X(kMargin), top, b.right + X(kMargin) + X(kButtonW), bottom};
    m_loginAll.setRect(b);
    const int comboTop = bottom + Y(kMargin);
    m_combo->setRect(RECT{r.left + X(kMargin), comboTop, r.right - X(kMargin), comboTop + Y(kControlH)});
    // The grid takes the full width and all the height that is left. At scale 1 from top 0 the
    // buttons end at 28, the combo spans 36 to 56 and the grid starts at 64.
    m_grid.setRect(RECT{r.left, comboTop + Y(kControlH) + Y(kMargin), r.right, r.bottom});
}

void DlgAccounts::onPaint(VXDC& dc, const RECT&) {
    if (const ViewStyle* s = getStyle(); s && !s->background.isNone()) dc.fillRectA(getRect(), s->background);
}

void DlgAccounts::onButtonClicked(VXButtonView* button) {
    // The dialogs' changes come back as account and group events.
    if (button == &m_setAccounts) {
        DlgSetAccounts dlg(getWnd(), m_mgr);
        dlg.run();
    } else if (button == &m_setGroups) {
        DlgSetAccGroups dlg(getWnd(), m_mgr);
        dlg.run();
    } else if (button == &m_loginAll) {
        m_mgr.login();
    }
}

void DlgAccounts::onAccGroupChanged(ComboAccAndGroups*, const SelAccGroupKey* key) {
    if (!key) return;
    // The key may name an account or group the manager can't find; the empty result then leaves
    // the default as it was.
    if (const SelAccGroup sel = m_mgr.getSelAccGroup(*key)) m_mgr.setDefSelAccGroup(sel);
}

void DlgAccounts::onUserWndMsg(uint32_t id, const void*) {
    switch (id) {
        case kMsgDefSelChanged:
            // The combo takes its key from the manager, not from the message, so it follows a
            // default that was set elsewhere.
            m_combo->setSelAccGroupKey(m_mgr.getDefSelKey());
            m_grid.repaint();
            break;
        case kMsgAccAdded:
        case kMsgAccDeleted:
        case kMsgGroupMembersChanged:
        case kMsgGroupAdded:
        // These messages change which rows exist, so the rows are rebuilt; for the others a
        // repaint of the present rows is enough.
        case kMsgGroupDeleted: m_grid.updateRows(); break;
        default: m_grid.repaint(); break;
    }
}
