// The commands of the main frame's menu bar and of its title link.

#include <cctype>
#include <ctime>
#include <string_view>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Configure/TradeServerInfo/TradeServerInfo.h"
#include "Halvane/Frame/DlgAgreeWeb.h"
#include "Halvane/Frame/DlgLayouts.h"
#include "Halvane/Frame/DlgOkWebView.h"
#include "Halvane/Frame/DlgLock.h"
#include "Halvane/Frame/DlgSetLayoutName.h"
#include "Halvane/Frame/DlgUpdate.h"
#include "Halvane/Frame/MainFrame.h"
#include "TradeUI/WebView/DlgWebCFMMC.h"
#include "Halvane/Frame/TitleLinkToken.h"
#include "Halvane/HalvaneApp.h"
#include "VXCtrl/WinDock/UIBaseFactory.h"
#include "Include/SecretChars.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Platform/Shell/UriLauncher.h"
#include "Platform/UI/UIPlatform.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/WinDock/VXDockWnd.h"
#include "VXCtrl/WinDock/VXUIDock.h"
#include "VXUpdate/VXUpdate.h"

namespace {
namespace menus {

constexpr const wchar_t* kSelectAccount = L"请选择交易账户";
constexpr const wchar_t* kSelectAccountForLink = L"请选择账号";
constexpr const wchar_t* kNoServer = L"获取服务器信息失败";
constexpr const wchar_t* kLinkTooLong = L"报告地址过长";
constexpr const wchar_t* kLinkRefused = L"报告地址无效";
constexpr const wchar_t* kOpenFailed = L"无法打开";
// Longer addresses are refused rather than cut: a cut token signs nobody on.
constexpr size_t kMaxAddress = 2047;

// The default selection's account: kind 1 only, looked up by its id.
AccountRef selectedAccount() {
    AccountMgr& mgr = AccountMgr::getInstance();
    const SelAccGroup sel = mgr.getDefSelAccGroup();
    return sel.getType() == SelAccGroupKeyView::kAccount ? mgr.getAccRef(sel.getID()) : nullptr;
}

// The report is a web page: http or https in any letter case, with something
// after the scheme. A file address (even "FILE:") would hand the signed token
// to a local program.
bool isWebAddress(const std::string& address) {
    for (std::string_view scheme : {"http://", "https://"}) {
        if (address.size() <= scheme.size()) continue;
        bool same = true;
        for (size_t i = 0; i < scheme.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(address[i])) == scheme[i];
        if (same) return true;
    }
    return false;
}

void launchOrSay(VXWnd* owner, const std::string& uri) {
    const UriLauncher::Status s = UriLauncher::launch(uri);
    if (s.ok) return;
    VXLOG_WARN("Halvane/Frame/MainFrame: cannot open {}: {}", uri, s.why);
    showError(owner, (std::wstring(kOpenFailed) + L" " + to_wideFromUtf8(uri)).c_str());
}

// A window of the root's own size centred on the owner (the screen without one).
void showCentred(VXWnd& wnd, VXUIBase& root, VXWnd* owner) {
    UIPlatform& p = UIPlatform::get();
    RECT around = p.primaryMonitor().rcWork;
    if (owner && owner->getHWND()) p.getWindowRect(owner->getHWND(), &around);
    const SIZE s = root.getSize(0, 0);
    const int left = (around.left + around.right - s.cx) / 2, top = (around.top + around.bottom - s.cy) / 2;
    wnd.show(owner, RECT{left, top, left + s.cx, top + s.cy}, 0);
}

}  // namespace menus
}  // namespace

void MainFrame::IOwner::onFrameQuit(int code) { UIPlatform::get().postQuitMessage(code); }

void MainFrame::useHelpMenu(MenuHelp& menu) {
    m_menuHelp = &menu;
    m_menuBar.menus().setMenu(MainMenuBar::kHelp, &menu);
}

VXWnd* MainFrame::ownerWnd() const { return getWnd(); }

void MainFrame::onListViewRowClicked(VXListView* list, int32_t row, POINT) {
    if (list != &m_menuBar.menus()) return;
    switch (m_menuBar.menus().currentIndex()) {
        case MainMenuBar::kSys: runSysCommand(row); break;
        case MainMenuBar::kLayout: runLayoutCommand(row); break;
        case MainMenuBar::kFunction:
            if (row == -1) break;
            if (const int32_t id = MenuFunction::panelId(row)) showFunWnd(id);
            else VXLOG_WARN("Halvane/Frame/MainFrame: MainFrame::onListViewRowClicked function row {}", row);
            break;
        case MainMenuBar::kHelp: runHelpCommand(row); break;
        default: break;
    }
}

void MainFrame::runSysCommand(int32_t row) {
    // The list refuses disabled rows; the state may have changed since it was drawn.
    if (m_menuSys.isDisabled(row)) return;
    switch (row) {
        case MenuSys::kSettlement:
        case MenuSys::kMarginCentre:
        case MenuSys::kTradePassword:
        case MenuSys::kFundPassword:
        case MenuSys::kBankTransfer: {
            const AccountRef account = menus::selectedAccount();
            if (!account) {
                showError(ownerWnd(), menus::kSelectAccount);
                return;
            }
            if (row == MenuSys::kTradePassword) m_tradePassword.show(account, ownerWnd());
            else if (row == MenuSys::kFundPassword) m_fundPassword.show(account, ownerWnd());
            else if (row == MenuSys::kSettlement) m_settlement.show(account, ownerWnd());
            else if (row == MenuSys::kMarginCentre) DlgWebCFMMC::getInstance().addAccount(account, ownerWnd());
            else m_bankTransfer.show(account, ownerWnd());
            return;
        }
        case MenuSys::kLoginAll: AccountMgr::getInstance().login(); return;
        case MenuSys::kSetAccounts: m_accounts.onButtonClicked(&m_accounts.setAccountsButton()); return;
        case MenuSys::kSetGroups: m_accounts.onButtonClicked(&m_accounts.setGroupsButton()); return;
        case MenuSys::kOpenUserFolder:
            menus::launchOrSay(ownerWnd(), UriLauncher::fileUri(PathConfig::getInstance().dirUserA()));
            return;
        case MenuSys::kLock: DlgLock::getInstance().lock(ownerWnd()); return;
        case MenuSys::kQuit: m_owner.onFrameQuit(10); return;
        default: return;
    }
}

void MainFrame::runLayoutCommand(int32_t row) {
    switch (row) {
        case MenuLayout::kNew: onNewLayout(); return;
        case MenuLayout::kSave: m_owner.onFrameSaveLayout(); return;
        case MenuLayout::kSaveAs: saveLayoutAs(); return;
        case MenuLayout::kManage: DlgLayouts::getInstance().showFor(*this); return;
        case MenuLayout::kRestore: m_owner.onFrameRestoreLayout(); return;
        case MenuLayout::kAutoSave: MenuLayout::toggleAutoSave(); return;
        default: return;
    }
}

void MainFrame::saveLayoutAs() {
    std::wstring name;
    {
        DlgSetLayoutName dlg(this, L"另存布局", m_layouts);
        const int result = dlg.run();
        if (result == DlgResult::Dismiss) return;
        if (result != DlgResult::Yes)
            VXLOG_WARN("Halvane/Frame/MainFrame: MainFrame::onListViewRowClicked name box result {}", result);
        name = dlg.getName();
    }
    LayoutInfoPtr layout = m_layouts.newLayout(name);
    if (!layout) return;  // recorded by the manager
    // The arrangement stays as it is, saved under the new name.
    m_owner.onFrameSaveLayoutAs(layout);
    updateLayoutTabs();
    DlgLayouts::repaintIfShown();
}

void MainFrame::runHelpCommand(int32_t row) {
    MenuHelp& help = *m_menuHelp;
    if (row == -1) return;
    if (row >= 0 && row < help.upgradeRow()) {
        const MenuHelp::Item& item = help.items()[static_cast<size_t>(row)];
        switch (item.kind) {
            case 0: return;
            case 1: menus::launchOrSay(ownerWnd(), to_utf8String(item.link)); return;
            case 2:
            case 3: showHelpPage(item); return;
            default:
                VXLOG_WARN("Halvane/Frame/MainFrame: MainFrame::onListViewRowClicked help kind {}", item.kind);
                return;
        }
    }
    if (row == help.upgradeRow()) {
        if (HalvaneApp* app = HalvaneApp::get()) app->requestUpdateCheck();
        DlgUpdate::run(ownerWnd());
        return;
    }
    if (row == help.aboutRow()) {
        menus::showCentred(m_about.wnd(), m_about, ownerWnd());
        return;
    }
    VXLOG_WARN("Halvane/Frame/MainFrame: MainFrame::onListViewRowClicked help row {}", row);
}

VXWnd* MainFrame::showFunWnd(int32_t panelId) {
    std::wstring title;
    VXUIBase* panel = createUIBase(panelId, title);
    if (!panel) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    auto tree = std::make_unique<VXDockLayout>();
    tree->addTabDock(std::make_unique<VXDockLayout>(title, panel));
    tree->setWindowRoot(true);
    auto* root = new __NewLife<VXUIDock>(std::move(tree));
    // The window registers itself with the dock windows and so joins the saved layout.
    auto* wnd = new VXDockWnd(title, root);
    wnd->createDefault(nullptr);
    return wnd;
}

void MainFrame::openTitleLink() {
    // 1: the account: the selected one, or a selected group's first member.
    AccountMgr& mgr = AccountMgr::getInstance();
    const SelAccGroup sel = mgr.getDefSelAccGroup();
    AccountRef account;
    if (sel.getType() == SelAccGroupKeyView::kAccount) {
        account = mgr.getAccRef(sel.getID());
    } else if (sel.getType() == SelAccGroupKeyView::kGroup) {
        if (const AccGroupRef group = mgr.getAccGroupRefByID(sel.getID())) account = group->getAccRefByIndex(0);
    }
    if (!account) {
        showError(ownerWnd(), menus::kSelectAccountForLink);
        return;
    }
    // 2: its trade server.
    const TradeServerInfoPtr server = account->getAccountServer();
    if (!server) {
        showError(ownerWnd(), menus::kNoServer);
        return;
    }
    // 3: no report address: the local account report instead.
    const JValue url = Configs::getInstance().getLicense().root().get("TitleLinkUrl");
    const std::string address = url.isStr() ? url.toStr() : "";
    if (address.empty()) {
        m_amsData.startHelper(account, ownerWnd());
        return;
    }
    if (!menus::isWebAddress(address)) {
        showError(ownerWnd(), menus::kLinkRefused);
        return;
    }
    // 4, 5: the token.
    std::optional<std::string> token;
    {
        std::shared_lock lock(account->passwordLock());
        SecretChars<41>::Plain password(account->passwordUnsafe());
        std::optional<std::string> text = TitleLinkToken::plaintext(
            {server->getAppId(), server->getBrokerId(), account->getUserId()}, password.c_str(),
            static_cast<uint32_t>(std::time(nullptr)));
        if (text) {
            token = TitleLinkToken::encryptHex(*text, TitleLinkToken::buildKey());
            explicit_bzero(text->data(), text->size());
        }
    }
    if (!token) {
        showError(ownerWnd(), menus::kLinkRefused);
        return;
    }
    // 6: the address and the token, refused rather than cut.
    if (address.size() + token->size() > menus::kMaxAddress) {
        showError(ownerWnd(), menus::kLinkTooLong);
        return;
    }
    menus::launchOrSay(ownerWnd(), address + *token);
}

void MainFrame::showHelpPage(const MenuHelp::Item& item) {
    if (item.kind == 2) {
        DlgOkWebView box(ownerWnd(), item.text);
        box.run(item.link);
        return;
    }
    // From the menu the outcome is the page's own business: nothing is saved here.
    DlgAgreeWeb page(ownerWnd(), item.text, item.link);
    page.run();
}
