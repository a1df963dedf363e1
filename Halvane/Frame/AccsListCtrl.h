#pragma once
// The grid of the accounts panel: one block per account group under the
// accounts that belong to no group, each account with its login dot and, in a
// group, its multiple or ratio; the default selection carries the marker.
// Rows: row 0 holds the accounts outside groups (no header line, height 0 when
// there are none); row r >= 1 is group r - 1, a header line and one line per
// member. Everything is looked up in the account manager at paint and click
// time, so a deleted account or group simply no longer shows.
//
// A click moves the default selection; a press on a group's mode cell opens
// the pop-up of the two modes; a double click on a member's mode cell edits
// its multiple or ratio in place; the context menu enables, disables or logs
// in one account. UI thread only; the grid holds shared references of what it
// remembers (clicked, hovered, edited), never a lock across calls.

#include <cstdint>
#include <memory>

#include "Halvane/Data/HeaderData.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "VXCtrl/Controls/VXEditNumeric.h"
#include "VXCtrl/Controls/VXEditPop.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXHeaderFieldsLoaderT.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/Menu/VXMenuView.h"
#include "VXCtrl/VXPopWnd.h"
#include "VXCtrl/VXWndUIBase.h"

class AccsListCtrl
    : public VXHeaderFieldsLoaderT<VXHeaderCtrlDataT<VXListViewMR<VXGridViewHeader>, HeaderData>, FK_AccountStatus>,
      public VXListView::INotify {
    using GridBase =
        VXHeaderFieldsLoaderT<VXHeaderCtrlDataT<VXListViewMR<VXGridViewHeader>, HeaderData>, FK_AccountStatus>;

public:
    enum Field : int32_t { kName = 8000, kLogin = 8001, kMode = 8002, kDefault = 8003 };
    static constexpr int32_t kLineHeight = 30;  // 96-DPI units
    static constexpr const wchar_t* kMultiple = L"倍数";
    static constexpr const wchar_t* kRatio = L"比例";
    // Fixed colours of the accounts grid: the default marker's fill and pen,
    // and the login dots.
    static constexpr VXColor kMarkerFill{250, 235, 231}, kMarkerPen{235, 95, 24};
    static constexpr VXColor kDotDisabled{0xA9, 0xB3, 0xC1}, kDotOn{0x2D, 0xC8, 0x3E}, kDotOff{0xFF, 0x5E, 0x57};

    // "倍数" and "比例": the mode pop-up of a group's header line.
    class MultipleList : public VXListViewHover<VXListViewVert> {
    public:
        static constexpr int32_t kWidth = 65, kRowHeight = 30;

        MultipleList(VXUIBase* parent, VXListView::INotify* listener);
        void setGroup(AccGroupRef group) { m_group = std::move(group); }
        const AccGroupRef& group() const { return m_group; }

        int32_t getRowCount() override { return 2; }
        int32_t getRowHeight(int32_t) override;
        SIZE getSize(int32_t width, int32_t height) override;
        void drawRow1(VXDC& dc, VXListRowContext& ctx) override;
        // The release on a row sets the mode (queueing the group when it
        // changed) and tells the owner.
        void onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) override;
        // Row 0 multiple, row 1 ratio.
        void chooseRow(int32_t row);

    private:
        AccGroupRef m_group;
    };

    // "启用" or "禁用", then "登录".
    class Menu : public VXMenuView {
    public:
        Menu(AccsListCtrl& owner);
        int32_t getRowCount() override { return 2; }
        int32_t getMaxTextWidth(VXFontRes* font) override;
        const wchar_t* getItemText(int32_t row, wchar_t*, int32_t) override { return getText(row); }
        const wchar_t* getText(int32_t row);

    private:
        AccsListCtrl& m_owner;
    };

    // The accounts and groups of that manager, which outlives the grid.
    explicit AccsListCtrl(AccountMgr& mgr = AccountMgr::getInstance());
    ~AccsListCtrl() override;

    // Rows.
    int32_t getRowCount() override;
    int32_t getRowHeight(int32_t row) override;
    int32_t getRowTotalHeight() override;
    void drawRow1(VXDC& dc, VXListRowContext& ctx) override;
    SIZE getSize(int32_t width, int32_t height) override;
    // Columns: the captions in the header text colour; cells are painted by
    // drawRow1 line by line, never through the cell hooks.
    void drawHead(VXDC& dc, int32_t col, const RECT& textRect) override;
    void onPaintItem(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override;
    void drawItem0(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override;
    void drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override;
    void onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code, POINT pt) override;
    // Captions only: the lines have no content measure.
    void calcHeadContentMaxWidths(std::vector<int32_t>& widths) override;
    using GridBase::calcHeadContentMaxWidths;

    // The mode pop-up and the context menu.
    void onListViewRowClicked(VXListView* list, int32_t row, POINT pt) override;
    // The inline editor's commit: stores a changed multiple or ratio.
    bool onEditPopModified(VXEditNumeric* edit);
    using Editor = VXPopFocusT<VXEditNumeric, AccsListCtrl, &AccsListCtrl::onEditPopModified>;

    // What a line shows, for painting and for tests: the account of a member
    // line n of row r (null for a header line or a line that went).
    AccountRef accountAt(int32_t row, int32_t line) const;
    AccGroupRef groupAt(int32_t row) const;
    // The text of the mode cell of an account line; empty outside groups.
    std::wstring modeText(const AccountRef& account) const;
    // The mouse on line n of row r (n = -1: the group's header line), column
    // field `field`: what onItemMouse does after it found the line.
    void mouseOnLine(int32_t row, int32_t line, int32_t field, uint32_t code, const RECT& cell);

    const SelAccGroup& clickedItem() const { return m_clicked; }
    const SelAccGroup& hoverItem() const { return m_hover; }
    const AccountRef& menuTarget() const { return m_menuTarget; }
    const AccountRef& editedAccount() const { return m_editAccount; }
    Editor& editor() { return m_editor; }
    Menu& menu() { return m_menu; }
    VXWndUIBase<MultipleList, VXPopWnd>& modeList() { return m_modeList; }
    bool isModeListShown() const;
    AccountMgr& accountMgr() const { return m_mgr; }
    // The menu's row on its target (0 enable or disable, 1 log in).
    void runMenuRow(int32_t row);

private:
    int32_t lineHeight() const;
    int32_t headerHeight(int32_t row) const { return row >= 1 ? lineHeight() : 0; }
    int32_t memberCount(int32_t row) const;
    bool setClicked(const SelAccGroup& item);
    void setHover(const SelAccGroup& item);
    void paintLine(VXDC& dc, const RECT& line, const RECT& paint, const AccGroupRef& group, const AccountRef& account,
                   const SelAccGroup& def);
    void paintGroupCell(VXDC& dc, int32_t field, bool firstCol, const RECT& cell, const AccGroupRef& group,
                        bool clicked, const SelAccGroup& def);
    void paintAccountCell(VXDC& dc, int32_t field, const RECT& cell, const AccountRef& account, const SelAccGroup& def);
    void drawMarker(VXDC& dc, const RECT& cell);
    void openEditor(const AccountRef& account, const RECT& cell);
    void openModeList(const AccGroupRef& group, const RECT& cell);

    AccountMgr& m_mgr;
    SelAccGroup m_clicked;
    SelAccGroup m_hover;
    VXWndUIBase<MultipleList, VXPopWnd> m_modeList{nullptr, this};
    Editor m_editor{nullptr, this};
    AccountRef m_editAccount;
    Menu m_menu{*this};
    AccountRef m_menuTarget;
};
