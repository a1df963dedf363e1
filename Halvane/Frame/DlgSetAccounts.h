#pragma once
// "多账号设置": every trading account of the manager as one row of a grid
// (user id, password, nickname, group), with rows added and deleted in place.
// Every edit works on the dialog's own copy of the rows; nothing reaches the
// account manager before "确定", so closing the window any other way changes
// nothing. The rows hold passwords in plain text: they are wiped when the
// window closes and never written to a log.
//
// The opener builds the dialog on its stack, runs it modal and lets it go.
// UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/Controls/Themes.h"
#include "Halvane/Data/HeaderData.h"
#include "Halvane/Login/DlgModalBase.h"
#include "Halvane/MsgCenter/VXUIBaseWndMsg.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXEditPop.h"
#include "VXCtrl/List/PopCmbListViewT.h"
#include "VXCtrl/List/VXComboBoxListCheck.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXHeaderFieldsLoaderT.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/List/VXListViewSel.h"

class VXBitmap;

class DlgSetAccounts : public VXUIBaseWndMsg<DlgModalBase, kMsgGroupRenamed, kMsgGroupMembersChanged> {
    using Base = VXUIBaseWndMsg<DlgModalBase, kMsgGroupRenamed, kMsgGroupMembersChanged>;

public:
    // The grid's columns: the configured "AccountSets" list, else this one.
    struct Fields {
        static constexpr const char* kKey = FK_AccountSets::kKey;
        static constexpr const char* kList =
            "序号,8004,40|账号,51,110|密码,58,110|昵称,8000,110|账户组,8005,100|ID,8069,50|删除,8006,40|";
    };
    enum Field : int32_t {
        kUserId = 51,
        kPassword = 58,
        kNickName = 8000,
        kNumber = 8004,
        kGroup = 8005,
        kDelete = 8006,
        kAccountId = 8069,
    };
    // What the user types is refused beyond these (the broker's field sizes).
    static constexpr size_t kMaxUserId = 15;    // characters, printable ASCII only
    static constexpr size_t kMaxPassword = 40;  // bytes of the narrow text

    // One row: a copy of an account's editable fields, or a new account.
    class AccInfo {
    public:
        // A new row: no account, empty texts, no group.
        AccInfo() = default;
        explicit AccInfo(const AccountRef& account);
        ~AccInfo() { wipePassword(); }
        AccInfo(const AccInfo&) = delete;
        AccInfo& operator=(const AccInfo&) = delete;

        // Overwrites the plain password before it is released.
        void wipePassword();
        // Hands the row to the manager ("确定"): a new account, or the changes
        // of a modified one.
        void apply(AccountMgr& mgr);
        // A changed user id of an existing account: a new account in its place.
        bool idChanged() const;

        bool modified = false;
        AccountRef account;  // empty for a row added in the dialog
        std::wstring userId;
        std::wstring nickName;
        std::wstring password;
        AccGroupRef group;

    private:
        void newAccount(AccountMgr& mgr);
    };

    // The group drop-down: "无", then the manager's groups; the checked group
    // carries the mark.
    class ListGroups : public VXComboBoxListCheck {
    public:
        ListGroups(VXUIBase* parent, VXListView::INotify* listener) : VXComboBoxListCheck(parent, listener) {}
        void setAccountMgr(AccountMgr& mgr) { m_mgr = &mgr; }
        void setCheckedGroup(AccGroupRef group) { m_checked = std::move(group); }

        // Row 0 is no group (null); null with a record for a row that names none.
        AccGroupRef groupAt(int32_t row, bool* missing = nullptr);
        int32_t getRowCount() override;
        std::wstring getRowText(int32_t row) override;
        bool isRowChecked(int32_t row) override;
        int32_t getCurRow() override;

    private:
        AccountMgr* m_mgr = &AccountMgr::getInstance();
        AccGroupRef m_checked;
    };

    using GridBase = VXHeaderFieldsLoaderT<
        VXHeaderCtrlDataT<VXListViewHover<VXListViewSelImpl<VXGridViewHeader>>, HeaderData>, Fields>;

    class ListAccounts : public GridBase, public VXEditPopBase<VXEdit>::INotify, public VXListView::INotify {
    public:
        ListAccounts(DlgSetAccounts& dlg, AccountMgr& mgr);
        ~ListAccounts() override;

        int32_t getRowCount() override { return static_cast<int32_t>(m_rows.size()); }
        void drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override;
        void onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code, POINT pt) override;

        // "新增": a new empty row at the end (an empty last row is reused), its
        // user id cell opened.
        void onBtnAdd();
        // "确定": checks the rows, then hands every change to the manager; true
        // when the dialog may close.
        bool onBtnOK();
        void onEditPopModified(VXEditPopBase<VXEdit>* edit) override;
        void onListViewRowClicked(VXListView* list, int32_t row, POINT pt) override;
        void onCmbListViewRowClicked(int32_t row);

        // The actions of the mouse on one cell, for the mouse and for tests.
        void clickCell(int32_t row, int32_t col);
        void dblClickCell(int32_t row, int32_t col);

        // The column index of a field; -1 when it is not shown.
        int32_t colOf(int32_t fieldId) const;
        size_t rowCount() const { return m_rows.size(); }
        const AccInfo& rowAt(size_t row) const { return *m_rows[row]; }
        const std::vector<AccountRef>& deletedAccounts() const { return m_deleted; }
        VXEditPop<VXEdit>& editor() { return m_editor; }
        int32_t editedField() const { return m_editField; }
        PopCmbListViewT<ListGroups>& groupDropDown() { return m_groups; }
        void wipePasswords();

    private:
        AccInfo* rowPtr(int32_t row) { return row >= 0 && row < getRowCount() ? m_rows[row].get() : nullptr; }
        RECT deleteIconRect(const RECT& cell);
        void openEditor(int32_t row, int32_t col, const std::wstring& text);
        void openGroups(int32_t row, int32_t col);
        void deleteRow(int32_t row);
        bool checkUserId(const std::wstring& text, int32_t row);
        // The row fails "确定": the error, the row selected and in view, its cell opened.
        void failRow(int32_t row, int32_t fieldId, const wchar_t* text);

        DlgSetAccounts& m_dlg;
        AccountMgr& m_mgr;
        std::vector<std::unique_ptr<AccInfo>> m_rows;
        std::vector<AccountRef> m_deleted;
        VXEditPop<VXEdit> m_editor;
        int32_t m_editRow = -1;
        int32_t m_editField = 0;
        int32_t m_pressRow = -1, m_pressCol = -1;
        std::shared_ptr<VXBitmap> m_delete;
        PopCmbListViewT<ListGroups> m_groups;
        int32_t m_groupsRow = -1;  // the row the drop-down was opened for
    };

    static constexpr int kWidth = 600, kHeight = 400;

    // The accounts of that manager (the process's unless a test gives its own).
    explicit DlgSetAccounts(VXWnd* owner, AccountMgr& mgr = AccountMgr::getInstance());
    ~DlgSetAccounts() override;

    ListAccounts& list() { return m_list; }
    VXButtonView& addButton() { return m_add; }
    VXButtonView& okButton() { return m_ok; }

    void onSize() override;
    SIZE getSize(int32_t width, int32_t height) override;
    void onButtonClicked(VXButtonView* button) override;
    // A group renamed or a membership changed: the group column follows.
    void onUserWndMsg(uint32_t id, const void* payload) override;
    void onWndClosed(int result) override;

private:
    ListAccounts m_list;
    VXButtonConstT<L"新增", ButtonBorderRadiusView> m_add{nullptr, this};
    VXButtonConstT<L"确定", ButtonRadiusDefaultView> m_ok{nullptr, this};
};
