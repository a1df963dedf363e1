#pragma once
// The accounts test page: a dockable panel with the account combo, the
// account-and-group combo and buttons that open "多账号设置", the group
// dialog and the two list editors. It stands in for the accounts panel, the
// main menu and the quote panels, which will open the same dialogs, so that
// the dialogs can be reached and tried in the running program; a layout
// shows it by naming its type id.

#include "Halvane/Controls/ComboAccAndGroups.h"
#include "Halvane/Controls/ComboAccounts.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"

class AccountsTestPage : public VXUIBase, public VXButtonView::INotify {
public:
    static constexpr int kTypeID = 8;
    // Sizes in 96-DPI units: the controls stand in one row from the top left.
    static constexpr int kMargin = 12, kComboW = 200, kButtonW = 100, kRowH = 26;

    AccountsTestPage();
    ~AccountsTestPage() override;

    int getTypeID() const override { return kTypeID; }
    void onSize() override;
    void onPaint(VXDC& dc, const RECT& clip) override;
    void onButtonClicked(VXButtonView* button) override;

    ComboAccounts& accounts() { return *m_accounts; }
    ComboAccAndGroups& accAndGroups() { return *m_accAndGroups; }

private:
    ComboAccounts* m_accounts;          // children, released with the page
    ComboAccAndGroups* m_accAndGroups;
    VXButtonConstT<L"多账号设置", ButtonBorderRadiusView> m_setAccounts{nullptr, this};
    VXButtonConstT<L"分组设置", ButtonBorderRadiusView> m_setGroups{nullptr, this};
    VXButtonConstT<L"自定义板块", ButtonBorderRadiusView> m_blockCustom{nullptr, this};
    VXButtonConstT<L"自定义套利", ButtonBorderRadiusView> m_blockArbCustom{nullptr, this};
};
