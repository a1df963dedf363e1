#pragma once
// The grid pair of an order panel: the account grid A shows the orders of an
// account, the group grid G those of an account group; exactly one of them is
// visible, the one for the kind the panel's message group has selected. A new
// selection of the other kind swaps them; neither is built again. UI thread only.

#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/VXWndMsgGroupHandler.h"
#include "Include/VXLog.h"
#include "TradeUI/DlgReport/OrderGridBase.h"
#include "VXCtrl/VXUIBase.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"

template <class A, class G>
class AccGroupOrderGrid : public VXUIBase, public VXWndMsgGroupHandler {
public:

    AccGroupOrderGrid() {
        addChild(&m_account);
        addChild(&m_group);
        // An account selected before the panel opens sends no event that
        // would list its orders.
        m_account.reloadOrders();
        const int32_t kind = getGroupSelAccGroup().getType();
        if (kind == SelAccGroupKeyView::kGroup) {
            m_account.hide();
        } else {
            if (kind != SelAccGroupKeyView::kNone && kind != SelAccGroupKeyView::kAccount) VX_ASSERT_FAIL();
            m_group.hide();
        }
    }

    A& accountGrid() { return m_account; }
    G& groupGrid() { return m_group; }
    bool isAccountGridVisible() const { return !m_account.isHidden(); }
    bool isGroupGridVisible() const { return !m_group.isHidden(); }

    // The order panel's "撤单" and "全撤", on the grid shown.
    void onButtonCancel() {
        if (isAccountGridVisible()) m_account.doCancel(kLogUserOrderCancelButton);
        else if (isGroupGridVisible()) m_group.doCancel(kLogUserOrderCancelButton);
    }
    void onButtonCancelAll() {
        if (isAccountGridVisible()) m_account.cancelAll(kLogUserOrderCancelAllButton);
        else if (isGroupGridVisible()) m_group.cancelAll();
    }

    void loadLayout(const JObj& obj) override {
        m_account.loadLayout(JObj(obj.get("ago0")));
        m_group.loadLayout(JObj(obj.get("ago1")));
    }
    void saveLayout(JObjMut& obj) override {
        JObjMut a = obj.addObj("ago0");
        m_account.saveLayout(a);
        JObjMut g = obj.addObj("ago1");
        m_group.saveLayout(g);
        obj.addInt("i", getTypeID());
    }
    void onSize() override {
        if (isAccountGridVisible()) m_account.setRect(getRect());
        else if (isGroupGridVisible()) m_group.setRect(getRect());
    }

    void onUserWndMsg(uint32_t id, const void*) override {
        if (id != kMsgSelAccChanged) return;
        const int32_t kind = getGroupSelAccGroup().getType();
        if (kind == SelAccGroupKeyView::kAccount && !isAccountGridVisible()) {
            m_group.hide();
            m_account.setRect(getRect());
            m_account.show();
        } else if (kind == SelAccGroupKeyView::kGroup && !isGroupGridVisible()) {
            m_account.hide();
            // The grid heard nothing while hidden: a new group starts collapsed.
            m_group.collapseAll();
            m_group.setRect(getRect());
            m_group.show();
        }
    }

private:
    A m_account;
    G m_group;
};
