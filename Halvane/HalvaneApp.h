#pragma once
// The one application object: the toolkit's application base (UI thread,
// window classes, event queue, themes) and the trade side's view of the
// application. It owns the program's versions: the version it started as
// (fixed once onInit has run, so readable from any thread after that) and
// the installed one, read afresh from the working folder's "version" file.
//
// The instance pipe and the self-updater join it later through the named
// hooks startPipe, queryMasterVersion (onInit) and the entry function's
// updater steps; each does nothing yet.

#include <atomic>
#include <string>

#include "Include/VXFunctions.h"
#include "Trade/VXTrade/TradeAppBase.h"
#include "VXCtrl/VXApp.h"

class HalvaneApp : public VXAppBase, public TradeAppBase {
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

protected:
    // TradeAppBase: tasks for the UI thread, posted to its event queue.
    void queueUiTask(UiTask task) override;
    void addSettlementAccount(const std::shared_ptr<AccountBase>& account, bool confirmedAutomatically) override;

private:
    // Instance-pipe hooks of onInit (steps 1 and 8); the pipe fills them.
    void startPipe() {}
    void queryMasterVersion() {}

    Version m_fileVersion;
    Version m_appVersion;
    std::wstring m_appVersionText;
    std::atomic<bool> m_newVersionInstalled{false};
    std::atomic<bool> m_restartRequested{false};
};
