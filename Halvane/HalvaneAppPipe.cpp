// The application object's side of the instance pipe and the self-updater,
// and the hub's reaction to an installed version (it reaches the updater and
// the main window, above the hub's library, as the account logout does).

#include <string>
#include <utility>

#include "Halvane/Frame/MainWnd.h"
#include "Halvane/HalvaneApp.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Halvane/QueueEvents.h"
#include "Include/Thread/ThreadPool.h"
#include "Include/VXLog.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXUpdate/VXUpdate.h"

namespace {
constexpr const wchar_t* kRestartQuestion = L"程序已升级，是否现在重启？";
}  // namespace

AppPipe::PostFn HalvaneApp::pipePost() {
    return [](std::function<void()> task) { QueueEvents::getInstance().add(std::move(task)); };
}

void HalvaneApp::startPipe() {
    if (m_pipe.isStarted()) {
        VX_ASSERT_FAIL();
        return;
    }
    // The configuration is loaded by now: the updater can be built.
    VXUpdate& update = VXUpdate::getInstance();
    AppPipe::AppHooks appHooks;
    appHooks.appVersion = [this] { return getAppVersion(); };
    appHooks.exeVersion = [this] { return getExeVersion(); };
    appHooks.newVersionInstalled = [](Version version) {
        CompanyMsgCenter::getInstance().onNewVersionInstalled(version);
    };
    appHooks.runOnPool = [](std::function<void()> task) { VXThreadPool::getInstance().add(std::move(task)); };
    m_pipe.bind(update, std::move(appHooks));

    UpdateHooks hooks;
    hooks.appVersion = [this] { return getAppVersion(); };
    hooks.setExeVersion = [this](Version version) { return setExeVersion(version); };
    hooks.markNewVersionInstalled = [this] { setNewVersionInstalled(); };
    m_pipe.fillUpdateHooks(hooks);
    hooks.restartProgram = [this] { restart(); };
    hooks.showError = [](const std::wstring& text) { showError(nullptr, text.c_str()); };
    update.setHooks(std::move(hooks));

    const PathConfig& paths = PathConfig::getInstance();
    m_pipe.start(paths.dirExeW(), std::string(paths.dirUpdateA()) + "/port");
}

void HalvaneApp::queryMasterVersion() {
    if (m_pipe.state() == SocketPipe::Slave) m_pipe.sendToMaster(AppPipe::kVersion);
}

void HalvaneApp::requestUpdateCheck() {
    if (m_pipe.state() == SocketPipe::Slave) m_pipe.sendToMaster(AppPipe::kCheck);
    else VXUpdate::getInstance().startConnect();
}

void HalvaneApp::stopPipe() {
    if (!m_pipe.isStarted()) {
        VX_ASSERT_FAIL();
        return;
    }
    m_pipe.stop();
}

void HalvaneApp::checkVersion() { m_pipe.checkVersion(); }

void HalvaneApp::onSlaveReceived(const uint8_t head[2], const uint8_t* payload) {
    m_pipe.onSlaveReceived(head, payload);
}

void CompanyMsgCenter::onNewVersionInstalled(const Version& version) {
    VXUpdate::getInstance().version = version.value;
    HalvaneApp* app = HalvaneApp::get();
    if (app) {
        app->setNewVersionInstalled();
        // The box belongs to the main window: without one there is nobody to
        // ask, and the status bar offers the restart later.
        app->uiThread().post([app] {
            MainWnd* wnd = MainWnd::get();
            if (!wnd) return;
            // Yes restarts into the installed version: closing alone would
            // leave the user without a program after answering "restart".
            if (showConfirm(wnd, kRestartQuestion) && MainWnd::get()) app->restart();
        });
    }
    _post(kMsgVersionInstalled);
}
