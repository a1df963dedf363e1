// Crossing: after a refusal that asks for a new password the login window opens
// the trade-password dialog of the account-service dialogs (TradeUI/
// DlgAccountService), a library of the panel floor below this application
// library that the main frame's menu opens too.

#include "Halvane/Login/DlgLogin.h"

#include <cstring>

#include "Halvane/AppFlags.h"
#include "Halvane/Configure/Configs.h"
#include "Halvane/HalvaneApp.h"
#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/Login/DlgCertTipBase.h"
#include "Halvane/Login/DlgProxyConfigure.h"
#include "Halvane/Login/DlgTradePing.h"
#include "Halvane/Login/DlgSetPinBase.h"
#include "Halvane/LocalData/LocalData.h"
#include "Halvane/Logs/Logs.h"
#include "Include/Thread/ThreadPool.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "TradeUI/DlgAccountService/DlgChangeTradePassword.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/VXQuotation.h"
#include "VXUtility/Json/Json.h"

namespace {

struct LoginError {
    int code;
    // Null where the code has no wording of its own: handleLoginError() then shows the text that
    // came with the report.
    const wchar_t* text;
    int action;  // 0 error box, 1 certificate branch, 2 box then password change
};

constexpr LoginError kErrors[] = {
    {4100, L"SSL 连接过程中的错误", 0}, {4101, L"用户名密码错误", 0}, {4102, L"证书校验失败", 1},
    {4103, L"下载证书超时", 0},        {4104, L"登录错误", 0},      {4105, L"SSL 连接超时", 0},
    {4106, L"Cert 连接错误", 0},       {4107, L"证书不存在", 1},    {4108, L"证书过期", 1},
    {4109, L"PIN 码错误", 1},          {4110, L"PIN 码被锁", 1},    {4111, L"商密API加载失败", 0},
    {131, nullptr, 2},                  {140, nullptr, 2},           {141, nullptr, 2},
};

// Null for a code outside the table; errorText() turns that into no text and errorAction() into 0,
// so an unknown code gets the plain error box with the reported text.
const LoginError* findError(int code) {
    for (const auto& e : kErrors)
        if (e.code == code) return &e;
    return nullptr;
}

// Sizes in 96-DPI units.
constexpr int kCloseW = 40, kCloseH = 30, kProxy = 18, kButtonGap = 8;

}  // namespace

const wchar_t* DlgLogin::errorText(int code) {
    const LoginError* e = findError(code);
    return e ? e->text : nullptr;
}

int DlgLogin::errorAction(int code) {
    const LoginError* e = findError(code);
    return e ? e->action : 0;
}

std::shared_ptr<DlgLogin> DlgLogin::create() { return std::shared_ptr<DlgLogin>(new DlgLogin()); }

// The local shared pointer keeps the window object alive through the modal loop, and it is what
// makes weak_from_this() usable in relogin() and postToUI().
int DlgLogin::run() {
    std::shared_ptr<DlgLogin> dlg = create();
    if (!dlg->m_wnd.show(0)) return DlgResult::None;
    VXLOG_INFO("login window shown");
    const int result = dlg->m_wnd.doModal();
    dlg->m_wnd.destroyWnd();
    return result;
}

DlgLogin::DlgLogin()
    : m_background(VXBitmap::create(L"LoginBK.png")),
      m_wnd(this, VXAppBase::getApp() ? VXAppBase::getApp()->getAppName() : std::wstring()) {
    if (VXUITheme* theme = getCurrentTheme()) {
        setStyle(&theme->dialogPanel);
        m_register.setButtonStyle(&theme->statusLink);
    }
    addChild(&m_form);
    addChild(&m_register);
    addChild(&m_speedTest);
    addChild(&m_proxy);
    addChild(&m_close);
    const Configs& configs = Configs::getInstance();
    m_register.setText(configs.registerName);
    m_speedTest.setText(L"测速");
    m_proxy.setImage(VXBitmapMultiState::create(L"BtnOption3.png", 3));
    if (configs.registerName.empty()) m_register.hide();
    // Only an explicit boolean false hides the speed test; a missing "ShowPing", or one of another
    // type, leaves it visible.
    if (JValue ping = configs.loginUI.isObj() ? configs.loginUI.get("ShowPing") : JValue(); ping.isBool() && !ping.toBool())
        m_speedTest.hide();
}

// The window is destroyed here in the body, while the other members still exist, because
// Wnd::onDestroy() reaches back into m_account. This tree is detached first if it is still the
// window's root.
DlgLogin::~DlgLogin() {
    if (m_wnd.getRoot() == this) m_wnd.onUIBaseRemoved(this);
    m_wnd.destroyWnd();
}

// Without a usable picture the size falls back to 720 by 440 units, which at scale 1.5 gives 1080
// by 660 pixels.
SIZE DlgLogin::Wnd::getInitSize() {
    const float sx = getScaleX(), sy = getScaleY();
    const int w = bitmapWidth(m_owner->m_background), h = bitmapHeight(m_owner->m_background);
    if (w <= 0 || h <= 0) return SIZE{static_cast<int>(720 * sx), static_cast<int>(440 * sy)};
    return SIZE{static_cast<int>(w * sx), static_cast<int>(h * sy)};
}

// The account can outlive the window, since the worker task of onLoginDone() holds its own
// pointer; the notifier is therefore cleared before the window's reference is dropped.
void DlgLogin::Wnd::onDestroy() {
    // Reports of the login that arrive from now on go nowhere.
    if (m_owner->m_account) m_owner->m_account->setNotifier({});
    m_owner->m_account.reset();
    VXDlgWndModal<VXWnd>::onDestroy();
}

// Places the buttons from the right edge leftwards, each starting from the left edge of the one
// before. At scale 1 in a 720 wide window the close button takes x 680 to 720 and the proxy button
// 662 to 680, centred at y 6 to 24. The speed test then ends at 654; when it is hidden, the
// register button ends there instead, so no hole remains.
void DlgLogin::onSize() {
    const RECT r = getRect();
    const float sx = m_wnd.getScaleX(), sy = m_wnd.getScaleY();
    auto X = [&](int v) { return static_cast<int>(v * sx); };
    auto Y = [&](int v) { return static_cast<int>(v * sy); };
    const RECT close{r.right - X(kCloseW), r.top, r.right, r.top + Y(kCloseH)};
    m_close.setRect(close);
    const int proxyTop = r.top + (Y(kCloseH) - Y(kProxy)) / 2;
    const RECT proxy{close.left - X(kProxy), proxyTop, close.left, proxyTop + Y(kProxy)};
    m_proxy.setRect(proxy);
    int right = proxy.left;
    if (!m_speedTest.isHidden()) {
        const int w = m_speedTest.getSize(0, 0).cx;
        m_speedTest.setRect(RECT{right - X(kButtonGap) - w, close.top, right - X(kButtonGap), close.bottom});
        right = right - X(kButtonGap) - w;
    }
    const int w = m_register.getSize(0, 0).cx;
    m_register.setRect(RECT{right - X(kButtonGap) - w, close.top, right - X(kButtonGap), close.bottom});
    const int middle = (r.left + r.right) / 2;
    // The form fills the right half, one pixel inside the window's edges: 361 to 719 across and 1
    // to 439 down in a 720 by 440 window.
    m_form.setRect(RECT{middle + 1, r.top + 1, r.right - 1, r.bottom - 1});
}

void DlgLogin::onPaint(VXDC& dc, const RECT& clip) {
    VXUIBase::onPaint(dc, clip);
    if (m_background) dc.drawBitmap(m_background.get(), getRect());
}

// A press reported as one on the caption makes the window move as if it had a title bar.
void DlgLogin::onMouse(uint32_t code, POINT pt, MouseInfo*) {
    if (code != WndMsg::LButtonDown || !m_wnd.getHWND()) return;
    // Our move loop, measured from the press: the pointer may have moved on since.
    UIPlatform& platform = UIPlatform::get();
    platform.sendMessage(m_wnd.getHWND(), WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTCAPTION),
                         platform.pressParam(m_wnd.getHWND(), pt));
}

void DlgLogin::onButtonClicked(VXButtonView* button) {
    if (button == &m_close) {
        m_wnd.closeWnd(DlgResult::Dismiss);
    } else if (button == &m_register) {
        JValue url = Configs::getInstance().loginUI.isObj() ? Configs::getInstance().loginUI.get("RegisterURL") : JValue();
        if (url.isStr()) VXLOG_INFO("open {}", url.toStr());
    } else if (button == &m_proxy) {
        DlgProxyConfigure dlg(&m_wnd);
        dlg.run();
    } else if (button == &m_speedTest) {
        // A negative index, meaning no server is selected, is raised to 0 and so pings the first
        // entry. An empty result from the dialog leaves the form's choice as it was.
        DlgTradePing dlg(&m_wnd, TradeServers::getInstance().at(static_cast<size_t>(std::max(0, m_form.getServerIndex()))));
        if (TradeServerInfoPtr chosen = dlg.runPing()) m_form.selectServer(chosen);
    }
}

// The queued task holds the window weakly and looks again when it runs: work is dropped if the
// object or its window handle has gone by then. While work runs, `self` keeps the object alive.
// Without an application object nothing is queued at all.
void DlgLogin::postToUI(std::function<void(DlgLogin&)> work) {
    VXAppBase* app = VXAppBase::getApp();
    if (!app) return;
    std::weak_ptr<DlgLogin> weak = weak_from_this();
    app->uiThread().post([weak, work = std::move(work)] {
        if (auto self = weak.lock(); self && self->m_wnd.getHWND()) work(*self);
    });
}

// Starts a fresh attempt with a new account. The user, password and options are copied out of the
// form here because onLoginDone() needs them later on another thread, where the views must not be
// read.
void DlgLogin::startLogin(const TradeServerInfoPtr& server) {
    m_account.reset();
    m_cms.release();
    auto account = std::make_shared<AccountLogin>();
    AccountMgr::getInstance().setLoginAcc(account);
    m_userId = m_form.getUserId();
    const std::wstring password = m_form.getPassword();
    m_password = to_utf8String(password);
    m_remember = m_form.isRememberLogin();
    m_pinSame = m_form.isPinSameAsPassword();
    account->_setUserID(m_userId);
    account->setPassword(password.c_str());
    const std::wstring pin = m_form.getPin();
    // An empty PIN field means the password doubles as PIN: password "abc" with no PIN logs in
    // with PIN "abc".
    account->_setPin(pin.empty() ? password : pin);
    account->serverLink().setServer(server);
    m_account = std::move(account);
    relogin();
}

// Logs in with the current account as it stands, so runCertChain() can repeat an attempt with the
// same user and password after changing the certificate or PIN. The notifier is set before login()
// so that the first reports find a listener.
void DlgLogin::relogin() {
    if (!m_account) return;
    onLoginStatus(kConnecting);
    std::weak_ptr<DlgLogin> weak = weak_from_this();
    if (weak.expired()) return;  // not held by a shared pointer: cannot listen
    // The aliasing constructor shares ownership with the DlgLogin but points at its ILoginNotify
    // base, so the account's weak pointer expires together with the window object.
    m_account->setNotifier(std::weak_ptr<ILoginNotify>(std::shared_ptr<ILoginNotify>(weak.lock(), this)));
    m_account->login();
}

// Prepares the account's directory and then loads the ordinary log. Either step failing leaves a
// text in `error`, which aborts the login; an empty one lets it carry on.
void DlgLogin::onLogined() {
    std::shared_ptr<AccountLogin> account = m_account;
    if (!account) return;
    std::wstring error;
    if (PathConfig::getInstance().setAccount(m_userId)) Logs::getInstance().ordinary().loadNoShared(error);
    else error = L"账号目录创建失败";
    if (error.empty()) return;
    // Stop listening at once: a completion arriving before the box would
    // still finish the login.
    account->setNotifier({});
    account->stop();
    // Code 0 is not in the table, so handleLoginError() shows this text, gives the form back and
    // tears the account down.
    postToUI([error](DlgLogin& self) { self.handleLoginError(0, error); });
}

void DlgLogin::onLoginDone() {
    std::shared_ptr<AccountLogin> account = m_account;
    if (!account) return;
    std::weak_ptr<DlgLogin> weak = weak_from_this();
    // Without quotations the login counts as failed. The accounts are stopped and cleared on a
    // pool worker, outside this report, and only then is the error passed on, so the user sees it
    // after the cleanup.
    if (!VXQuotation::getInstance().start()) {
        VXThreadPool::getInstance().add([weak] {
            AccountMgr::getInstance().stop();
            AccountMgr::getInstance().clear();
            if (auto self = weak.lock()) self->onLoginError(0, kQuoteLoginFailed);
        });
        return;
    }
    TradeServerInfoPtr server = account->getAccountServer();
    Configs::getInstance().addLoginAccount(m_remember, server ? server->getName() : std::wstring(), m_userId,
                                           m_password.c_str(), m_pinSame);
    // Overwritten before clear(), which alone would only reset the length and leave the characters
    // in the buffer. This has to follow addLoginAccount(), which still reads the password.
    std::fill(m_password.begin(), m_password.end(), '\0');
    m_password.clear();
    // The account is captured strongly and the window weakly: loading goes on even if the window
    // disappears. The store is attached before load(), and the close with 2 is queued last, so
    // run() reports success only after the restore.
    VXThreadPool::getInstance().add([weak, account] {
        AccountMgr& mgr = AccountMgr::getInstance();
        mgr.attachStore(&LocalData::getInstance());
        mgr.load(account);
        // The mode's field lists first: the panels restored next read them.
        Configs::getInstance().loadModeFields(AppFlags::isDebugMode());
        if (HalvaneApp* app = HalvaneApp::get()) app->restoreAfterLogin();
        if (auto self = weak.lock()) self->postToUI([](DlgLogin& dlg) { dlg.m_wnd.closeWnd(2); });
    });
}

void DlgLogin::onLoginError(int code, const std::wstring& text) {
    postToUI([code, text](DlgLogin& self) { self.handleLoginError(code, text); });
}

void DlgLogin::onLoginStatus(const std::wstring& text) {
    postToUI([text](DlgLogin& self) { self.m_form.setStatus(text); });
}

void DlgLogin::resetForm() {
    m_form.setStatus(L"");
    m_form.enableInput();
    m_form.refreshCaptcha();
}

// Moving the pointer out empties m_account, so a second call does nothing. Listening ends before
// stop(), so reports caused by stopping are not shown. The manager's login account is cleared only
// if it is still this one, which spares a newer attempt.
void DlgLogin::teardownAccount() {
    std::shared_ptr<AccountLogin> account = std::move(m_account);
    if (!account) return;
    account->setNotifier({});
    account->stop();
    if (AccountMgr::getInstance().getLoginAccRef() == account) AccountMgr::getInstance().setLoginAcc(nullptr);
}

void DlgLogin::handleLoginError(int code, const std::wstring& text) {
    const wchar_t* own = errorText(code);
    const std::wstring shown = own ? std::wstring(own) : text;
    if (errorAction(code) == 1) {
        // The account is kept and the form stays disabled while the chain runs;
        // the chain runs from the queue, not inside this handler.
        m_form.setStatus(shown);
        postToUI([code](DlgLogin& self) { self.runCertChain(code); });
        return;
    }
    showErrorEx(this, shown.c_str());
    resetForm();
    // Code 140, for example, has no own text: the reported one is shown, the form is reset and the
    // password dialog is queued. The task needs its own pointer because teardownAccount() empties
    // m_account right below, before the task runs.
    if (errorAction(code) == 2 && m_account) {
        // The broker wants a new password first: a fresh dialog for this
        // account over the login window, once this box's event has ended.
        std::shared_ptr<AccountBase> account = m_account;
        postToUI([account](DlgLogin& self) { DlgChangeTradePassword().show(account, &self.m_wnd); });
    }
    teardownAccount();
}

// The PIN is taken only on Yes; otherwise `pin` stays as the caller passed it.
int DlgLogin::runPinDialog(DlgSetPinBase& dlg, std::wstring& pin) {
    const int result = dlg.run();
    if (result == DlgResult::Yes) pin = dlg.takePin();
    return result;
}

// Picks the dialogs by code. With 4109 the wrong-PIN notice comes first; Yes there opens
// DlgResetPin, and Yes again stores the new PIN and logs in once more. Any other result gives the
// form back.
void DlgLogin::runCertChain(int code) {
    std::shared_ptr<AccountLogin> account = m_account;
    if (!account) return;  // torn down meanwhile
    int result = DlgResult::Dismiss;
    bool setsPin = false;
    std::wstring pin;
    switch (code) {
        case 4102:
        case 4107: {
            DlgApplyCert dlg(&m_wnd, account);
            result = runPinDialog(dlg, pin);
            setsPin = true;
            break;
        }
        case 4108: {
            // Extending leaves setsPin false, so the retry uses the PIN the account already has.
            DlgCertExpired dlg(&m_wnd, account);
            result = dlg.run();
            break;
        }
        case 4109:
        case 4110: {
            std::unique_ptr<DlgCertTipBase> tip;
            if (code == 4109) tip = std::make_unique<DlgResetPinTip>(&m_wnd, account);
            else tip = std::make_unique<DlgLockedPinTip>(&m_wnd, account);
            result = tip->run();
            // The notice is destroyed before the PIN dialog is built, so the two never exist
            // together.
            tip.reset();
            if (result != DlgResult::Yes) break;
            DlgResetPin dlg(&m_wnd, account);
            result = runPinDialog(dlg, pin);
            setsPin = true;
            break;
        }
        default: VX_ASSERT_FAIL(); break;
    }
    // The dialogs run their own loops, during which the window may close or the account be
    // replaced. The retry therefore needs the same account as at the start, and the form is reset
    // only if that still holds.
    if (result != DlgResult::Yes || m_account != account) {
        std::fill(pin.begin(), pin.end(), L'\0');
        if (m_account == account) resetForm();
        return;
    }
    // An empty PIN (the default one) lets the password serve as PIN.
    if (setsPin) account->_setPin(pin);
    // Wiped on this path as on the cancelled one, but only after _setPin() has read it.
    std::fill(pin.begin(), pin.end(), L'\0');
    relogin();
}
