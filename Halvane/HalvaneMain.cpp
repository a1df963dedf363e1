#include "Halvane/HalvaneMain.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/AppFlags.h"
#include "Halvane/AudioPlayer.h"
#include "Halvane/Blocks/Blocks.h"
#include "Halvane/Configure/Configs.h"
#include "Halvane/FailureHandlers.h"
#include "Halvane/Frame/DlgBlockArbCustom.h"
#include "Halvane/Frame/DlgBlockCustom.h"
#include "Halvane/Frame/FramePanels.h"
#include "QuoteUI/DlgReportQuote.h"
#include "QuoteUI/DlgReportQuoteArbitrage.h"
#include "QuoteUI/QuotePanels.h"
#include "TradeUI/DlgReport/DlgReportForQuote.h"
#include "TradeUI/DlgReport/DlgReportPositionBase.h"
#include "TradeUI/DlgReport/ReportPanels.h"
#include "TradeUI/DlgTrade/TradePanels.h"
#include "Halvane/Frame/DlgUpdate.h"
#include "Halvane/Frame/LayoutManager.h"
#include "Halvane/Frame/DlgAgreeWeb.h"
#include "Halvane/Frame/MainMenus.h"
#include "Halvane/Frame/MainWnd.h"
#include "Halvane/HVClientLink/HVClientLink.h"
#include "Halvane/HalvaneApp.h"
#include "Halvane/LocalData/LocalData.h"
#include "Halvane/Login/DlgLogin.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Halvane/QueueEvents.h"
#include "Include/Thread/ThreadPool.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Platform/Power/SleepWatch.h"
#include "Platform/UI/UIPlatform.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/LastOrderInfos.h"
#include "Trade/VXTrade/Position/ArbPositions.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "Trade/VXTrade/Strategy/OrderRules.h"
#include "Trade/VXTrade/TradeCodes/CTPCodesSocket.h"
#include "Trade/VXTrade/TradeCodes/CTPTradeStatuses.h"
#include "Trade/VXTrade/TradeDates.h"
#include "TradeUI/DlgTrade/DlgTradeConfirm.h"
#include "TradeUI/DlgTrade/DlgTradeHooks.h"
#include "TradeUI/DlgSetting/DlgTradeConfigure.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/WinDock/UIBaseFactory.h"
#include "VXQuotation/CTP/CTPQuota.h"
#include "VXQuotation/CTP/CTPQuoteAddrs.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/VXQuotation.h"
#include "VXQuotation/Vexo/Parser/VexoProtocolParsers.h"
#include "VXUpdate/UpdateConfigs.h"
#include "VXUpdate/VXUpdate.h"

namespace HalvaneMain {
namespace {

StepTrace g_trace;

// Each shutdown step runs under its name, so that a recorder sees the order.
void step(const char* name, const std::function<void()>& body) {
    if (g_trace) g_trace(name);
    body();
}

using ExitCallbacks = std::vector<std::function<void()>>;

// The order panels' options button opens the trade settings over the panel's
// window; the condition-order opener stays as it was installed.
void installTradeSettingsOpener() {
    DlgTradeHooks::setTradeSettings([](VXUIBase* view) {
        DlgTradeConfigure dialog(view ? view->getWnd() : nullptr, Configs::getInstance());
        dialog.run();
    });
}


// Start-up step 11: true when the process must leave (an installation ran,
// or the update notice ended the program).
bool checkPendingUpdate(HalvaneApp& app) {
    VXUpdate& update = VXUpdate::getInstance();
    if (update.checkPendingUpdate()) return true;
    // A downloaded version newer than this program: the notice asks whether
    // to install it now; its main button ends the start-up.
    if (Version(update.version.load()) > app.getAppVersion()) return DlgUpdate::run(nullptr) == DlgResult::Yes;
    return false;
}

// The steps of the installation's edition profile and data folder; false
// after the box was shown.
bool loadProfileAndData() {
    PathConfig& paths = PathConfig::getInstance();
    Configs& configs = Configs::getInstance();
    char license[kMaxPath];
    // A cut path could name some other file: refused like an unreadable profile.
    const bool cut = formatMaxPath(license, "%s/%s", paths.dirCfgA(), "License") < 0;
    if (cut) VX_ASSERT_FAIL();
    if (cut || !*paths.dirCfgA() || !configs.loadLicense(license)) {
        startupBox(Configs::kLicenseLoadFailed, kErrorCaption);
        return false;
    }
    paths.setUseLocalDataPath(configs.useLocalDataPath);
    // A data folder whose path does not fit is a configuration failure: a cut
    // path would put the user's files somewhere else.
    if (!paths.chooseDataRoot() || !paths.setDataRoot()) {
        std::wstring where = configs.useLocalDataPath ? std::wstring(paths.dirRootW()) : L"LOCALAPPDATA/Halvane";
        if (const char* local = std::getenv("LOCALAPPDATA"); local && !configs.useLocalDataPath)
            where = to_wideFromUtf8(local) + L"/Halvane";
        startupBox(std::wstring(Configs::kConfigLoadFailed) + where, kErrorCaption);
        return false;
    }
    std::wstring failed = configs.load();
    if (failed.empty()) {
        // The updater's settings lie beside the server file; a bad file only
        // leaves the updater without servers.
        char update[kMaxPath];
        if (formatMaxPath(update, "%s/%s", paths.dirCfgA(), "Update.json") < 0) VX_ASSERT_FAIL();
        else UpdateConfigs::getInstance().load(update);
    }
    if (failed.empty()) failed = configs.loadUserConfigs();
    if (!failed.empty()) {
        startupBox(std::wstring(Configs::kConfigLoadFailed) + failed, kErrorCaption);
        return false;
    }
    // The sound slots: the installation's defaults, then the user's choices.
    AudioPlayer& player = AudioPlayer::getInstance();
    player.load(configs.getInstallGlobal());
    player.loadFromSettings(configs.global().doc());
    return true;
}

void startLog() {
    if (!vx::log::createLogger(vx::log::mainHolder(), "Halvane", PathConfig::getInstance().dirLogA(), true))
        startupBox(kErrorCaption, kLoggerFailedCaption);  // text and caption the other way round
    VXLOG_INFO("===== Start App ...");
    if (AppFlags::isDebugMode()) VXLOG_INFO("== Debug Mode ==");
}

// The catalogue lets its snapshot go and forgets every instrument.
void emptyCatalogue() {
    CodeInfos& codes = CodeInfos::getInstance();
    codes.setTradeCodeInfos(0, nullptr);
    codes.clearCodes();
    codes.setOwnCodes(false);
}

void runExitCallbacks(ExitCallbacks& callbacks) {
    for (auto& callback : callbacks) callback();
    callbacks.clear();
}

// Steps 19 to 25, both shutdowns.
int commonTail(HalvaneApp& app, ExitCallbacks& callbacks, int code) {
    step("exit callbacks", [&] { runExitCallbacks(callbacks); });
    step("AudioPlayer stop", [] { AudioPlayer::getInstance().stop(); });
    step("CTPTradeStatusesGlobal reset", [] { CTPTradeStatusesGlobal::getInstance().reset(); });
    step("AccountMgr clear again", [&] {
        AccountMgr::getInstance().clear();
        // The store is closed: the manager lets it go before the statics end.
        AccountMgr::getInstance().attachStore(nullptr);
        app.setExiting();
        VXThreadPool::getInstance().stop();
    });
    step("VXAppBase exit", [&] {
        code = app.exit(code);
        CompanyMsgCenter::getInstance().attachUIThread(nullptr);  // the queue is gone with the application
    });
    step("LastOrderInfos clear", [] { LastOrderInfos::getInstance().clear(); });
    VXLOG_INFO("===== Exit App ...");
    app.spawnIfRestarting();
    return code;
}

int earlyShutdown(HalvaneApp& app, ExitCallbacks& callbacks, int code) {
    step("AccountMgr exit", [] { AccountMgr::getInstance().exit(); });
    step("VXQuotation stop", [] { VXQuotation::getInstance().stop(); });
    step("CompanyMsgCenter stop", [] { CompanyMsgCenter::getInstance().stop(); });
    // The store opens in the account's folder: without a login there is none.
    step("LocalData shutdown", [] {
        if (PathConfig::getInstance().hasAccount()) LocalData::getInstance().shutdown();
    });
    step("CodeInfos clear", [] { emptyCatalogue(); });
    return commonTail(app, callbacks, code);
}

// The user agreement of the help menu, until it is accepted once; accepting
// saves the configuration, refusing ends the program.
bool agreementAccepted() {
    Configs& configs = Configs::getInstance();
    const MenuHelp::Item* item = MenuHelp::getInstance().agreement();
    if (!item || configs.isAgreementAccepted()) return true;
    {
        DlgAgreeWeb page(nullptr, item->text, item->link);
        page.run();
    }
    if (!configs.isAgreementAccepted()) return false;
    if (!configs.save()) VXLOG_WARN("the accepted agreement could not be saved");
    return true;
}

int normalShutdown(HalvaneApp& app, ExitCallbacks& callbacks, std::unique_ptr<MainWnd>& mainWnd,
                   SleepWatch& sleepWatch, int code) {
    step("main window destroyed", [&] {
        // The resume notice belongs to the main window's life.
        sleepWatch.stop();
        mainWnd.reset();
        // The list's last write: a delayed one still waiting runs now, and
        // nothing writes it after the window is gone.
        LayoutManager::getInstance().saveAtExit();
        app.setExiting();
        VXLOG_INFO("===== Start Exit App ...");
    });
    step("ConditionRules pause", [] { ConditionRules::getInstance().stop(); });
    step("AccountMgr exit", [] { AccountMgr::getInstance().exit(); });
    step("VXQuotation stop", [] { VXQuotation::getInstance().stop(); });
    step("HVClientLink stop", [] { HVClientLink::getInstance().stop(); });
    step("ArbPositions save", [] {
        ArbPositions& arb = ArbPositions::getInstance();
        arb.saveOrders();
        arb.save();
    });
    step("ConditionRules save", [] { ConditionRules::getInstance().save(); });
    step("QueueEvents and pool stop", [] {
        QueueEvents::getInstance().stop();
        VXThreadPool::getInstance().stop();
    });
    step("AccountMgr save", [] {
        AccountMgr& accounts = AccountMgr::getInstance();
        accounts.save();
        accounts.saveSPLs();
    });
    step("LocalData shutdown", [] { LocalData::getInstance().shutdown(); });
    step("CompanyMsgCenter stop", [] { CompanyMsgCenter::getInstance().stop(); });
    step("AccountMgr clear", [] { AccountMgr::getInstance().clear(); });
    step("OrderRules save", [] { OrderRules::getInstance().save(); });
    step("ArbPositions clearOrders", [] { ArbPositions::getInstance().clearOrders(); });
    step("VexoProtocolParsers release", [] { VexoProtocolParsers::getInstance().release(); });
    step("CodeInfos save", [] {
        CodeInfos::getInstance().saveJson();
        emptyCatalogue();
    });
    step("TradeCodesReceiver clear", [] { TradeCodesReceiver::getInstance().clear(); });
    return commonTail(app, callbacks, code);
}

}  // namespace

void setStepTrace(StepTrace trace) { g_trace = std::move(trace); }

void startupBox(const std::wstring& text, const wchar_t* caption) {
    VXLOG_ERR("start-up box {}: {}", to_utf8String(caption ? caption : L""), to_utf8String(text));
    UIPlatform::get().messageBox(text, caption ? caption : L"");
}

}  // namespace HalvaneMain

int wWinMain(HINSTANCE instance, HINSTANCE, const wchar_t*, int) {
    using namespace HalvaneMain;
    HalvaneApp* appPtr = HalvaneApp::get();
    if (!appPtr) {
        VX_ASSERT_FAIL();
        return kExitAppInit;
    }
    HalvaneApp& app = *appPtr;

    AppFlags::readMarkerFiles();
    PathConfig& paths = PathConfig::getInstance();
    paths.setInstallFolders();
    app.setInstance(instance);
    installFailureHandlers(paths.dirDataRootA());

    ExitCallbacks callbacks;
    // The hub hands its deliveries to this thread's event queue from now on.
    CompanyMsgCenter& hub = CompanyMsgCenter::getInstance();
    hub.attachUIThread(&app.uiThread());
    hub.installReactions();
    if (!loadProfileAndData()) return kExitConfig;
    startLog();

    static_assert(kExitNoDisplay == VXAppBase::kNoDisplay);
    if (int rc = app.init()) return rc;

    if (checkPendingUpdate(app)) return earlyShutdown(app, callbacks, kExitOk);
    VXUpdate::getInstance().startConnect();
    callbacks.push_back([] { VXUpdate::getInstance().stop(); });
    AudioPlayer::getInstance().start();

    VXQuotation::getInstance();
    if (!CTPQuota::loadDLL()) {
        showError(nullptr, CTPQuota::loadFailureText().c_str());
        return earlyShutdown(app, callbacks, kExitOk);
    }
    {
        CTPQuoteAddrs& fronts = CTPQuoteAddrs::getInstance();
        fronts.loadFromConfigs();
        std::lock_guard lock(fronts.mutex());
        fronts.startPings(false);
    }

    switch (const int result = DlgLogin::run()) {
        case 2: break;
        case 4: return earlyShutdown(app, callbacks, kExitOk);
        case 1:
            showError(nullptr, kLoginWindowFailed);
            return earlyShutdown(app, callbacks, kExitLoginWindow);
        default:
            VXLOG_WARN("login window result {}", result);
            VX_ASSERT_FAIL();
            break;
    }

    if (!agreementAccepted()) return earlyShutdown(app, callbacks, kExitOk);

    {
        TradeDates& dates = TradeDates::getInstance();
        const auto& times = Configs::getInstance().tradeServerOnLineTimes;
        if (times.empty()) VX_ASSERT_FAIL();
        dates.setTradeTimes(std::vector<TradeDates::OnLineTime>(times.begin(), times.end()));
        dates.startTimerTradeOnLine();
        callbacks.push_back([] { TradeDates::getInstance().stopTimers(); });
    }
    OrderRules::getInstance().load();
    installOrderConfirmHooks();
    installPositionLookup();
    installTradeSettingsOpener();
    installForQuoteRecordsOpener();
    setBlockCustomOpener(&showBlockCustom);
    setBlockArbCustomOpener(&showBlockArbCustom);
    Blocks::getInstance().loadCustomBlocks();
    // Every panel library lists its panels in the factory's table before a layout
    // names them.
    registerAccountsTestPage();
    registerLogPanels();
    registerReportPanels();
    registerTradePanels();
    registerQuotePanels();
    installEditionPanelTitles();
    installUIBaseFactory();

    const LayoutInfoPtr layout = LayoutManager::getInstance().load();
    if (!layout) {
        showError(nullptr, kLayoutFailed);
        VXQuotation::getInstance().stop();
        return earlyShutdown(app, callbacks, kExitLayout);
    }
    AccountMgr::getInstance().login();
    auto mainWnd = std::make_unique<MainWnd>(layout);
    mainWnd->showByLayout();
    VXLOG_INFO("main window shown");
    app.onMainWndShown();
    HVClientLink::getInstance().start();
    // The main window hears of sleep and resume; after a resume the quotes and
    // every account reconnect. Without a system bus there is no notice and the
    // user logs in again by hand.
    SleepWatch sleepWatch;
    sleepWatch.start(&MainWnd::postPowerEvent);

    const int code = app.uiThread().run();
    return normalShutdown(app, callbacks, mainWnd, sleepWatch, code);
}
