#pragma once
// The one application object: the toolkit's application base (UI thread,
// window classes, event queue, themes) and the trade side's view of the
// application. It owns the program's versions: the version it started as
// (fixed once onInit has run, so readable from any thread after that) and
// the installed one, read afresh from the working folder's "version" file.
//
// It owns the instance pipe and answers its callbacks, and hands the
// self-updater what the updater needs of the application (versions, pipe,
// restart) before the updater's start-up check runs.

#include <atomic>
#include <string>

#include "Halvane/Controls/Themes.h"
#include "Halvane/Pipe/AppPipe.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/TradeAppBase.h"
#include "VXCtrl/VXApp.h"

class HalvaneApp : public VXAppBase, public TradeAppBase, public SocketPipe::INotify {
public:
    static constexpr int kQuoteServersFailed = 2;
    static constexpr const wchar_t* kQuoteServersFailedText = L"服务器地址配置文件加载失败";
    static constexpr const char* kVersionFile = "version";
    static constexpr const char* kProgramName = "Halvane";

    HalvaneApp();
    ~HalvaneApp() override;

    // The application object of the process, or null.
    static HalvaneApp* get();

    int onInit() override;
    // Asks the main window to close when it exists.
    void requestClose() override;
    void stop() override;
    void freeTheme() override;

    // The file version (compiled in), then the version the program runs as:
    // the installed one. onInit's version step.
    void readVersions();
    // onInit's icon step: Res/Icon.png for the window classes, a warning without it.
    void loadIcon();
    // The version the program started as; an "assert" while it is 0.
    const Version& getAppVersion() const;
    const std::wstring& getAppVersionText() const { return m_appVersionText; }
    Version getFileVersion() const { return m_fileVersion; }
    // The installed version: the first line of "version" in the working
    // folder, else the file version.
    Version getExeVersion() const;
    // Replaces "version" in the working folder with "a.b.c.d"; false when it
    // could not be written.
    bool setExeVersion(const Version& version);

    bool isNewVersionInstalled() const { return m_newVersionInstalled.load(); }
    void setNewVersionInstalled() { m_newVersionInstalled.store(true); }

    // Asks the main window to close through the UI queue; the new process is
    // started at the end of the shutdown (spawnIfRestarting), when this one
    // no longer holds its files and locks.
    void restart();
    bool isRestartRequested() const { return m_restartRequested.load(); }
    // Starts the program of the executable's folder when restart was asked;
    // false when the spawn failed or nothing was asked.
    bool spawnIfRestarting();

    // Once, on the login flow's worker after the login: the user's
    // instruments and today's orders come back from the account's folder.
    void restoreAfterLogin();
    // The start-up confirmation over the main window. Asked for before the
    // main window exists (the login window's loop runs the queued task), it
    // waits for onMainWndShown. UI thread.
    void showStrategyStartup();
    void onMainWndShown();
    // Runs the task now when the main window is shown, else once it is.
    void whenMainShown(UiTask task);

    // SocketPipe::INotify: the pipe's callbacks, forwarded to the pipe's
    // application messages.
    void checkVersion() override;
    void onSlaveReceived(const uint8_t head[2], const uint8_t* payload) override;

    AppPipe& pipe() { return m_pipe; }
    // "升级" of the help menu: the master's updater checks now; another
    // instance asks its master over the pipe.
    void requestUpdateCheck();

protected:
    // TradeAppBase: tasks for the UI thread, posted to its event queue.
    void queueUiTask(UiTask task) override;
    void addSettlementAccount(const std::shared_ptr<AccountBase>& account, bool confirmedAutomatically) override;
    void confirmConvertToConditionRule(const std::shared_ptr<RootSmartOrderBase>& root) override;
    void addTradingNotice(const std::shared_ptr<AccountBase>& account,
                          const std::shared_ptr<const std::wstring>& notice) override;

private:
    // onInit step 1: binds the updater, hands it its hooks, starts the pipe.
    void startPipe();
    // onInit step 8: a slave asks its master for the updater's version.
    void queryMasterVersion();
    // stop's pipe step, and onInit's when it fails after the pipe started:
    // no pipe thread may outlive the application object.
    void stopPipe();
    static AppPipe::PostFn pipePost();

    Version m_fileVersion;
    Version m_appVersion;
    std::wstring m_appVersionText;
    std::atomic<bool> m_newVersionInstalled{false};
    std::atomic<bool> m_restartRequested{false};
    bool m_startupPending = false;  // the start-up window waits for the main window; UI thread
    // The statement and notice windows of a login wait for the main window, so
    // that they open over it (and the confirmation can disable it); UI thread.
    std::vector<UiTask> m_afterMainShown;
    // Closes of clients and restarts go through the ordered event worker.
    AppPipe m_pipe;
    // The application theme, from onInit to freeTheme; the toolkit's current
    // theme points into it meanwhile.
    std::unique_ptr<MainThemes> m_mainTheme;
};
