#pragma once
// The root view of the main window: the window's own title band (icon, the
// program's name, the layout tabs, the minimise, maximise and close buttons)
// over the accounts panel at the left, the funds header over the docking area
// that holds the panels of the current layout, and the status bar at the
// bottom. The
// window has no system frame, so a press in the band becomes the system's
// caption drag (the move loop) or, at its top edge, a sizing border.
//
// The frame decides nothing about the window or the layouts themselves: it
// asks its owner (the main window, or a test or gallery host) to close,
// maximise, minimise, switch to a layout or take a new one. The layout list
// is read from the LayoutManager it was given at the moment of painting or
// clicking. UI thread only.

#include <memory>

#include "Halvane/Frame/DlgAbout.h"
#include "Halvane/Frame/DlgAccounts.h"
#include "Halvane/Frame/DlgMoneyHeader.h"
#include "Halvane/Frame/LayoutManager.h"
#include "Halvane/Frame/MainMenuBar.h"
#include "Halvane/Frame/StatusBar.h"
#include "Halvane/MsgCenter/VXUIBaseWndMsg.h"
#include "TradeUI/DlgAccountService/DlgChangeFundPassword.h"
#include "TradeUI/DlgAccountService/DlgChangeTradePassword.h"
#include "TradeUI/DlgAccountService/DlgFundTransferBank.h"
#include "TradeUI/DlgAccountService/DlgSettlement.h"
#include "TradeUI/WebView/DlgWebAmsData.h"
#include "VXCtrl/Controls/ButtonClose.h"
#include "VXCtrl/Controls/ButtonGlyphs.h"
#include "VXCtrl/Controls/ButtonImage.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/Controls/VXUIBaseMixins.h"
#include "VXCtrl/Tab/VXTabCtrlView.h"
#include "VXCtrl/WinDock/VXUIDock.h"

class VXBitmap;

// Hub events the band repaints on: the market-data link lost and back, an
// account initialised or logged in, an account disconnected.
using MainFrameBase =
    VXUIBaseWndMsg<VXUIBase, kMsgCTPLinkLost, kMsgQuotesReRegistered, kMsgAccLoggedIn, kMsgAccLoggedOut>;

class MainFrame : public MainFrameBase,
                  public VXButtonView::INotify,
                  public VXListView::INotify,
                  public VXTabCtrlView::INotify {
public:
    // What the window hosting the frame does for it.
    class IOwner {
    public:
        // The close button: the window's close, which asks about a changed layout.
        virtual void onFrameClose() = 0;
        // The maximise button: maximise (true) or restore (false).
        virtual void onFrameMaximize(bool maximize) = 0;
        virtual void onFrameMinimize() = 0;
        // A layout tab or the user list chose another layout; the owner asks about
        // the changed current one, then applies it.
        virtual void onFrameLayoutChosen(const LayoutInfoPtr& layout) = 0;
        // Before a new layout: whether the changed current one may be left ("是"
        // saved it, "否" drops the changes); false for "取消".
        virtual bool onFrameLeaveLayout() = 0;
        // A new layout was registered: it becomes the current one.
        virtual void onFrameLayoutCreated(const LayoutInfoPtr& layout) = 0;
        // The arrangement changed (the accounts panel shown or hidden).
        virtual void onFrameLayoutModified() = 0;
        virtual LayoutInfoPtr getCurrentLayout() = 0;
        // The layout menu: write the current layout's file; make a new layout
        // current without rebuilding the views and write it; take the factory copy.
        virtual void onFrameSaveLayout() {}
        virtual void onFrameSaveLayoutAs(const LayoutInfoPtr&) {}
        virtual void onFrameRestoreLayout() {}
        // "退出系统": the message loop ends with the code, no question asked.
        virtual void onFrameQuit(int code);

    protected:
        ~IOwner() = default;
    };

    class TabLayoutsAdd;
    class TabLayouts;

    // Sizes in 96-DPI units.
    static constexpr int kBandHeight = 30, kIconLeft = 8, kIconTop = 5, kIconBottom = 25, kTitleLeft = 36,
                         kTitleRight = 288, kButtonWidth = 33, kButtonBottom = 27, kSizingBorder = 4,
                         kSizingCorner = 8, kTabsLeft = 288, kMenuGap = 4, kAccountsWidth = 288,
                         kStatusHeight = 20, kMoneyHeight = 50, kHalfButtonWidth = 20, kHalfButtonHeight = 46;

    // Builds the band and the docking area from the layout's "MainWindow" object.
    // The manager and the owner outlive the frame. The status bar reads the
    // program's state unless a host (a test, the gallery) gives its own.
    MainFrame(LayoutManager& layouts, IOwner& owner, const JObj& mainWindow,
              StatusSources status = StatusSources::program());
    ~MainFrame() override;

    void loadLayout(const JObj& mainWindow) override;
    void saveLayout(JObjMut& mainWindow) override;

    // Before another or a new layout is built: the accounts panel expanded, the dock
    // tree emptied, every floating dock window closed.
    void resetLayoutViews();
    // Places the tab area again in the band and repaints it.
    void updateLayoutTabs();
    // "新建布局": asks the owner to leave the current layout, asks for a name,
    // registers the layout and hands it to the owner.
    void onNewLayout();
    // A tab index of the strip or its user list: below the shown count, that shown
    // layout; the shown count itself, a new layout.
    void chooseLayoutTab(int index);

    bool showAccounts() const { return m_showAccounts; }
    // Shows the accounts panel with its hide button, or hides it as hideAccounts;
    // the single-account edition never shows it.
    void setShowAccounts(bool show);
    // Hides the panel and its hide button; the show button stands at the left
    // edge instead, except in the single-account edition.
    void hideAccounts();

    LayoutManager& layouts() const { return m_layouts; }
    LayoutInfoPtr currentLayout() const { return m_owner.getCurrentLayout(); }
    VXUIDock& dock() { return m_dock; }
    DlgAccounts& accountsPanel() { return m_accounts; }
    DlgMoneyHeader& moneyHeader() { return m_money; }
    StatusBar& statusBar() { return m_status; }
    VXWndUIBase<DlgAbout>& about() { return m_about; }
    TabLayoutsAdd& tabArea() { return *m_tabArea; }
    TabLayouts& tabs();
    ButtonClose& closeButton() { return m_close; }
    ButtonMax& maxButton() { return m_max; }
    ButtonMin& minButton() { return m_min; }
    VXButtonView& hideAccountsButton() { return m_hideAccounts; }
    VXButtonView& showAccountsButton() { return m_showAccountsButton; }
    MainMenuBar& menuBar() { return m_menuBar; }
    VXButtonText<VXButtonLink>& titleLink() { return m_titleLink; }
    MenuSys& menuSys() { return m_menuSys; }
    MenuLayout& menuLayout() { return m_menuLayout; }
    MenuHelp& menuHelp() { return *m_menuHelp; }
    // The help menu of another configuration (tests); it outlives the frame.
    void useHelpMenu(MenuHelp& menu);
    const std::wstring& title() const { return m_title.getText(); }

    void onPaint(VXDC& dc, const RECT& clip) override;
    void onSize() override;
    // A press on the band itself must reach the window as a caption press, so the
    // frame never captures the mouse.
    bool wantsCapture() override { return false; }
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;
    HCURSOR getCursor(POINT pt) override;

    void onButtonClicked(VXButtonView* button) override;
    // A row of the menu bar's drop-down list (other lists are not the frame's).
    void onListViewRowClicked(VXListView* list, int32_t row, POINT pt) override;
    // A new floating window holding a new panel of the kind; nothing (and an
    // "assert" record) when the factory makes none. The window, or null.
    static VXWnd* showFunWnd(int32_t panelId);
    // The market-data link and the accounts' logins: the status bar's icons.
    void onUserWndMsg(uint32_t id, const void* payload) override;
    void onTabClicked(VXTabCtrlView* strip, int index, POINT pt, const RECT& tab) override;

private:
    int X(int units) const;
    int Y(int units) const;
    bool isWndMaximized() const;
    // The hit code of a point of the band (0 outside it).
    int bandHitCode(POINT pt) const;
    void runSysCommand(int32_t row);
    void runLayoutCommand(int32_t row);
    void runHelpCommand(int32_t row);
    void saveLayoutAs();
    // The title link: the report address with the sign-on token of the selected account.
    void openTitleLink();
    // A help item of kind 2 (a page in a web box) or 3 (the agreement).
    void showHelpPage(const MenuHelp::Item& item);
    // The main window over which the menus' boxes and dialogs stand.
    VXWnd* ownerWnd() const;

    LayoutManager& m_layouts;
    IOwner& m_owner;
    std::shared_ptr<VXBitmap> m_icon;
    // Presses on the name drag the window like the rest of the band.
    VXUIBaseMouseLess<VXLabelText<DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX>> m_title;
    // Shown only when the edition profile says "ShowTitleLink": true.
    VXButtonText<VXButtonLink> m_titleLink{nullptr, this};
    TabLayoutsAdd* m_tabArea = nullptr;  // a heap child, released with this view
    MenuSys m_menuSys;
    MenuLayout m_menuLayout;
    MenuFunction m_menuFunction;
    MenuHelp* m_menuHelp;  // the process's unless a test gives its own
    MainMenuBar m_menuBar;
    ButtonClose m_close{nullptr, this};
    ButtonMax m_max{nullptr, this};
    ButtonMin m_min{nullptr, this};
    DlgAccounts m_accounts;
    // The half buttons: the first stands inside the accounts panel (a child of
    // it), the second at the frame's left edge while the panel is hidden.
    ButtonImageIrregular m_hideAccounts{nullptr, this};
    ButtonImageIrregular m_showAccountsButton{nullptr, this};
    DlgMoneyHeader m_money;
    VXUIDock m_dock;
    StatusBar m_status;
    DlgChangeTradePassword m_tradePassword;
    DlgChangeFundPassword m_fundPassword;
    DlgSettlement m_settlement;
    DlgFundTransferBank m_bankTransfer;
    DlgWebAmsData m_amsData;
    // Shown over the main window from the help menu, never modal.
    VXWndUIBase<DlgAbout> m_about;
    // "ShowAccounts": kept from the layout until the accounts panel takes it.
    bool m_showAccounts = true;
};
