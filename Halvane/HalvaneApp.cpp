#include "Halvane/HalvaneApp.h"


#include <gdk-pixbuf/gdk-pixbuf.h>
#include <spawn.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "Halvane/AudioPlayer.h"
#include "Halvane/Configure/Configs.h"
#include "Halvane/Configure/ServerAddress/QuoteServerAddrs.h"
#include "Halvane/Frame/MainWnd.h"
#include "Halvane/HalvaneMain.h"
#include "Halvane/LocalData/LocalData.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"
#include "Trade/VXTrade/Position/ArbPositions.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "Include/Thread/ThreadPool.h"
#include "Include/Thread/Timer.h"
#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "TradeUI/DlgAccountService/DlgConfirmSettlement.h"
#include "TradeUI/DlgReport/DlgReportStrategyStartup.h"
#include "TradeUI/DlgTrade/DlgOrderConfirm.h"
#include "TradeUI/DlgTrade/DlgTradeConfirm.h"
#include "TradeUI/WebView/DlgTradeNotice.h"
#include "TradeUI/WebView/DlgWebCFMMC.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXQuotation/CodeInfos.h"
#include "VXUtility/Json/ReplaceFile.h"

#ifndef VX_FILE_VERSION
#define VX_FILE_VERSION "0.0.0.0"
#endif

extern char** environ;

namespace {
HalvaneApp* g_halvaneApp = nullptr;
}

HalvaneApp::HalvaneApp() : m_pipe(this, pipePost()) {
    g_halvaneApp = this;
    TradeAppBase::set(this);
    // Positions, margins and order panels read quotes through the trade side's
    // lookup; the quotation facade sits below the trade library and cannot
    // install it itself. Without it no position has a floating profit.
    TradeQuotes::useQuotation();
}

HalvaneApp::~HalvaneApp() {
    if (TradeAppBase::get() == this) TradeAppBase::set(nullptr);
    if (g_halvaneApp == this) {
        TradeQuotes::setLookup(nullptr);
        g_halvaneApp = nullptr;
    }
}

HalvaneApp* HalvaneApp::get() { return g_halvaneApp; }

int HalvaneApp::onInit() {
    startPipe();
    setAppName(Configs::getInstance().appName);
    readVersions();
    if (!QuoteServerAddrs::getInstance().load()) {
        // The window classes are registered after this step: the system's box.
        HalvaneMain::startupBox(kQuoteServersFailedText, HalvaneMain::kErrorCaption);
        stopPipe();
        return kQuoteServersFailed;
    }
    char themePath[kMaxPath];
    mformat(themePath, sizeof themePath, "{}/UICfg/Themes.json", PathConfig::getInstance().dirCfgA());
    MainThemes::load(m_mainTheme, themePath);
    loadIcon();
    queryMasterVersion();
    return 0;
}

void HalvaneApp::loadIcon() {
    // The window classes registered after this step give every top-level window the icon.
    char file[kMaxPath];
    mformat(file, sizeof file, "{}/Icon.png", PathConfig::getInstance().dirResA());
    GError* error = nullptr;
    GdkPixbuf* icon = gdk_pixbuf_new_from_file(file, &error);
    if (!icon) {
        VXLOG_WARN("no program icon {}: {}", file, error ? error->message : "");
        if (error) g_error_free(error);
        return;
    }
    // Kept for the life of the process, as the window classes are.
    setIcon(reinterpret_cast<HICON>(icon));
}

void HalvaneApp::readVersions() {
    // The version resource of the executable is compiled in.
    m_fileVersion = Version::fromString(VX_FILE_VERSION);
    m_appVersion = getExeVersion();
    m_appVersionText = m_appVersion.toString();
}

const Version& HalvaneApp::getAppVersion() const {
    if (m_appVersion.value == 0) VX_ASSERT_FAIL();
    return m_appVersion;
}

Version HalvaneApp::getExeVersion() const {
    std::ifstream in(kVersionFile);
    std::string line;
    if (in && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) return Version::fromString(line);
    }
    if (m_fileVersion.value == 0) VX_ASSERT_FAIL();
    return m_fileVersion;
}

bool HalvaneApp::setExeVersion(const Version& version) {
    const std::string text = version.toStringA();
    ReplaceFile file(kVersionFile);
    if (!file.open() || !file.write(text.data(), text.size()) || !file.commit()) {
        VXLOG_ERR("can not write the version file");
        return false;
    }
    return true;
}

void HalvaneApp::requestClose() {
    // The window saves or asks about its layout first, and may refuse.
    if (MainWnd* wnd = MainWnd::get()) wnd->postClose();
}

void HalvaneApp::stop() {
    beginStop();
    // The sound page's choices go into the user's document with the rest.
    AudioPlayer::getInstance().save(Configs::getInstance().global().doc());
    Configs::getInstance().save();
    stopPipe();
    Timers::getInstance().stop();
    VXThreadPool::getInstance().stop();
}

void HalvaneApp::freeTheme() {
    MainThemes::release(m_mainTheme);
    VXAppBase::freeTheme();
}

void HalvaneApp::restart() {
    m_restartRequested.store(true);
    uiThread().post([this] { requestClose(); });
}

bool HalvaneApp::spawnIfRestarting() {
    if (!m_restartRequested.load()) return false;
    char path[kMaxPath];
    const int n = std::snprintf(path, sizeof path, "%s/%s", PathConfig::getInstance().dirExeA(), kProgramName);
    if (n < 0 || n >= static_cast<int>(sizeof path)) VX_ASSERT_FAIL();  // cut, as the command line is
    char* argv[] = {path, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("restart: can not start {}", path);
        return false;
    }
    return true;
}

void HalvaneApp::restoreAfterLogin() {
    CodeInfos::getInstance().load();
    // Spread detail positions need the spread instruments and come before
    // the stored orders, whose spread orders find their positions.
    ArbPositions::getInstance().details().load(LocalData::getInstance());
    // The login account may have replayed the broker's answers already; its
    // restored final orders then catch up with what it booked meanwhile.
    LocalData::getInstance().loadOrders();
    // Spread orders run on without confirmation: waiting ones watch the
    // spread again, sent ones go on with their current part.
    ArbPositions::getInstance().resumeOrders();
    // Restored stop-profit/loss watchers, condition orders and strategy
    // orders stay idle until the user runs or deletes them in the start-up
    // window, which opens once the UI thread's current work is done.
    if (loadStartupStrategies()) uiThread().post([this] { showStrategyStartup(); });
}

void HalvaneApp::showStrategyStartup() {
    MainWnd* owner = MainWnd::get();
    if (!owner || !owner->getHWND()) {
        m_startupPending = true;
        return;
    }
    m_startupPending = false;
    runStrategyStartup(owner);
}

void HalvaneApp::whenMainShown(UiTask task) {
    MainWnd* main = MainWnd::get();
    if (main && main->getHWND()) task();
    else m_afterMainShown.push_back(std::move(task));
}

void HalvaneApp::onMainWndShown() {
    for (UiTask& task : m_afterMainShown) uiThread().post(std::move(task));
    m_afterMainShown.clear();
    if (m_startupPending) uiThread().post([this] { showStrategyStartup(); });
}

void HalvaneApp::queueUiTask(UiTask task) { uiThread().post(std::move(task)); }

void HalvaneApp::confirmConvertToConditionRule(const std::shared_ptr<RootSmartOrderBase>& root) {
    VXWnd* owner = MainWnd::get();
    const SmartOrderBase& order = *root->getOrder();
    const CodeKey code = order.getTradeCodeKey();
    if (!code) {
        showError(owner, L"交易代码为空");
        return;
    }
    std::shared_ptr<SelAccGroupBase> target = order.getAccRef();
    if (!target) target = order.getAccGroupRef();
    const InsertOrderInfo& info = order.getInsertOrderInfo();
    MsgColorLines lines;
    getConfirmString(lines, SelAccGroup(target), code, info, info.volume, info.offsetFlag);
    MsgColorLines reasons;
    reasons.pushLine(L"非交易时间，报单失败");
    DlgOrderConfirm box(L"转条件单", owner, std::move(lines), std::move(reasons),
                        L"是否转为“连续交易时自动发出委托”的条件单");
    if (box.run() != OrderBoxResult::Ok) return;
    const std::wstring failure = ConditionRules::getInstance().addOutOfHoursRule(root);
    if (failure.empty()) showInfo(owner, L"添加条件单成功");
    else showError(owner, failure.c_str());
}

void HalvaneApp::addSettlementAccount(const std::shared_ptr<AccountBase>& account, bool confirmedAutomatically) {
    if (!account) return;
    whenMainShown([account, confirmedAutomatically] {
        WndConfirmSettlement::setMainWnd(MainWnd::get());
        DlgConfirmSettlement::getInstance().addAccount(account, confirmedAutomatically);
        // Every unconfirmed account also gets its page at the margin-monitoring centre.
        DlgWebCFMMC::getInstance().addAccount(account, nullptr);
    });
}

void HalvaneApp::addTradingNotice(const std::shared_ptr<AccountBase>& account,
                                  const std::shared_ptr<const std::wstring>& notice) {
    whenMainShown([account, notice] { DlgTradeNotice::getInstance().addContent(account, notice); });
}
