#include "Halvane/Frame/MainFrame.h"

#include <algorithm>

#include "Halvane/Configure/Configs.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Halvane/Frame/DlgLayouts.h"
#include "Halvane/Frame/DlgSetLayoutName.h"
#include "Halvane/Frame/MainFrameTabs.h"
#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Render/VXBitmap.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXGDIMgr.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"
#include "VXCtrl/WinDock/VXDockWnd.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"

// Unity builds put several files into one unit: this file's helpers keep their own names.
namespace {
namespace band {
// The band's fill, fixed by the application theme.
constexpr VXColor kBandColour(232, 232, 232);
}  // namespace band
}  // namespace

MainFrame::MainFrame(LayoutManager& layouts, IOwner& owner, const JObj& mainWindow, StatusSources status)
    : m_layouts(layouts),
      m_owner(owner),
      m_menuSys(AccountMgr::getInstance()),
      m_menuHelp(&MenuHelp::getInstance()),
      m_menuBar(this, MainMenuBar::Menus{&m_menuSys, &m_menuLayout, &m_menuFunction, m_menuHelp}),
      m_status(std::move(status)) {
    VXAppBase* app = VXAppBase::getApp();
    // The program's icon is the installation's picture (the window icon is made from it).
    m_icon = VXGDIMgr::getInstance().getBitmap(L"Icon.png");
    std::wstring name = Configs::getInstance().appName;
    if (name.empty()) name = app && !app->getAppName().empty() ? app->getAppName() : Configs::kDefaultAppName;
    m_title.setText(std::move(name));
    addChild(&m_title);
    m_titleLink.setText(Configs::getInstance().titleLinkName.empty() ? Configs::kDefaultTitleLinkName
                                                                     : Configs::getInstance().titleLinkName);
    addChild(&m_titleLink);
    m_tabArea = addNewChild<TabLayoutsAdd>(*this);
    addChild(&m_menuBar);
    addChild(&m_close);
    addChild(&m_max);
    addChild(&m_min);
    addChild(&m_accounts);
    m_hideAccounts.setImage(VXBitmapMultiState::create(L"BtnHalfLeft.png", 4));
    m_accounts.addChild(&m_hideAccounts);
    addChild(&m_money);
    addChild(&m_dock);
    addChild(&m_status);
    // Over the docking area's left edge: the last child takes the press first.
    m_showAccountsButton.setImage(VXBitmapMultiState::create(L"BtnHalfRight.png", 4));
    addChild(&m_showAccountsButton);
    m_showAccountsButton.hide();
    m_about.wnd().setTitle(DlgAbout::kTitle);
    if (const JValue money = mainWindow.get("dlgMoney"); money.isObj()) m_money.loadLayout(JObj(money));
    if (VXUITheme* theme = getCurrentTheme()) {
        for (VXButtonView* b : {static_cast<VXButtonView*>(&m_close), static_cast<VXButtonView*>(&m_max),
                                static_cast<VXButtonView*>(&m_min)})
            b->setButtonStyle(&theme->transparentButton);
        m_titleLink.setButtonStyle(&theme->statusLink);
    }
    // Only an explicit true shows the link: most editions have no report service.
    const JValue showLink = Configs::getInstance().getLicense().root().get("ShowTitleLink");
    if (!(showLink.isBool() && showLink.toBool())) m_titleLink.hide();
    // A layout never saved (a new one) has no dock tree yet.
    if (mainWindow.get("i").isInt()) m_dock.loadLayout(mainWindow);
    const JValue show = mainWindow.get("ShowAccounts");
    if (Configs::getInstance().singleMode || (show.isBool() && !show.toBool())) hideAccounts();
}

MainFrame::~MainFrame() {
    // The user list's pop-up may still be open over another window.
    if (m_tabArea) m_tabArea->tabs().closeUserList();
    DlgLayouts::frameGone(this);
}

MainFrame::TabLayouts& MainFrame::tabs() { return m_tabArea->tabs(); }

int MainFrame::X(int units) const {
    return static_cast<int>(units * (getWnd() ? getWnd()->getScaleX() : 1.0f));
}

int MainFrame::Y(int units) const {
    return static_cast<int>(units * (getWnd() ? getWnd()->getScaleY() : 1.0f));
}

bool MainFrame::isWndMaximized() const {
    VXWnd* wnd = getWnd();
    return wnd && wnd->getHWND() && UIPlatform::get().isZoomed(wnd->getHWND());
}

void MainFrame::loadLayout(const JObj& mainWindow) {
    // The funds header's fields are saved per layout: each layout brings
    // back its own (one that never saved them keeps what is shown).
    if (const JValue money = mainWindow.get("dlgMoney"); money.isObj()) m_money.loadLayout(JObj(money));
    // The dock loads only into an empty tree; the panels leave before they are released.
    m_dock.takeTree();
    if (mainWindow.get("i").isInt()) m_dock.loadLayout(mainWindow);
    const JValue show = mainWindow.get("ShowAccounts");
    setShowAccounts(show.isBool() ? show.toBool() : true);
    onSize();
}

void MainFrame::saveLayout(JObjMut& mainWindow) {
    mainWindow.addBool("ShowAccounts", m_showAccounts);
    m_dock.saveLayout(mainWindow);
    JObjMut money = mainWindow.addObj("dlgMoney");
    m_money.saveLayout(money);
}

void MainFrame::setShowAccounts(bool show) {
    if (!show || Configs::getInstance().singleMode) {
        hideAccounts();
        return;
    }
    m_showAccounts = true;
    m_showAccountsButton.hide();
    m_hideAccounts.show();
    m_accounts.show();
}

void MainFrame::hideAccounts() {
    m_showAccounts = false;
    m_hideAccounts.hide();
    if (Configs::getInstance().singleMode) m_showAccountsButton.hide();
    else m_showAccountsButton.show();
    m_accounts.hide();
}

void MainFrame::onUserWndMsg(uint32_t id, const void*) {
    if ((id == kMsgCTPLinkLost || id == kMsgQuotesReRegistered || id == kMsgAccLoggedIn || id == kMsgAccLoggedOut) &&
        m_status.isVisible())
        m_status.repaint();
}

void MainFrame::resetLayoutViews() {
    setShowAccounts(true);
    // The tree leaves the view before its panels are released.
    m_dock.takeTree();
    VXDockWnds::getInstance().closeAll();
}

void MainFrame::updateLayoutTabs() {
    onSize();
    m_tabArea->repaint();
}

void MainFrame::onSize() {
    const RECT r = getRect();
    const bool maximized = isWndMaximized();
    // 1: the program's name behind the icon.
    m_title.setRect(RECT{r.left + X(kTitleLeft), r.top + Y(kIconTop), r.left + X(kTitleRight), r.top + Y(kIconBottom)});
    // 2: the window buttons at the right edge; a maximised window has no border row above.
    const int buttonTop = r.top + (maximized ? 0 : Y(1)), buttonBottom = r.top + Y(kButtonBottom);
    RECT button{r.right - X(kButtonWidth), buttonTop, r.right, buttonBottom};
    m_close.setRect(button);
    button = RECT{button.left - X(kButtonWidth), buttonTop, button.left, buttonBottom};
    m_max.setRect(button);
    if (m_max.isChecked() != maximized) m_max.setChecked(maximized);
    button = RECT{button.left - X(kButtonWidth), buttonTop, button.left, buttonBottom};
    m_min.setRect(button);
    // 3: the menu bar left of the buttons, as wide as its titles.
    const int menuRight = button.left - X(kMenuGap);
    const int menuLeft = menuRight - m_menuBar.getSize(0, 0).cx;
    m_menuBar.setRect(RECT{menuLeft, buttonTop, menuRight, buttonBottom});
    // 4: the title link left of the menu bar.
    int limit = menuLeft;
    if (!m_titleLink.isHidden()) {
        const int width = m_titleLink.getSize(0, buttonBottom - buttonTop).cx;
        m_titleLink.setRect(RECT{menuLeft - width, buttonTop, menuLeft, buttonBottom});
        limit = menuLeft - width;
    }
    // 5: the tab area from the end of the name to the link or the menu bar.
    const int x0 = r.left + X(kTabsLeft);
    const int available = limit - x0;
    if (available < 1) {
        m_tabArea->hide();
    } else {
        m_tabArea->show();
        m_tabArea->setRect(RECT{x0, r.top, x0 + m_tabArea->wantedWidth(available), r.top + Y(kBandHeight)});
        m_tabArea->onSize();
    }
    // 6: the status bar along the bottom.
    const int statusTop = r.bottom - Y(kStatusHeight);
    m_status.setRect(RECT{r.left, statusTop, r.right, r.bottom});
    // 7: the accounts panel at the left, between the band and the status bar.
    const int top = r.top + Y(kBandHeight);
    int contentLeft = r.left;
    if (m_showAccounts) {
        const RECT panel{r.left, top, r.left + X(kAccountsWidth), statusTop};
        m_accounts.setRect(panel);
        // The panel's right edge and the content's left share one pixel column.
        contentLeft = panel.right - 1;
    }
    // 8: the funds header over the docking area.
    m_money.setRect(RECT{contentLeft, top, r.right, std::min(top + Y(kMoneyHeight), statusTop)});
    m_dock.setRect(RECT{contentLeft, std::min(top + Y(kMoneyHeight), statusTop), r.right, statusTop});
    // 9: the half buttons, centred on the panel's right edge or the frame's left one.
    const int halfW = X(kHalfButtonWidth), halfH = Y(kHalfButtonHeight);
    if (m_showAccounts) {
        const int y = (top + statusTop - halfH) / 2, right = r.left + X(kAccountsWidth);
        m_hideAccounts.setRect(RECT{right - halfW, y, right, y + halfH});
    } else {
        const int y = (r.top + r.bottom - halfH) / 2;
        m_showAccountsButton.setRect(RECT{r.left, y, r.left + halfW, y + halfH});
    }
}

void MainFrame::onPaint(VXDC& dc, const RECT&) {
    const RECT r = getRect();
    dc.fillRectA(RECT{r.left, r.top, r.right, r.top + Y(kBandHeight)}, band::kBandColour);
    if (m_icon && m_icon->image()) {
        const int top = r.top + Y(kIconTop), side = Y(kIconBottom) - Y(kIconTop);
        dc.drawBitmap(m_icon.get(), RECT{r.left + X(kIconLeft), top, r.left + X(kIconLeft) + side, top + side});
    }
}

int MainFrame::bandHitCode(POINT pt) const {
    const RECT r = getRect();
    if (pt.y < r.top || pt.y >= r.top + Y(kBandHeight)) return 0;
    if (isWndMaximized() || pt.y >= r.top + Y(kSizingBorder)) return static_cast<int>(HTCAPTION);
    if (pt.x < r.left + X(kSizingCorner)) return static_cast<int>(HTTOPLEFT);
    if (pt.x > r.right - X(kSizingCorner)) return static_cast<int>(HTTOPRIGHT);
    return static_cast<int>(HTTOP);
}

void MainFrame::onMouse(uint32_t code, POINT pt, MouseInfo*) {
    if (code != WndMsg::LButtonDown && code != WndMsg::LButtonDblClk) return;
    const int hit = bandHitCode(pt);
    VXWnd* wnd = getWnd();
    if (!hit || !wnd || !wnd->getHWND()) return;
    // The system (our move loop) moves, sizes or restores the window from here,
    // measured from the press: the pointer may have moved on since.
    UIPlatform& platform = UIPlatform::get();
    platform.sendMessage(wnd->getHWND(), code == WndMsg::LButtonDown ? WM_NCLBUTTONDOWN : WM_NCLBUTTONDBLCLK,
                         static_cast<WPARAM>(hit), platform.pressParam(wnd->getHWND(), pt));
}

HCURSOR MainFrame::getCursor(POINT pt) {
    const int hit = bandHitCode(pt);
    int id = 0;
    if (hit == HTTOPLEFT) id = IDC_SIZENWSE;
    else if (hit == HTTOPRIGHT) id = IDC_SIZENESW;
    else if (hit == HTTOP) id = IDC_SIZENS;
    if (!id) return nullptr;
    std::shared_ptr<HCURSOR> cursor = VXCursorCache::getInstance().getCursor(id);
    return cursor ? *cursor : nullptr;
}

void MainFrame::onButtonClicked(VXButtonView* button) {
    if (button == &m_close) {
        m_owner.onFrameClose();
    } else if (button == &m_min) {
        m_owner.onFrameMinimize();
    } else if (button == &m_max) {
        // The button flipped its own look; the window's state decides.
        const bool maximize = !isWndMaximized();
        m_max.setChecked(maximize);
        m_owner.onFrameMaximize(maximize);
    } else if (button == &m_tabArea->addButton()) {
        onNewLayout();
    } else if (button == &m_titleLink) {
        openTitleLink();
    } else if (button == &m_hideAccounts || button == &m_showAccountsButton) {
        setShowAccounts(button == &m_showAccountsButton);
        onSize();
        repaint();
        m_owner.onFrameLayoutModified();
    }
}

void MainFrame::onTabClicked(VXTabCtrlView*, int index, POINT, const RECT&) { chooseLayoutTab(index); }

void MainFrame::chooseLayoutTab(int index) {
    if (index < 0) return;
    if (static_cast<uint32_t>(index) >= m_layouts.getShowCount()) {
        onNewLayout();
        return;
    }
    LayoutInfoPtr layout = m_layouts.getShowLayoutByIndex(static_cast<uint32_t>(index));
    if (!layout) {
        VX_ASSERT_FAIL();
        return;
    }
    if (layout != currentLayout()) m_owner.onFrameLayoutChosen(layout);
    m_tabArea->repaint();
}

void MainFrame::onNewLayout() {
    if (!m_owner.onFrameLeaveLayout()) return;
    std::wstring name;
    {
        DlgSetLayoutName dlg(this, L"新建布局", m_layouts);
        const int result = dlg.run();
        if (result == DlgResult::Dismiss) return;
        if (result != DlgResult::Yes) VX_ASSERT_FAIL();
        name = dlg.getName();
    }
    resetLayoutViews();
    LayoutInfoPtr layout = m_layouts.newLayout(name);
    if (!layout) return;  // recorded by the manager
    m_owner.onFrameLayoutCreated(layout);
    updateLayoutTabs();
    DlgLayouts::repaintIfShown();
}
