#include "VXUpdate/VXUpdate.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXTiming.h"
#include "VXConfig/Paths.h"
#include "VXUtility/Json/JDoc.h"

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kPipeInstall = 3;
constexpr uint8_t kPipeDownloaded = 4;
constexpr uint8_t kPipeInstalled = 5;

// Moves a file over an existing destination; across file systems by copy and
// delete. The error text is the system's.
bool moveReplacing(const fs::path& from, const fs::path& to, std::string& error) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return true;
    if (ec != std::errc::cross_device_link) {
        error = ec.message();
        return false;
    }
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::remove(from, ec);
    if (ec) error = ec.message();
    return !ec;
}

}  // namespace

VXUpdate& VXUpdate::getInstance() {
    // The log registry outlives the updater, which logs while it stops.
    vx::log::touchRegistry();
    static VXUpdate update(UpdateConfigs::getInstance(),
                           Folders{PathConfig::getInstance().dirUpdateA(), PathConfig::getInstance().dirRootA()});
    return update;
}

VXUpdate::VXUpdate(const UpdateConfigs& configs, Folders folders)
    : SocketThread(m_sendRing, m_recvChunks), m_folders(std::move(folders)) {
    m_reconnectDelay = profileMs(&TimingProfile::updateCheckPeriod);
    vx::log::initLogging();
    for (const UpdateServerInfoPtr& server : configs.servers) {
        if (!server) continue;
        m_servers.add(server->host.c_str(), server->port);
    }
    m_updateName = configs.updateName.substr(0, 8);
    m_appName = configs.appName.substr(0, 8);
    m_requestTimeout = configs.timeOutMs > 0 ? static_cast<uint32_t>(configs.timeOutMs) : 1000;
    m_brokerId = configs.brokerId;
    std::error_code ec;
    if (!m_folders.update.empty()) fs::create_directories(m_folders.update, ec);
    // One updater per process; a test's earlier one gives its name up.
    spdlog::drop("VXUpdate");
    if (!vx::log::createLogger(m_log, "VXUpdate", m_folders.update + "/.log", false))
        VXLOG_ERR("[update] log not created: {}", m_log.error);
}

VXUpdate::~VXUpdate() {
    // Normally the exit callback has stopped it already.
    if (!m_stopped) stop();
    waitConnectLoops();
    if (m_log.logger && spdlog::get("VXUpdate") == m_log.logger) spdlog::drop("VXUpdate");
}

void VXUpdate::setHooks(UpdateHooks hooks) { m_hooks = std::move(hooks); }

uint32_t VXUpdate::profileMs(std::chrono::milliseconds TimingProfile::*member) {
    return static_cast<uint32_t>((TimingProfile::getInstance().*member).count());
}

Version VXUpdate::appVersion() const {
    return m_hooks.appVersion ? m_hooks.appVersion() : Version();
}

std::vector<UpdateFileInfoPtr> VXUpdate::files() const {
    std::lock_guard lk(m_listLock);
    return m_files;
}

std::vector<UpdateFileInfoPtr> VXUpdate::pendingFiles() const {
    std::lock_guard lk(m_listLock);
    return m_pending;
}

void VXUpdate::load() {
    JDoc doc;
    doc.load(statePath().c_str());
    const JValue root = doc.root();
    const JValue upd = root.get("Updating");
    updating = upd.isBool() && upd.toBool();
    const JValue ver = root.get("Version");
    Version v = Version::fromString(ver.isStr() ? ver.toStr() : "");
    if (v.value == 0) v = appVersion();
    version = v.value;
    const JValue date = root.get("VersionDate");
    versionDate = date.isUInt() && date.toUInt() <= UINT32_MAX ? static_cast<uint32_t>(date.toUInt()) : 0;
    const JValue last = root.get("LastVersion");
    lastVersion = Version::fromString(last.isStr() ? last.toStr() : "").value;

    std::vector<UpdateFileInfoPtr> all;
    std::vector<UpdateFileInfoPtr> pending;
    if (const JValue list = root.get("Files"); list.isArr()) {
        for (const JValue item : JArr(list)) {
            auto file = std::make_shared<UpdateFileInfo>();
            if (!file->fromJson(item)) continue;
            all.push_back(file);
            if (!file->isDownloaded()) pending.push_back(file);
        }
    }
    std::stable_sort(all.begin(), all.end(), pathLess);
    std::stable_sort(pending.begin(), pending.end(), pathLess);
    std::lock_guard lk(m_listLock);
    m_files = std::move(all);
    m_pending = std::move(pending);
}

void VXUpdate::save() {
    logInfo("save");
    std::error_code ec;
    fs::create_directories(m_folders.update, ec);
    JDocMut doc;
    doc.create();
    {
        std::lock_guard lk(m_listLock);
        JArrMut list = doc.addArr("Files");
        for (const UpdateFileInfoPtr& file : m_files) {
            JObjMut obj = list.addObj();
            file->toJson(obj);
        }
    }
    doc.addBool("Updating", updating.load());
    doc.addStr("Version", Version(version.load()).toStringA());
    doc.addUInt("VersionDate", versionDate.load());
    doc.addStr("LastVersion", Version(lastVersion.load()).toStringA());
    if (!doc.save(statePath().c_str())) logError("save {} failed", statePath());
}

bool VXUpdate::checkPendingUpdate() {
    std::lock_guard lk(m_checkLock);
    if (m_stopped || !m_hooks.isPipeMaster || !m_hooks.isPipeMaster()) {
        enabled = false;
        return false;
    }
    load();
    logInfo("===== start client:{}, downloaded:{}", appVersion().toStringA(), Version(version.load()).toStringA());
    enabled = true;
    if (!updating) return false;
    if (!resumeUpdate()) {
        if (m_hooks.showError) m_hooks.showError(L"更新失败，程序将自动重启");
        // The restarted program must not meet the same failure at once and
        // restart again: it starts as the running version, and the update
        // notice offers the downloaded release again.
        updating = false;
        save();
        if (m_hooks.restartProgram) m_hooks.restartProgram();
    }
    return true;
}

bool VXUpdate::startAsMaster() {
    std::lock_guard lk(m_checkLock);
    // After the exit callback nothing starts again.
    if (m_stopped) return false;
    load();
    logInfo("===== start client:{}, downloaded:{}", appVersion().toStringA(), Version(version.load()).toStringA());
    enabled = true;
    startConnect();
    return true;
}

void VXUpdate::requestInstall() {
    if (!enabled) {
        if (m_hooks.sendToMaster) m_hooks.sendToMaster(kPipeInstall);
        return;
    }
    if (Version(version.load()) <= appVersion()) return;
    if (updating.exchange(true)) return;
    resumeUpdate();
}

bool VXUpdate::installFile(const UpdateFileInfoPtr& file, const std::string& backupFolder,
                           std::vector<UpdateFileInfoPtr>& moved) {
    const fs::path local = file->localPath(m_folders.update);
    const fs::path target = fs::path(m_folders.installRoot) / file->path;
    const fs::path backup = fs::path(backupFolder) / file->path;
    std::error_code ec;
    fs::create_directories(backup.parent_path(), ec);
    std::string error;
    struct stat old {};
    const bool hadTarget = ::stat(target.c_str(), &old) == 0;
    if (hadTarget) {
        if (fs::exists(backup, ec)) {
            if (fs::remove(backup, ec)) logInfo("remove backup {}", backup.string());
            else logError("remove backup {} failed", backup.string());
        }
        if (!moveReplacing(target, backup, error)) {
            logError("rename {}, {} failed. {}", target.string(), backup.string(), error);
            VX_ASSERT_FAIL();
            return false;
        }
    }
    logInfo("rename {}, {}", local.string(), target.string());
    fs::create_directories(target.parent_path(), ec);
    if (!moveReplacing(local, target, error)) {
        logError("rename {}, {} failed. {}", local.string(), target.string(), error);
        VX_ASSERT_FAIL();
        if (hadTarget && !moveReplacing(backup, target, error))
            logError("restore {} failed. {}", target.string(), error);
        return false;
    }
    // An executable stays executable.
    if (hadTarget) ::chmod(target.c_str(), old.st_mode & 07777);
    file->installed = true;
    moved.push_back(file);
    return true;
}

void VXUpdate::rollBack(const std::vector<UpdateFileInfoPtr>& moved, const std::string& backupFolder) {
    std::string error;
    std::error_code ec;
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        const UpdateFileInfoPtr& file = *it;
        const fs::path target = fs::path(m_folders.installRoot) / file->path;
        const fs::path backup = fs::path(backupFolder) / file->path;
        // The new copy goes back to the update folder for the next attempt.
        if (!moveReplacing(target, file->localPath(m_folders.update), error))
            logError("restore {} failed. {}", target.string(), error);
        if (fs::exists(backup, ec) && !moveReplacing(backup, target, error))
            logError("restore {} failed. {}", target.string(), error);
        else
            logInfo("restore {}", target.string());
        file->installed = false;
    }
}

bool VXUpdate::resumeUpdate() {
    if (!updating) VX_ASSERT_FAIL();
    logInfo("update");
    const Version running = appVersion();
    const std::string backupFolder = m_folders.update + "/.backup/" + running.toStringA();
    std::error_code ec;
    fs::create_directories(backupFolder, ec);
    if (!fs::is_directory(backupFolder, ec)) {
        logError("create {}", backupFolder);
        VX_ASSERT_FAIL();
        return false;
    }
    // A running check may add entries meanwhile: walk a copy.
    const std::vector<UpdateFileInfoPtr> list = files();
    std::vector<UpdateFileInfoPtr> moved;
    bool failed = false;
    for (const UpdateFileInfoPtr& file : list) {
        if (file->installed || !fs::exists(file->localPath(m_folders.update), ec)) continue;
        if (!file->checkFile(m_folders.update)) {
            // Changed since it was downloaded: fetch it again.
            logError("check file invalid {}", file->path);
            fs::remove(file->localPath(m_folders.update), ec);
            std::lock_guard lk(m_listLock);
            file->clearDownloadInfo();
            const auto at = std::upper_bound(m_pending.begin(), m_pending.end(), file, pathLess);
            if (std::find(m_pending.begin(), m_pending.end(), file) == m_pending.end()) m_pending.insert(at, file);
            continue;
        }
        if (!installFile(file, backupFolder, moved)) {
            failed = true;
            break;
        }
    }
    if (!failed && m_hooks.setExeVersion && !m_hooks.setExeVersion(Version(version.load()))) {
        logError("version {} not written", Version(version.load()).toStringA());
        failed = true;
    }
    if (failed) {
        rollBack(moved, backupFolder);
        save();
        return false;
    }
    lastVersion = running.value;
    if (m_hooks.markNewVersionInstalled) m_hooks.markNewVersionInstalled();
    // The other instances hear of the installation before this one leaves
    // the master role: leaving closes their connections.
    if (m_hooks.sendToSlaves) {
        const auto payload = updwire::versionBytes(version.load());
        m_hooks.sendToSlaves(kPipeInstalled, payload.data(), payload.size());
    }
    if (m_hooks.leavePipeMaster) m_hooks.leavePipeMaster();
    CompanyMsgCenter::getInstance()._post(CompanyMsgCenter::kMsgVersionInstalled);
    logInfo("updated {} ==> {}", Version(lastVersion.load()).toStringA(), Version(version.load()).toStringA());
    updating = false;
    save();
    if (m_state == ListingFiles) VX_ASSERT_FAIL();
    reportVersion("", "");
    if (m_hooks.restartProgram) m_hooks.restartProgram();
    return true;
}

void VXUpdate::waitConnectLoops() {
    std::unique_lock lk(m_loopLock);
    m_loopCv.wait(lk, [&] { return m_loops == 0; });
}

void VXUpdate::stop() {
    m_stopped = true;
    logInfo("***** stop");
    enabled = false;
    m_loopCv.notify_all();
    m_closedByUs = true;
    close();
    waitRecvThread();
    waitConnectLoops();
    ++m_requestGen;
    m_requestTimer.stop();
    m_heartbeatTimer.stop();
    m_saveTimer.stop();
    std::lock_guard lk(m_addrLock);
    m_servers = NetAddrList();
}

void VXUpdate::onUpdateFinished(bool news) {
    m_state = Finished;
    closeConnection();
    m_reconnectDelay = profileMs(&TimingProfile::updateCheckPeriod);
    if (news) {
        if (!m_newest) {
            VX_ASSERT_FAIL();
        } else {
            version = m_newest->version.value;
            versionDate = m_newest->date;
            logInfo("has newer {}", m_newest->versionText);
            if (m_hooks.sendToSlaves) {
                const auto payload = updwire::versionBytes(version.load());
                m_hooks.sendToSlaves(kPipeDownloaded, payload.data(), payload.size());
            }
            CompanyMsgCenter::getInstance()._post(CompanyMsgCenter::kMsgUpdateDownloaded);
        }
    }
    save();
}
