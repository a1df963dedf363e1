#pragma once
// The accounts panel at the left of the main frame: "多账号设置" and
// "分组设置" open the account dialogs, "全部登录" logs every account in, the
// combo and the grid below show and move the default account or group. The
// panel follows the account and group events while it is shown. UI thread only.

#include "Halvane/Controls/ComboAccAndGroups.h"
#include "Halvane/Frame/AccsListCtrl.h"
#include "Halvane/MsgCenter/VXUIBaseWndMsg.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"

using DlgAccountsBase = VXUIBaseWndMsg<VXUIBase, kMsgAccRepaint, kMsgAccNameChanged, kMsgAccAdded, kMsgAccDeleted,
                                       kMsgGroupMembersChanged, kMsgGroupAdded, kMsgGroupDeleted, kMsgGroupRenamed,
                                       kMsgAccLoggedIn, kMsgAccLoggedOut, kMsgDefSelChanged>;

class DlgAccounts : public DlgAccountsBase, public VXButtonView::INotify, public ComboAccAndGroups::INotify {
public:
    // Sizes in 96-DPI units.
    static constexpr int kMargin = 8, kControlH = 20, kButton1W = 90, kButtonW = 80;

    // The accounts of that manager (the process's unless a test gives its
    // own), which outlives the panel.
    explicit DlgAccounts(AccountMgr& mgr = AccountMgr::getInstance());
    ~DlgAccounts() override;

    void onSize() override;
    void onPaint(VXDC& dc, const RECT& clip) override;
    void onButtonClicked(VXButtonView* button) override;
    void onAccGroupChanged(ComboAccAndGroups* combo, const SelAccGroupKey* key) override;
    void onUserWndMsg(uint32_t id, const void* payload) override;

    AccsListCtrl& grid() { return m_grid; }
    ComboAccAndGroups& combo() { return *m_combo; }
    VXButtonView& setAccountsButton() { return m_setAccounts; }
    VXButtonView& setGroupsButton() { return m_setGroups; }
    VXButtonView& loginAllButton() { return m_loginAll; }

private:
    int X(int units) const;
    int Y(int units) const;

    AccountMgr& m_mgr;
    VXButtonConstT<L"多账号设置", ButtonBorderRadiusView> m_setAccounts{nullptr, this};
    VXButtonConstT<L"分组设置", ButtonBorderRadiusView> m_setGroups{nullptr, this};
    VXButtonConstT<L"全部登录", ButtonBorderRadiusView> m_loginAll{nullptr, this};
    ComboAccAndGroups* m_combo;  // a heap child, released with the panel
    AccsListCtrl m_grid;
};
