/*
 * Sets the updater up, keeps its state on disk and starts and stops its work. checkPendingUpdate
 * and startAsMaster both load the state file under m_checkLock before they set enabled; the first
 * finishes an interrupted installation, the second begins connecting. onUpdateFinished records a
 * downloaded release, which requestInstall later compares with the running version before it
 * installs. The file lists are guarded by m_listLock, and once stop has set m_stopped neither
 * start method goes ahead.
 */
#include "VXUpdate/VXUpdate.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXTiming.h"
#include "VXConfig/Paths.h"
#include "VXUtility/Json/JDoc.h"

namespace fs = std::filesystem;

namespace {

// Sent by an instance whose updater is not enabled, to have the master install.
constexpr uint8_t kPipeInstall = 3;
// Sent by the master with the version bytes as payload once a release is downloaded.
constexpr uint8_t kPipeDownloaded = 4;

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
    // Names longer than 8 characters are cut, shorter ones stay as they are.
    m_updateName = configs.updateName.substr(0, 8);
    m_appName = configs.appName.substr(0, 8);
    // A timeout of 0 or below becomes 1000 ms.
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
    // The name is given up only while it still belongs to this object's logger; a later updater
    // may have registered its own under it.
    if (m_log.logger && spdlog::get("VXUpdate") == m_log.logger) spdlog::drop("VXUpdate");
}

void VXUpdate::setHooks(UpdateHooks hooks) { m_hooks = std::move(hooks); }

void VXUpdate::setInstallTrace(InstallTrace trace) { m_trace = std::move(trace); }

uint32_t VXUpdate::profileMs(std::chrono::milliseconds TimingProfile::*member) {
    return static_cast<uint32_t>((TimingProfile::getInstance().*member).count());
}

Version VXUpdate::appVersion() const {
    return m_hooks.appVersion ? m_hooks.appVersion() : Version();
}

// The list is copied, so a caller can walk it without the lock, but the records are shared and
// their fields may still change.
std::vector<UpdateFileInfoPtr> VXUpdate::files() const {
    std::lock_guard lk(m_listLock);
    return m_files;
}

std::vector<UpdateFileInfoPtr> VXUpdate::pendingFiles() const {
    std::lock_guard lk(m_listLock);
    return m_pending;
}

// Replaces the state in memory with the state file's. The pending list is not stored: it is
// rebuilt from the records whose downloaded count is below their size.
void VXUpdate::load() {
    JDoc doc;
    doc.load(statePath().c_str());
    const JValue root = doc.root();
    const JValue upd = root.get("Updating");
    updating = upd.isBool() && upd.toBool();
    const JValue ver = root.get("Version");
    Version v = Version::fromString(ver.isStr() ? ver.toStr() : "");
    // Without a stored version the running one counts as downloaded, so requestInstall finds
    // nothing newer to install.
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
    // Both lists must be sorted by path: readInstalling and planInstallation search them by
    // halving.
    std::stable_sort(all.begin(), all.end(), pathLess);
    std::stable_sort(pending.begin(), pending.end(), pathLess);
    {
        // Both lists are built outside the lock and swapped in together, so a reader does not meet
        // a half-loaded state.
        std::lock_guard lk(m_listLock);
        m_files = std::move(all);
        m_pending = std::move(pending);
    }
    // Has to follow the swap, because each planned path is looked up in m_files. It takes
    // m_listLock itself, hence the closed block above.
    readInstalling(root);
}

void VXUpdate::save() {
    logInfo("save");
    std::error_code ec;
    fs::create_directories(m_folders.update, ec);
    JDocMut doc;
    doc.create();
    {
        // Held for the file list only; writeInstalling below takes the same lock again.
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
    writeInstalling(doc);
    if (!doc.save(statePath().c_str())) logError("save {} failed", statePath());
}

// Gives true when an interrupted installation was taken up, whether it succeeded or not, and false
// when there was none or this instance is not the master.
bool VXUpdate::checkPendingUpdate() {
    std::lock_guard lk(m_checkLock);
    if (m_stopped || !m_hooks.isPipeMaster || !m_hooks.isPipeMaster()) {
        // From here requestInstall passes the request on to the master instead of installing.
        enabled = false;
        return false;
    }
    load();
    logInfo("===== start client:{}, downloaded:{}", appVersion().toStringA(), Version(version.load()).toStringA());
    enabled = true;
    if (!updating) return false;
    if (!resumeUpdate()) {
        if (m_hooks.showError) m_hooks.showError(L"更新失败，程序将自动重启");
        bool undone;
        {
            std::lock_guard lk(m_listLock);
            // resumeUpdate empties the plan after a complete undo, and a failure before planning
            // leaves it empty too. Entries still listed therefore mean that old files may not be
            // back in place.
            undone = m_installing.empty();
        }
        // Program files that could not be put back stay listed with
        // "Updating" for the next start; restarting into them now could
        // only fail again.
        if (!undone) return true;
        // The restarted program must not meet the same failure at once and
        // restart again: it starts as the running version, and the update
        // notice offers the downloaded release again.
        updating = false;
        // Must precede the restart, as the new process reads "Updating" from the file.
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
    // Comes last, so that the loaded lists and version are in place before a connection can use
    // them.
    startConnect();
    return true;
}

void VXUpdate::requestInstall() {
    if (!enabled) {
        if (m_hooks.sendToMaster) m_hooks.sendToMaster(kPipeInstall);
        return;
    }
    if (Version(version.load()) <= appVersion()) return;
    // exchange returns the old value, so of several simultaneous callers only the one that finds
    // false goes on.
    if (updating.exchange(true)) return;
    resumeUpdate();
}

void VXUpdate::waitConnectLoops() {
    std::unique_lock lk(m_loopLock);
    m_loopCv.wait(lk, [&] { return m_loops == 0; });
}

// The order matters: m_stopped is set first to bar new starts, then the connection is closed and
// the threads are waited for, and only then are the timers stopped and the servers cleared.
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
    // Taken after the waits, so a connect loop that needs this lock can still finish.
    std::lock_guard lk(m_addrLock);
    m_servers = NetAddrList();
}

// Ends a check; news says that a newer release has been downloaded. Without it, version and
// versionDate stay as they were, but the state is saved either way.
void VXUpdate::onUpdateFinished(bool news) {
    m_state = Finished;
    closeConnection();
    m_reconnectDelay = profileMs(&TimingProfile::updateCheckPeriod);
    if (news) {
        if (!m_newest) {
            VX_ASSERT_FAIL();
        } else {
            // Set before the messages go out, since the payload for the slaves is built from it.
            version = m_newest->version.value;
            versionDate = m_newest->date;
            logInfo("has newer {}", m_newest->versionText);
            if (m_hooks.sendToSlaves) {
                const auto payload = updwire::versionBytes(version.load());
                m_hooks.sendToSlaves(kPipeDownloaded, payload.data(), payload.size());
            }
            CompanyMsgCenter::getInstance()._post(kMsgUpdateDownloaded);
        }
    }
    save();
}
