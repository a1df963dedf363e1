#pragma once
// The self-updater: one process-wide object that, on the master instance of
// the instance pipe only, checks the update server for newer releases,
// downloads their files into the update folder, keeps its state in
// ".update" and installs the downloaded files before the program restarts
// into the new version.
//
// An installation may be cut short at any point (power loss, kill -9), and
// the program it leaves must still start: the state file names the files of
// the installation before the first one changes; each old file is copied to
// the backup and each new one is copied beside its target and renamed over
// it, so every program file is whole, old or new. The next start finishes
// the installation or undoes it from the backups.
//
// Threads: the check runs on a connect thread per started check, then on the
// socket thread's receive thread (replies, under the package lock) and on
// timer threads (heartbeat, request time-out, reconnect, throttled save). The
// list lock guards the file lists. Installation runs on the thread that asks
// for it (start-up, UI, a pool worker for pipe message 3).
//
// Lifetime: getInstance builds it from the settings and the folder table on
// first use; stop (the first exit callback) ends every check and its threads.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Include/Thread/Timer.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXQuotation/Vexo/NetAddr.h"
#include "VXQuotation/Vexo/SocketThread.h"
#include "VXUpdate/UpdateConfigs.h"
#include "VXUpdate/UpdateFrames.h"
#include "VXUpdate/UpdateHooks.h"
#include "VXUpdate/UpdateInfos.h"
#include "VXUpdate/UpdatePackage.h"
#include "VXUtility/Zip/UnZip.h"

struct TimingProfile;
class JValue;
class JDocMut;

enum UpdateState : int32_t {
    Idle = 0,
    Connecting = 1,
    Connected = 2,
    LoggingIn = 3,
    ListingVersions = 5,
    ListingFiles = 7,
    Downloading = 9,
    Finished = 11,
    Stopped = 14,
};

class VXUpdate : public SocketThread {
public:
    using PackageData = UpdatePackage;

    // Where the updater keeps and puts its files.
    struct Folders {
        std::string update;       // downloaded files, ".update", ".backup", ".log"
        std::string installRoot;  // installed files
    };

    // The file being downloaded.
    class FileDownload {
    public:
        // Takes the entry; resumes its partial copy when the copy's size equals
        // the downloaded length, else starts it from 0.
        void open(const UpdateFileInfoPtr& file, const std::string& updateFolder);
        void setInfo(const updwire::FileInfo& info);
        // Appends a chunk; true when the file is complete. A chunk that does
        // not continue the file exactly (offset other than the downloaded
        // length, or beyond the size) starts the file again from 0.
        bool addData(const updwire::FileData& chunk, const std::string& updateFolder);
        void close();
        // A listed file of size 0 needs no download: its empty copy is made
        // with the listed time.
        static bool makeEmpty(const UpdateFileInfo& file, const std::string& updateFolder);

        const UpdateFileInfoPtr& file() const { return m_file; }
        uint32_t transferNo() const { return m_transferNo; }
        uint32_t size() const { return m_info.size; }
        bool hasInfo() const { return m_hasInfo; }

    private:
        UpdateFileInfoPtr m_file;
        std::ofstream m_out;
        uint32_t m_transferNo = 0;
        updwire::FileInfo m_info;
        bool m_hasInfo = false;
    };

    static VXUpdate& getInstance();

    // Builds an updater over the settings and folders (tests build their own).
    VXUpdate(const UpdateConfigs& configs, Folders folders);
    ~VXUpdate() override;

    // Set once by the application before checkPendingUpdate.
    void setHooks(UpdateHooks hooks);
    // Called at each step of an installation with the step's name ("saved",
    // "backup", "copy", "copying", "replaced", "version", "done"); the kill
    // tests end the process there.
    using InstallTrace = std::function<void(std::string_view step)>;
    void setInstallTrace(InstallTrace trace);

    // Start-up: on the pipe's master, loads the state and, when an
    // installation was under way, finishes it. True: start-up must end now.
    bool checkPendingUpdate();
    // This instance became master later: load, enable, connect.
    bool startAsMaster();
    // Starts an update check when enabled.
    void startConnect();
    // The install request of the update notice and of pipe message 3.
    void requestInstall();
    // Installs the downloaded files; true when it got through to the restart.
    bool resumeUpdate();
    void load();
    void save();
    // The first exit callback: ends the check and waits for its threads.
    void stop();

    // Fields other Parts read and write.
    std::atomic<bool> enabled{false};
    std::atomic<bool> updating{false};
    std::atomic<uint64_t> version{0};
    std::atomic<uint32_t> versionDate{0};
    std::atomic<uint64_t> lastVersion{0};

    UpdateState state() const { return m_state.load(); }
    uint32_t reconnectDelay() const { return m_reconnectDelay.load(); }
    const Folders& folders() const { return m_folders; }
    std::string statePath() const { return m_folders.update + "/.update"; }
    // Copies of the file lists (tests and diagnostics).
    std::vector<UpdateFileInfoPtr> files() const;
    std::vector<UpdateFileInfoPtr> pendingFiles() const;

    // Request builders: each queues its frame and wakes the send thread.
    void login();
    void reqVersionList();
    void reqFileList(const UpdateVerInfo& entry);
    void reqDownloadFile(const UpdateFileInfo& file);
    void reportVersion(const std::string& fromText, const std::string& toText);
    void sendFileDone();
    void sendHeartbeat();

    // One complete package (the receive thread, under the package lock; also
    // the fuzz target's way in).
    void onPackReceived(const PackageData& package);

protected:
    void onConnected() override;
    void onReceived(uint32_t count) override;
    void onClosed(bool byPeer) override;
    bool connectAllowedUnsafe() const override { return enabled.load(); }

private:
    // Connect loop (its own thread) and the thread that runs it.
    void _connect();
    void startConnectThread();
    void waitConnectLoops();
    void queue(const updwire::Bytes& frame);

    bool reqNextFileList();
    void finishFileList();
    void addFile(const UpdateFileInfoPtr& file);
    void downloadFiles();
    bool downloadNextFile();
    bool checkDownloadedFile();
    void onUpdateFinished(bool news);
    void onFileDone();
    void startRequestTimer();
    void onRequestTimer(bool second);
    void onRequestTimeout();
    // Closes once the queued requests have gone out (bounded wait).
    void closeConnection();
    void onServerMessage(const PackageData& package);
    void onFilePackage(const PackageData& package);
    void onVersionPage(const PackageData& package);
    void onFilePage(const PackageData& package);

    // One file of the installation under way; hadTarget: an old file was
    // installed there (undoing restores it, else removes the new one).
    struct InstallEntry {
        UpdateFileInfoPtr file;
        bool hadTarget = false;
    };

    // Installation steps.
    std::vector<InstallEntry> planInstallation();
    bool installFile(const InstallEntry& entry, const std::string& backupFolder);
    // True when every program file of the plan is old again.
    bool undoInstallation(const std::vector<InstallEntry>& plan, const std::string& backupFolder);
    void readInstalling(const JValue& root);
    void writeInstalling(JDocMut& doc) const;
    void trace(std::string_view step) const {
        if (m_trace) m_trace(step);
    }

    Version appVersion() const;
    // A time constant of the timing profile as it is now, in milliseconds.
    static uint32_t profileMs(std::chrono::milliseconds TimingProfile::*member);

    template <typename... Args>
    void logInfo(fmt::format_string<Args...> f, Args&&... args) {
        if (m_log.logger) m_log.logger->info(f, std::forward<Args>(args)...);
    }
    template <typename... Args>
    void logError(fmt::format_string<Args...> f, Args&&... args) {
        if (m_log.logger) m_log.logger->error(f, std::forward<Args>(args)...);
    }

    SendRing m_sendRing;
    RecvChunks m_recvChunks;

    const Folders m_folders;
    UpdateHooks m_hooks;
    std::string m_updateName;
    std::string m_appName;
    uint32_t m_requestTimeout = 1000;
    int32_t m_brokerId = 1888;

    std::mutex m_checkLock;
    std::mutex m_addrLock;  // the server rotation
    NetAddrList m_servers;
    std::vector<std::pair<std::string, uint16_t>> m_serverList;

    mutable std::mutex m_listLock;
    std::vector<UpdateFileInfoPtr> m_files;    // sorted by path
    std::vector<UpdateFileInfoPtr> m_pending;  // sorted by path, taken from the end
    // The installation under way, saved with "Updating" (empty: none began),
    // and the running version whose backup folder it fills.
    std::vector<InstallEntry> m_installing;
    std::string m_backupVersion;
    InstallTrace m_trace;

    std::atomic<UpdateState> m_state{Idle};
    std::atomic<uint32_t> m_reconnectDelay{3600000};

    // Receive thread and request timer, under the package lock.
    std::mutex m_packageLock;
    std::vector<UpdateVerInfoPtr> m_versions;
    UpdateVerInfoPtr m_newest;
    FileDownload m_download;
    std::unique_ptr<PackageData> m_package;
    UnZip m_unzip;
    bool m_secondWait = false;  // the request timer's second wait in ListingFiles
    // Stopping the request timer from the receive thread would wait for a
    // call that waits for the package lock: a timer call whose generation is
    // no longer current does nothing instead.
    std::atomic<uint64_t> m_requestGen{0};

    Timer m_heartbeatTimer;
    Timer m_requestTimer;
    Timer m_saveTimer;

    // Running connect loops; stop waits for them.
    std::mutex m_loopLock;
    std::condition_variable m_loopCv;
    int m_loops = 0;
    std::atomic<bool> m_stopped{false};
    // The updater closed the connection itself. A close it did not ask for is
    // the server's, even when a failed send noticed it before the receive did.
    std::atomic<bool> m_closedByUs{false};

    vx::log::LoggerHolder m_log;
};
