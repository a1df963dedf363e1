// The update check: connect loop, replies, the version walk, downloads and
// the time-outs.
#include <algorithm>
#include <filesystem>
#include <thread>

#include "Halvane/Configure/Proxy/ProxyConfigure.h"
#include "Include/VXTiming.h"
#include "VXQuotation/Vexo/MacAddress.h"
#include "VXUpdate/VXUpdate.h"

namespace fs = std::filesystem;

void VXUpdate::startConnect() {
    if (!enabled) return;
    logInfo("start connect");
    startConnectThread();
}

// The loop is counted before its thread exists, so a wait for the count cannot miss a thread that
// has yet to run. Once m_stopped is set, no new loop begins.
void VXUpdate::startConnectThread() {
    {
        std::lock_guard lk(m_loopLock);
        if (m_stopped) return;
        ++m_loops;
    }
    // Detached: stop waits for the loop count instead of a join.
    std::thread([this] {
        _connect();
        // The notify happens with the lock held: a waiter can go on, perhaps to destroy the
        // updater, only after this thread is done with m_loopCv.
        std::lock_guard lk(m_loopLock);
        --m_loops;
        m_loopCv.notify_all();
    }).detach();
}

// Tries servers until one connects, enabled is cleared or no address is left to pick. A successful
// round queues the login and ends the loop; from there the replies drive the check, and onClosed
// arranges the next loop.
void VXUpdate::_connect() {
    logInfo("connect");
    const auto timeout = TimingProfile::getInstance().updateConnectTimeout;
    while (enabled) {
        const bool viaProxy = ProxyConfigure::getInstance().isEnabled();
        NetAddrPtr entry;
        SockAddrPtr addr;
        {
            // The lock covers the pick alone. onConnected takes the same lock to read the current
            // host, so it must not be held across the connect below.
            std::lock_guard lk(m_addrLock);
            if (viaProxy) entry = m_servers.next();
            else addr = m_servers.nextSockAddr();
        }
        if (!entry && !addr) {
            VX_ASSERT_FAIL();
            logError("[update] no addr");
            return;
        }
        bool connected = false;
        // A connection still open cannot take another connect: wait for it.
        if (getState() == StateClosed) {
            m_state = Connecting;
            connected = viaProxy ? connectSyncProxy(entry->getHost().c_str(), static_cast<uint16_t>(entry->getPort()), timeout)
                                 : connectSync(addr->get(), addr->length(), timeout);
        }
        if (connected) {
            // login sets the state and starts the request timer, which the receive thread also
            // does under this lock.
            std::lock_guard lk(m_packageLock);
            login();
            return;
        }
        std::unique_lock lk(m_loopLock);
        // The predicate lets a notify end the pause early only when enabled has been cleared; the
        // notify of another finishing loop does not shorten it.
        m_loopCv.wait_for(lk, TimingProfile::getInstance().updateConnectRetryPause, [&] { return !enabled; });
    }
    m_state = Stopped;
}

void VXUpdate::onConnected() {
    std::string host;
    {
        std::lock_guard lk(m_addrLock);
        if (const NetAddrPtr& current = m_servers.getCurrent()) host = current->getHost();
    }
    if (host.empty()) logInfo("connected");
    else logInfo("connected {}", host);
    {
        // A package cut off by the previous close must go, or the first bytes of this connection
        // would be read as its continuation.
        std::lock_guard lk(m_packageLock);
        m_package.reset();
        m_unzip.end();
    }
    // A mark left from an earlier connection would make onClosed take the server's next close for
    // our own and skip the retry delay.
    m_closedByUs = false;
    SocketThread::onConnected();
    m_state = Connected;
    const uint32_t period = profileMs(&TimingProfile::updateHeartbeatPeriod);
    m_heartbeatTimer.start(period, period, [this] { sendHeartbeat(); });
}

void VXUpdate::closeConnection() {
    // A file-received message or a report queued just before must not be cut
    // off by the close: the send thread gets a moment to write them.
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard lk(sendBuffer().mutex());
            // Without a running send loop the buffer cannot drain, so waiting would be pointless.
            // Otherwise the wait is at most 200 rounds of 1 ms plus overhead; the ring lock is
            // released before each sleep so that the send thread can take the data out.
            if (sendBuffer().empty() || !isSendLoopRunning()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Set before close, so that onClosed already finds it and keeps the reconnect delay chosen by
    // the caller.
    m_closedByUs = true;
    close();
}

// Takes as many packages out of the receive buffer as it holds. An incomplete one stays in
// m_package and is continued by the next call, so a package may arrive in any number of pieces.
void VXUpdate::onReceived(uint32_t) {
    std::lock_guard lk(m_packageLock);
    while (recvBuffer().getDataSize() > 0) {
        // Any received data makes the pending time-out stale. Each branch that still expects
        // something starts a new one, so the time-out measures silence, not the length of the
        // whole transfer.
        ++m_requestGen;
        if (!m_package) m_package = std::make_unique<PackageData>();
        const PackageData::Result result = m_package->onReceived(recvBuffer(), m_unzip);
        if (result == PackageData::Result::NeedMore) {
            startRequestTimer();
            return;
        }
        // Moved out before it is handled, so that the next round begins a fresh package.
        std::unique_ptr<PackageData> package = std::move(m_package);
        m_unzip.end();
        if (result == PackageData::Result::Refused) {
            // Nothing after a refused package can be framed: start again later.
            m_reconnectDelay = profileMs(&TimingProfile::updateRetryDelay);
            closeConnection();
            return;
        }
        onPackReceived(*package);
    }
}

// Ends the connection's timers and download, then plans the next connect. A close we asked for
// keeps the delay set by whoever closed; any other close uses the retry delay.
void VXUpdate::onClosed(bool byPeer) {
    logInfo("closed");
    const bool ours = m_closedByUs.exchange(false);
    if (byPeer || !ours) m_reconnectDelay = profileMs(&TimingProfile::updateRetryDelay);
    m_heartbeatTimer.stop();
    const uint64_t gen = ++m_requestGen;
    {
        // Besides guarding m_download, this lock makes the thread wait for a caller that still
        // holds it. onRequestTimeout and onVersionPage set m_reconnectDelay after closeConnection,
        // and the read below must see their value.
        std::lock_guard lk(m_packageLock);
        m_download.close();
    }
    if (!enabled) return;
    // The request timer doubles as the reconnect timer, since no request can be open now. The
    // generation check drops this call when something newer has replaced it.
    m_requestTimer.start(m_reconnectDelay.load(), 0, [this, gen] {
        if (gen == m_requestGen.load() && enabled) startConnectThread();
    });
}

// Starts the wait for the next reply and makes earlier waits stale. Callers hold the package lock,
// which the timer call also takes, so a time-out and a reply are never handled at the same time.
void VXUpdate::startRequestTimer() {
    const uint64_t gen = ++m_requestGen;
    m_secondWait = false;
    m_requestTimer.start(m_requestTimeout, 0, [this, gen] {
        std::lock_guard lk(m_packageLock);
        if (gen == m_requestGen.load()) onRequestTimer(false);
    });
}

// In ListingFiles the first silence only sends an empty report and waits once more; any other
// state times out at once. With m_requestTimeout at 1000, a silent server is dropped after about
// 2000 ms while listing files and after about 1000 ms elsewhere. Data arriving during the second
// wait changes the generation, so that wait then does nothing.
void VXUpdate::onRequestTimer(bool second) {
    if (m_state == ListingFiles && !second) {
        // The server may wait for a report before it ends the file lists.
        reportVersion("", "");
        const uint64_t gen = ++m_requestGen;
        m_requestTimer.start(m_requestTimeout, 0, [this, gen] {
            std::lock_guard lk(m_packageLock);
            if (gen == m_requestGen.load()) onRequestTimer(true);
        });
        return;
    }
    onRequestTimeout();
}

void VXUpdate::onRequestTimeout() {
    logInfo("request [{}] time out", static_cast<int>(m_state.load()));
    closeConnection();
    m_reconnectDelay = profileMs(&TimingProfile::updateRetryDelay);
}

// A frame goes in whole or not at all, because half a frame would spoil the framing of everything
// behind it. A dropped request is noticed by the request timer its builder starts next; reports,
// heartbeats and file-done messages have no such timer.
void VXUpdate::queue(const updwire::Bytes& frame) {
    SendRing& ring = sendBuffer();
    {
        std::lock_guard lk(ring.mutex());
        if (ring.getFreeSize() < frame.size()) return;  // dropped, as a full ring drops
        ring.setEmptyData(0, frame.data(), static_cast<uint32_t>(frame.size()));
        ring.addDataLen(static_cast<uint32_t>(frame.size()));
    }
    notifySend();
}

void VXUpdate::login() {
    m_state = LoggingIn;
    queue(updwire::login(m_brokerId, getMacText()));
    startRequestTimer();
}

void VXUpdate::reqVersionList() {
    m_state = ListingVersions;
    queue(updwire::versionList(m_appName, Version(version.load()).toStringA()));
    startRequestTimer();
}

// Leaves the state alone: onVersionPage has set ListingFiles before the first call, and
// reqNextFileList stays in it.
void VXUpdate::reqFileList(const UpdateVerInfo& entry) {
    queue(updwire::fileList(m_appName, entry.versionText, entry.echo, entry.date));
    startRequestTimer();
}

void VXUpdate::reqDownloadFile(const UpdateFileInfo& file) {
    updwire::DownloadArgs args;
    args.name = file.prefix + file.path;
    if (args.name.size() > updwire::kDownloadNameMax) VX_ASSERT_FAIL();
    // A partial copy is continued: with size 1000 and downloaded 400 the request asks to resume
    // and gives 400 as the length already held. FileDownload::open must have run first, since it
    // may set the length back to 0.
    args.resume = file.downloaded != 0;
    args.fileClass = file.fileClass;
    args.md5 = file.md5;
    args.size = file.size;
    args.downloaded = file.downloaded;
    logInfo("download file {}", args.name.substr(0, updwire::kDownloadNameMax));
    queue(updwire::download(args));
    startRequestTimer();
}

void VXUpdate::reportVersion(const std::string& fromText, const std::string& toText) {
    queue(updwire::versionReport(m_appName, fromText, toText));
}

void VXUpdate::sendFileDone() { queue(updwire::fileDone(m_download.transferNo())); }

void VXUpdate::sendHeartbeat() { queue(updwire::heartbeat()); }

void VXUpdate::onPackReceived(const PackageData& package) {
    switch (package.type()) {
    case updwire::kReplyMessage: onServerMessage(package); break;
    case updwire::kReplyLogin:
        // After an update, the change from the old to the running version is reported once;
        // clearing lastVersion keeps later logins from repeating it.
        if (lastVersion != 0) {
            if (m_state == ListingFiles) VX_ASSERT_FAIL();
            reportVersion(Version(lastVersion.load()).toStringA(), appVersion().toStringA());
            lastVersion = 0;
        }
        reqVersionList();
        break;
    case updwire::kReplyFile: onFilePackage(package); break;
    case updwire::kReplyAskVersions:
        package.getData();
        reqVersionList();
        break;
    case updwire::kReplyVersionPage: onVersionPage(package); break;
    case updwire::kReplyFilePage: onFilePage(package); break;
    case updwire::kReplyFilesEnd:
        if (package.dataLength() != 0) VX_ASSERT_FAIL();
        // An end mark outside ListingFiles is ignored. Inside it, the walk moves to the next
        // version, or on to the downloads when none is left.
        if (m_state == ListingFiles && !reqNextFileList()) finishFileList();
        break;
    default: VX_ASSERT_FAIL(); break;
    }
}

// A message from the server stands in for the reply that was due, so the walk goes on without it.
// m_versions tells which walk: it holds entries while file lists are being asked for and is empty
// once downloading has begun.
void VXUpdate::onServerMessage(const PackageData& package) {
    const uint8_t* data = package.getData();
    logError("{}", updwire::readMessage(data, package.dataLength()));
    if (m_versions.empty()) {
        if (m_state != Downloading) {
            // Refused before any file list: this check ends here.
            onUpdateFinished(false);
            return;
        }
        // The message ends the current file, complete or not. checkDownloadedFile takes it off the
        // pending list either way, so one file the server will not send cannot hold up the rest.
        if (checkDownloadedFile()) sendFileDone();
        downloadNextFile();
        if (pendingFiles().empty()) onUpdateFinished(true);
    } else if (!reqNextFileList()) {
        finishFileList();
    }
}

void VXUpdate::onFilePackage(const PackageData& package) {
    const uint8_t* data = package.getData();
    const uint32_t length = package.dataLength();
    if (length < 1) return;
    switch (data[0]) {
    case updwire::kFileInfo: {
        if (length != updwire::kFileInfoSize) VX_ASSERT_FAIL();
        const auto info = updwire::readFileInfo(data, length);
        if (!info) return;
        m_download.setInfo(*info);
        const UpdateFileInfoPtr& file = m_download.file();
        if (!file) {
            VX_ASSERT_FAIL();
            if (info->size != 0) startRequestTimer();
            return;
        }
        file->setFileClass(info->fileClass);
        if (file->size == 0) {
            // Nothing to wait for: an empty file is complete now.
            updwire::FileData empty;
            if (m_download.addData(empty, m_folders.update)) onFileDone();
            return;
        }
        startRequestTimer();
        break;
    }
    case updwire::kFileData: {
        if (length != updwire::kFileDataSize) VX_ASSERT_FAIL();
        const auto chunk = updwire::readFileData(data, length);
        if (!chunk || !m_download.file()) {
            logError("file data refused");
            startRequestTimer();
            return;
        }
        // False means that more data is due, either the next chunk or the file again from 0 after
        // a chunk that did not fit.
        if (!m_download.addData(*chunk, m_folders.update)) {
            startRequestTimer();
            return;
        }
        onFileDone();
        break;
    }
    case updwire::kFileOther:
        if (length != updwire::kFileOtherSize) VX_ASSERT_FAIL();
        break;
    default: VX_ASSERT_FAIL(); break;
    }
}

void VXUpdate::onFileDone() {
    // The file-done message takes its transfer number from m_download, so it must be queued before
    // downloadNextFile opens another file there.
    if (checkDownloadedFile()) sendFileDone();
    downloadNextFile();
    if (pendingFiles().empty()) onUpdateFinished(true);
    // While the timer has a handle no second one is started, so files finished close together
    // share one save.
    if (!m_saveTimer.handle())
        m_saveTimer.start(profileMs(&TimingProfile::updateSaveDelay), 0, [this] { save(); }, false);
}

void VXUpdate::onVersionPage(const PackageData& package) {
    const auto page = updwire::readVersionPage(package.getData(), package.dataLength());
    if (!page) {
        startRequestTimer();
        return;
    }
    if (page->entries.size() < page->count) logError("version page holds {} of {} entries", page->entries.size(), page->count);
    for (const updwire::VersionEntry& e : page->entries) {
        auto info = std::make_shared<UpdateVerInfo>();
        info->versionText = e.text;
        info->version = Version::fromString(e.text);
        info->echo = e.echo;
        info->date = e.date;
        info->flag = e.flag;
        m_versions.push_back(info);
        // With <=, the later of two entries with the same version wins.
        if (!m_newest || m_newest->version <= info->version) m_newest = info;
    }
    // The entries the data held count, not the announced number.
    if (uint32_t(page->first) + page->entries.size() >= page->total || page->entries.empty()) {
        if (!m_versions.empty()) {
            m_state = ListingFiles;
            reqFileList(*m_versions.back());
        } else {
            m_state = Finished;
            closeConnection();
            m_reconnectDelay = profileMs(&TimingProfile::updateCheckPeriod);
            save();
        }
    } else {
        startRequestTimer();
    }
}

void VXUpdate::onFilePage(const PackageData& package) {
    const auto page = updwire::readFilePage(package.getData(), package.dataLength());
    if (!page || m_versions.empty()) {
        if (!page) VX_ASSERT_FAIL();
        if (m_state == ListingFiles && !reqNextFileList()) finishFileList();
        return;
    }
    // The last entry is the version whose file list was requested, so the files of this page
    // belong to it.
    const UpdateVerInfoPtr listed = m_versions.back();
    for (const updwire::FileEntry& e : page->entries) {
        auto file = std::make_shared<UpdateFileInfo>();
        file->path = UpdateFileInfo::safeRelativePath(e.path);
        // An entry without a usable relative path is dropped alone; the rest of the page still
        // counts.
        if (file->path.empty()) {
            logError("refuse path {}", e.path);
            continue;
        }
        file->version = listed->version;
        file->prefix = page->prefix;
        file->md5 = e.md5;
        file->fileTime = e.fileTime;
        file->size = e.size;
        if (file->size == 0 && !FileDownload::makeEmpty(*file, m_folders.update))
            logError("create {} failed", file->path);
        addFile(file);
    }
    if (uint32_t(page->first) + page->entries.size() < page->total && !page->entries.empty()) {
        startRequestTimer();
    } else if (!reqNextFileList()) {
        finishFileList();
    }
}

// Drops the version just listed and asks for the one before it; false when none is left. With
// versions A, B, C the first request is for C, then two calls ask for B and A, and the third
// empties the list and returns false.
bool VXUpdate::reqNextFileList() {
    if (m_state != ListingFiles) VX_ASSERT_FAIL();
    if (m_versions.empty()) return false;
    m_versions.pop_back();
    if (m_versions.empty()) return false;
    reqFileList(*m_versions.back());
    return true;
}

void VXUpdate::finishFileList() {
    if (pendingFiles().empty()) {
        onUpdateFinished(false);
        return;
    }
    // Saved before the first download, so that the list outlives an early end of the program.
    save();
    downloadFiles();
}

// Keeps one entry per path, the one with the highest version, whatever order the lists arrive in.
// If 1.2 is known, 1.3 replaces it, while 1.1 or a second 1.2 is ignored.
void VXUpdate::addFile(const UpdateFileInfoPtr& file) {
    std::lock_guard lk(m_listLock);
    auto at = std::lower_bound(m_files.begin(), m_files.end(), file, pathLess);
    if (at != m_files.end() && (*at)->path == file->path) {
        if (file->version <= (*at)->version) return;
        const UpdateFileInfoPtr old = *at;
        m_files.erase(at);
        // Both lists share the same objects, so the old entry is found by pointer; if it was
        // already downloaded, nothing is erased here.
        std::erase(m_pending, old);
    }
    m_files.insert(std::upper_bound(m_files.begin(), m_files.end(), file, pathLess), file);
    if (!file->isDownloaded())
        m_pending.insert(std::upper_bound(m_pending.begin(), m_pending.end(), file, pathLess), file);
}

void VXUpdate::downloadFiles() {
    std::error_code ec;
    fs::create_directories(m_folders.update, ec);
    if (ec) VX_ASSERT_FAIL();
    m_state = Downloading;
    downloadNextFile();
}

bool VXUpdate::downloadNextFile() {
    if (m_state != Downloading) VX_ASSERT_FAIL();
    UpdateFileInfoPtr next;
    {
        std::lock_guard lk(m_listLock);
        if (m_pending.empty()) return false;
        // Only looked at, not removed: the file stays pending until checkDownloadedFile, so a
        // broken connection does not lose it.
        next = m_pending.back();
    }
    m_download.open(next, m_folders.update);
    reqDownloadFile(*next);
    return true;
}

bool VXUpdate::checkDownloadedFile() {
    const UpdateFileInfoPtr file = m_download.file();
    if (!file) return false;
    {
        // Removed before the check and whatever its result, so a bad file is not requested again
        // in this walk and the pending list always shrinks.
        std::lock_guard lk(m_listLock);
        std::erase(m_pending, file);
    }
    if (file->checkFile(m_folders.update)) {
        logInfo("file downloaded {}", file->path);
        return true;
    }
    logError("check file invalid {}", file->path);
    std::error_code ec;
    if (!fs::remove(file->localPath(m_folders.update), ec)) logError("remove file invalid {}", file->path);
    return false;
}
