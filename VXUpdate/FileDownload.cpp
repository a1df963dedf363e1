#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>

#include "VXUpdate/VXUpdate.h"

namespace fs = std::filesystem;

namespace {

// Windows file time (100 ns since 1601) to Unix time in whole seconds.
timespec unixTime(uint64_t fileTime) {
    constexpr int64_t kEpochDelta = 11644473600;  // seconds from 1601 to 1970
    timespec t{};
    t.tv_sec = static_cast<time_t>(static_cast<int64_t>(fileTime / 10000000) - kEpochDelta);
    return t;
}

// Access and modification time := the listed file time cut to whole seconds
// (the file system has no settable creation time here).
void setTimes(const UpdateFileInfo& file, const std::string& updateFolder) {
    const timespec when = unixTime(file.fileTime);
    const timespec times[2] = {when, when};
    ::utimensat(AT_FDCWD, file.localPath(updateFolder).c_str(), times, 0);
}

}  // namespace

void VXUpdate::FileDownload::open(const UpdateFileInfoPtr& file, const std::string& updateFolder) {
    close();
    m_file = file;
    m_hasInfo = false;
    m_info = {};
    if (!file) return;
    const fs::path local = file->localPath(updateFolder);
    std::error_code ec;
    fs::create_directories(local.parent_path(), ec);
    const auto size = fs::file_size(local, ec);
    const bool resume = !ec && size == file->downloaded;
    if (!resume) {
        // Also a copy whose size cannot be read starts again from 0.
        fs::remove(local, ec);
        file->clearDownloadInfo();
    }
    m_out.open(local, std::ios::binary | std::ios::app);
}

void VXUpdate::FileDownload::setInfo(const updwire::FileInfo& info) {
    m_info = info;
    m_hasInfo = true;
    m_transferNo = info.transferNo;
}

bool VXUpdate::FileDownload::addData(const updwire::FileData& chunk, const std::string& updateFolder) {
    if (!m_file) return false;
    const uint64_t end = uint64_t(chunk.offset) + chunk.length;
    if (chunk.length > updwire::kChunkMax || chunk.offset != m_file->downloaded || end > m_file->size) {
        // Appending would put the bytes in the wrong place: start the file again.
        VXLOG_ERR("[update] chunk {}+{} of {} ({} of {} written) refused", chunk.offset, chunk.length,
                  m_file->path, m_file->downloaded, m_file->size);
        m_out.close();
        m_file->clearDownloadInfo();
        m_out.open(m_file->localPath(updateFolder), std::ios::binary | std::ios::trunc);
        return false;
    }
    if (m_out.good() && chunk.length > 0) {
        m_out.write(reinterpret_cast<const char*>(chunk.bytes), chunk.length);
        m_out.flush();
    }
    m_file->setDownloadedLength(static_cast<uint32_t>(end));
    if (end != m_file->size) return false;
    close();
    setTimes(*m_file, updateFolder);
    return true;
}

bool VXUpdate::FileDownload::makeEmpty(const UpdateFileInfo& file, const std::string& updateFolder) {
    const fs::path local = file.localPath(updateFolder);
    std::error_code ec;
    fs::create_directories(local.parent_path(), ec);
    std::ofstream out(local, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.close();
    setTimes(file, updateFolder);
    return true;
}

void VXUpdate::FileDownload::close() {
    if (m_out.is_open()) m_out.close();
    m_out.clear();
    m_transferNo = 0;
}
