// The installation of downloaded files, made safe against a kill at any
// point: the plan is saved with "Updating" before the first program file
// changes, old files are copied (not moved) to the backup, new files are
// written beside their targets, flushed and renamed over them. A program
// file is therefore always whole, old or new, and the start after a kill
// sees from the plan and the digests how far the installation got.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "VXUpdate/VXUpdate.h"
#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/ReplaceFile.h"

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kPipeInstalled = 5;

// Copies `from` over `to` through a flushed temporary file beside `to`, so
// that `to` is the old file or the whole new one, never a part. `midway`
// runs once after the first block is written. The error text is the
// system's.
bool copyReplacing(const std::string& from, const std::string& to, mode_t mode,
                   const std::function<void()>& midway, std::string& error) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = std::strerror(errno);
        return false;
    }
    ReplaceFile out(to, mode, true);
    bool ok = out.open();
    std::vector<char> block(65536);
    bool first = true;
    while (ok) {
        const ssize_t got = ::read(in, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = out.write(block.data(), static_cast<size_t>(got));
        if (ok && first && midway) midway();
        first = false;
    }
    if (!ok) error = std::strerror(errno);
    ::close(in);
    if (ok && !out.commit()) {
        error = std::strerror(errno);
        ok = false;
    }
    return ok;
}

mode_t modeOf(const std::string& path, mode_t otherwise) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : otherwise;
}

}  // namespace

void VXUpdate::readInstalling(const JValue& root) {
    std::vector<InstallEntry> plan;
    const JValue list = root.get("Installing");
    const JValue backup = root.get("Backup");
    std::lock_guard lk(m_listLock);
    if (list.isArr()) {
        for (const JValue item : JArr(list)) {
            const JValue p = item.get("u1");
            const std::string path = UpdateFileInfo::safeRelativePath(p.isStr() ? p.toStr() : "");
            const auto it = std::lower_bound(m_files.begin(), m_files.end(), path,
                                             [](const UpdateFileInfoPtr& f, const std::string& v) { return f->path < v; });
            // Only files of the list, which holds safe paths only: nothing
            // outside the installation is ever touched.
            if (path.empty() || it == m_files.end() || (*it)->path != path) {
                logError("installing {} refused", p.isStr() ? p.toStr() : "");
                VX_ASSERT_FAIL();
                continue;
            }
            const JValue had = item.get("o");
            plan.push_back({*it, had.isBool() && had.toBool()});
        }
    }
    m_installing = std::move(plan);
    m_backupVersion = backup.isStr() ? Version::fromString(backup.toStr()).toStringA() : std::string();
}

void VXUpdate::writeInstalling(JDocMut& doc) const {
    std::lock_guard lk(m_listLock);
    if (m_installing.empty()) return;
    JArrMut list = doc.addArr("Installing");
    for (const InstallEntry& entry : m_installing) {
        JObjMut obj = list.addObj();
        obj.addStr("u1", entry.file->path);
        obj.addBool("o", entry.hadTarget);
    }
    doc.addStr("Backup", m_backupVersion);
}

std::vector<VXUpdate::InstallEntry> VXUpdate::planInstallation() {
    std::vector<InstallEntry> plan;
    std::error_code ec;
    // A running check may add entries meanwhile: walk a copy.
    for (const UpdateFileInfoPtr& file : files()) {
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
        const std::string target = (fs::path(m_folders.installRoot) / file->path).string();
        // A file the same in both versions needs no copy and no backup.
        if (UpdateFileInfo::hasDigest(target, file->md5)) {
            file->installed = true;
            continue;
        }
        plan.push_back({file, fs::exists(target, ec)});
    }
    return plan;
}

bool VXUpdate::installFile(const InstallEntry& entry, const std::string& backupFolder) {
    const UpdateFileInfo& file = *entry.file;
    const std::string target = (fs::path(m_folders.installRoot) / file.path).string();
    const std::string backup = (fs::path(backupFolder) / file.path).string();
    const std::string local = file.localPath(m_folders.update);
    // Replaced before the process was cut short.
    if (UpdateFileInfo::hasDigest(target, file.md5)) return true;
    // Checked when planned; after a kill the copy may have changed since.
    if (!file.checkFile(m_folders.update)) {
        logError("check file invalid {}", file.path);
        VX_ASSERT_FAIL();
        return false;
    }
    std::error_code ec;
    std::string error;
    if (fs::exists(target, ec)) {
        // The target is still the old file: it becomes the backup, and stays.
        fs::create_directories(fs::path(backup).parent_path(), ec);
        if (fs::exists(backup, ec)) logInfo("remove backup {}", backup);
        trace("backup");
        if (!copyReplacing(target, backup, modeOf(target, 0644), [&] { trace("backup copying"); }, error)) {
            logError("rename {}, {} failed. {}", target, backup, error);
            VX_ASSERT_FAIL();
            return false;
        }
    }
    logInfo("rename {}, {}", local, target);
    fs::create_directories(fs::path(target).parent_path(), ec);
    trace("copy");
    // An executable stays executable.
    const mode_t mode = modeOf(target, modeOf(local, 0644));
    if (!copyReplacing(local, target, mode, [&] { trace("copying"); }, error)) {
        logError("rename {}, {} failed. {}", local, target, error);
        VX_ASSERT_FAIL();
        return false;
    }
    trace("replaced");
    return true;
}

bool VXUpdate::undoInstallation(const std::vector<InstallEntry>& plan, const std::string& backupFolder) {
    bool undone = true;
    std::error_code ec;
    std::string error;
    for (auto it = plan.rbegin(); it != plan.rend(); ++it) {
        const UpdateFileInfo& file = *it->file;
        const std::string target = (fs::path(m_folders.installRoot) / file.path).string();
        const std::string backup = (fs::path(backupFolder) / file.path).string();
        it->file->installed = false;
        // A target without the new digest is the old file, or no file.
        if (!UpdateFileInfo::hasDigest(target, file.md5)) continue;
        if (!it->hadTarget) {
            if (!fs::remove(target, ec)) {
                logError("restore {} failed. {}", target, ec.message());
                undone = false;
            }
            continue;
        }
        if (!fs::exists(backup, ec)) {
            logError("restore {} failed. no backup", target);
            undone = false;
            continue;
        }
        if (copyReplacing(backup, target, modeOf(backup, 0644), {}, error)) {
            logInfo("restore {}", target);
        } else {
            logError("restore {} failed. {}", target, error);
            undone = false;
        }
    }
    if (!undone) VX_ASSERT_FAIL();
    return undone;
}

bool VXUpdate::resumeUpdate() {
    if (!updating) VX_ASSERT_FAIL();
    logInfo("update");
    std::vector<InstallEntry> plan;
    std::string backupVersion;
    {
        std::lock_guard lk(m_listLock);
        plan = m_installing;
        backupVersion = m_backupVersion;
    }
    // An installation cut short keeps its backup folder: the program that
    // resumes it may already be the new one.
    const bool resuming = !plan.empty();
    if (!resuming || backupVersion.empty()) backupVersion = appVersion().toStringA();
    const std::string backupFolder = m_folders.update + "/.backup/" + backupVersion;
    std::error_code ec;
    fs::create_directories(backupFolder, ec);
    if (!fs::is_directory(backupFolder, ec)) {
        logError("create {}", backupFolder);
        VX_ASSERT_FAIL();
        return false;
    }
    if (resuming) {
        logInfo("resume {} files", plan.size());
        // Copies the cut-short run left half-written.
        for (const InstallEntry& entry : plan) {
            ReplaceFile::removeTemps((fs::path(m_folders.installRoot) / entry.file->path).string());
            ReplaceFile::removeTemps((fs::path(backupFolder) / entry.file->path).string());
        }
    } else {
        trace("plan");
        plan = planInstallation();
        {
            std::lock_guard lk(m_listLock);
            m_installing = plan;
            m_backupVersion = backupVersion;
        }
        // Before the first program file changes.
        save();
    }
    trace("saved");
    bool failed = false;
    for (const InstallEntry& entry : plan) {
        if (!installFile(entry, backupFolder)) {
            failed = true;
            break;
        }
    }
    trace("version");
    if (!failed && m_hooks.setExeVersion && !m_hooks.setExeVersion(Version(version.load()))) {
        logError("version {} not written", Version(version.load()).toStringA());
        failed = true;
    }
    if (failed) {
        if (undoInstallation(plan, backupFolder)) {
            std::lock_guard lk(m_listLock);
            m_installing.clear();
        }
        save();
        return false;
    }
    for (const InstallEntry& entry : plan) entry.file->installed = true;
    lastVersion = Version::fromString(backupVersion).value;
    if (m_hooks.markNewVersionInstalled) m_hooks.markNewVersionInstalled();
    // The other instances hear of the installation before this one leaves
    // the master role: leaving closes their connections.
    if (m_hooks.sendToSlaves) {
        const auto payload = updwire::versionBytes(version.load());
        m_hooks.sendToSlaves(kPipeInstalled, payload.data(), payload.size());
    }
    if (m_hooks.leavePipeMaster) m_hooks.leavePipeMaster();
    CompanyMsgCenter::getInstance()._post(kMsgVersionInstalled);
    logInfo("updated {} ==> {}", Version(lastVersion.load()).toStringA(), Version(version.load()).toStringA());
    updating = false;
    {
        std::lock_guard lk(m_listLock);
        m_installing.clear();
    }
    save();
    trace("done");
    // Installed copies are no longer needed once the state says so.
    for (const InstallEntry& entry : plan) fs::remove(entry.file->localPath(m_folders.update), ec);
    if (m_state == ListingFiles) VX_ASSERT_FAIL();
    reportVersion("", "");
    if (m_hooks.restartProgram) m_hooks.restartProgram();
    return true;
}
