#pragma once
// The account-group dialog ("多账号设置" as well): the groups with a name
// field and an add button, the accounts in no group ("可选账号") and the
// members of the selected group ("已选账号"), with two arrows that move the
// checked accounts. Unlike the account dialog every action goes to the
// account manager at once; the lists read the manager at every paint, so
// there is nothing to apply or discard when the window closes.
//
// The opener builds the dialog on its stack, runs it modal and lets it go.
// UI thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "Halvane/Login/DlgModalBase.h"
#include "Halvane/MsgCenter/VXUIBaseWndMsg.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "VXCtrl/Controls/ButtonGlyphs.h"
#include "VXCtrl/Controls/VXEditPop.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/Controls/VXUIBaseMixins.h"
#include "VXCtrl/List/VXGridView.h"
#include "VXCtrl/List/VXListViewCheckFull.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/List/VXListViewSel.h"
#include "VXCtrl/Tab/VXTabCtrl3Move.h"

class VXBitmap;

class DlgSetAccGroups : public VXUIBaseWndMsg<DlgModalBase, kMsgAccAdded, kMsgAccDeleted, kMsgAccNameChanged,
                                              kMsgAccRepaint, kMsgGroupMembersChanged>,
                        public VXGridView::INotify,
                        public VXEditPopBase<VXEdit>::INotify {
    using Base = VXUIBaseWndMsg<DlgModalBase, kMsgAccAdded, kMsgAccDeleted, kMsgAccNameChanged, kMsgAccRepaint,
                                kMsgGroupMembersChanged>;

public:
    // The groups: name, rename icon, delete icon; the selected row is the
    // dialog's selected group.
    class ListGroups : public VXListViewHover<VXListViewSel<VXGridView>> {
    public:
        enum Col : int32_t { kColName = 0, kColMod = 1, kColDel = 2, kColCount = 3 };
        static constexpr int32_t kIconCol = 22;  // units

        explicit ListGroups(DlgSetAccGroups& dlg);

        int32_t getRowCount() override;
        int32_t getColCount() override { return kColCount; }
        int32_t getColWidth(int32_t col) override;
        void drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override;
        void onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) override;

        int32_t getSelectedRow() override;
        bool isRowSelected(VXListRowContext& ctx) override;
        // Asks the dialog, which keeps the selection.
        bool onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t code) override;

        // The group that was selected when the last press began: icons act
        // only on the row that was selected already.
        const AccGroupRef& selectedAtPress() const { return m_selectedAtPress; }
        void openEditor(int32_t row, const std::wstring& name);
        VXEditPop<VXEdit>& editor() { return m_editor; }

    private:
        RECT iconRect(const VXBitmap& bitmap, const RECT& cell);

        DlgSetAccGroups& m_dlg;
        std::shared_ptr<VXBitmap> m_mod, m_del;
        VXEditPop<VXEdit> m_editor;
        AccGroupRef m_selectedAtPress;
    };

    // The accounts in no group, checked from the dialog's available set.
    class ListAccounts : public VXListViewHover<VXListViewCheckFull<VXListViewVert>> {
    public:
        explicit ListAccounts(DlgSetAccGroups& dlg);
        int32_t getRowCount() override;
        bool isChecked(int32_t row) override;
        void onCheckClicked(int32_t row) override;
        void drawRowCheckText(VXDC& dc, int32_t row, const RECT& rect) override;

    private:
        DlgSetAccGroups& m_dlg;
    };

    // The members of the selected group, checked from the dialog's group set.
    class ListGroupAccounts : public VXListViewHover<VXListViewCheckFull<VXListViewVert>> {
    public:
        explicit ListGroupAccounts(DlgSetAccGroups& dlg);
        int32_t getRowCount() override;
        bool isChecked(int32_t row) override;
        void onCheckClicked(int32_t row) override;
        void drawRowCheckText(VXDC& dc, int32_t row, const RECT& rect) override;

    private:
        AccountRef accountAt(int32_t row, const char* operation);
        DlgSetAccGroups& m_dlg;
    };

    // A frame around views that never takes the mouse: its background and a
    // one-pixel border in its style.
    class Frame : public VXUIBaseMouseLess<VXUIBase> {
    public:
        void onPaint(VXDC& dc, const RECT& clip) override;
    };

    static constexpr int kWidth = 600, kHeight = 400;

    // The groups of that manager (the process's unless a test gives its own).
    explicit DlgSetAccGroups(VXWnd* owner, AccountMgr& mgr = AccountMgr::getInstance());
    ~DlgSetAccGroups() override;

    AccountMgr& accountMgr() const { return m_mgr; }
    const AccGroupRef& selectedGroup() const { return m_selGroup; }
    const AccRefSet& checkedAccounts() const { return m_checkedAccs; }
    const AccRefSet& checkedGroupAccounts() const { return m_checkedGroupAccs; }
    VXEdit& nameEdit() { return m_nameEdit; }
    VXButtonView& addButton() { return m_addBtn; }
    VXButtonView& rightButton() { return m_right; }
    VXButtonView& leftButton() { return m_left; }
    ListGroups& groupList() { return m_groups; }
    ListAccounts& accountList() { return m_accounts; }
    ListGroupAccounts& groupAccountList() { return m_groupAccounts; }

    void onSize() override;
    SIZE getSize(int32_t width, int32_t height) override;
    void onButtonClicked(VXButtonView* button) override;
    bool onListViewRowSelectChanging(VXListView* list, int32_t from, int32_t to) override;
    void onGridViewItemClicked(VXGridView* grid, int32_t row, int32_t col, const RECT& cell) override;
    void onEditPopModified(VXEditPopBase<VXEdit>* edit) override;
    // Account events: both account lists again.
    void onUserWndMsg(uint32_t id, const void* payload) override;

private:
    // Shows why a new or changed group name can't be taken; true when refused.
    bool refuseName(const std::wstring& name);
    void addGroup();
    // The checked accounts of one list into the group (null: out of every
    // group); refused without a selected group.
    void moveChecked(AccRefSet& checked, const AccGroupRef& to);
    void refreshAccounts();
    void refreshGroupAccounts();
    void refreshGroups();

    AccountMgr& m_mgr;
    AccGroupRef m_selGroup;
    AccGroupRef m_editGroup;
    AccRefSet m_checkedAccs;       // sorted by account id
    AccRefSet m_checkedGroupAccs;  // sorted by account id
    Frame m_frame;
    VXUIBaseMouseLess<VXUIBase> m_groupFrame;
    VXUIBaseFrame<VXEdit> m_nameEdit{nullptr, this};
    ButtonAdd m_addBtn{nullptr, this};
    ListGroups m_groups;
    VXLabelConstT<L"可选账号", DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX> m_accountsLabel;
    ListAccounts m_accounts;
    VXLabelConstT<L"已选账号", DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX> m_groupAccountsLabel;
    ListGroupAccounts m_groupAccounts;
    ButtonArrowLeft m_left{nullptr, this};
    ButtonArrowRight m_right{nullptr, this};
};
