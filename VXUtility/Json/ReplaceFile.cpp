#include "VXUtility/Json/ReplaceFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ctime>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Include/VXLog.h"

namespace {

constexpr char kSuffix[] = ".XXXXXX";
constexpr size_t kSuffixChars = sizeof kSuffix - 2;  // the Xs

// Temporary files last modified before this process started belong to a save
// that never finished (the program was killed): only one instance runs, and
// saves of this process are all younger.
const time_t g_processStart = std::time(nullptr);

bool isTempChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

std::pair<std::string, std::string> splitPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Removes "<name>.XXXXXX" files beside the target last modified before
// `before`: left by earlier saves that were cut short.
void removeStaleTemps(const std::string& path, time_t before) {
    const auto [folder, name] = splitPath(path);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view entry(e->d_name);
        if (entry.size() != name.size() + 1 + kSuffixChars || entry.compare(0, name.size(), name) != 0 ||
            entry[name.size()] != '.')
            continue;
        bool temp = true;
        for (char c : entry.substr(name.size() + 1)) temp = temp && isTempChar(c);
        if (!temp) continue;
        const std::string full = folder + "/" + std::string(entry);
        struct stat st {};
        if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_mtime >= before) continue;
        if (::unlink(full.c_str()) == 0) VXLOG_INFO("removed {}, left by a save that did not finish", full);
    }
    ::closedir(dir);
}

// Makes the rename itself durable: the folder's entry is flushed too.
void syncFolderOf(const std::string& path) {
    const int fd = ::open(splitPath(path).first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    if (::fsync(fd) != 0) VXLOG_WARN("cannot flush the folder of {}: {}", path, std::strerror(errno));
    ::close(fd);
}

}  // namespace

ReplaceFile::ReplaceFile(std::string path, mode_t mode, bool forceMode)
    : m_path(std::move(path)), m_mode(mode), m_forceMode(forceMode) {}

ReplaceFile::~ReplaceFile() { discard(); }

void ReplaceFile::removeTemps(const std::string& path) {
    removeStaleTemps(path, std::numeric_limits<time_t>::max());
}

void ReplaceFile::discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
}

bool ReplaceFile::open() {
    discard();
    m_failed = false;
    if (m_path.empty()) return false;
    removeStaleTemps(m_path, g_processStart);
    std::vector<char> name(m_path.begin(), m_path.end());
    name.insert(name.end(), kSuffix, kSuffix + sizeof kSuffix);  // with the terminator
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0) {
        VXLOG_ERR("cannot create a temporary file for {}: {}", m_path, std::strerror(errno));
        return false;
    }
    m_temp.assign(name.data());
    mode_t mode = m_mode;
    struct stat st {};
    if (!m_forceMode && ::stat(m_path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    ::fchmod(m_fd, mode);
    return true;
}

bool ReplaceFile::write(const void* data, size_t size) {
    if (m_fd < 0 || m_failed) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            VXLOG_ERR("cannot write {}: {}", m_temp, std::strerror(errno));
            m_failed = true;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReplaceFile::commit() {
    if (m_fd < 0 || m_failed) {
        discard();
        return false;
    }
    if (m_stamp) {
        const timespec times[2] = {{0, UTIME_OMIT}, m_modified};
        if (::futimens(m_fd, times) != 0) {
            VXLOG_ERR("cannot set the time of {}: {}", m_temp, std::strerror(errno));
            discard();
            return false;
        }
    }
    const bool synced = ::fsync(m_fd) == 0;
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    if (!synced || !closed) {
        VXLOG_ERR("cannot flush {}: {}", m_temp, std::strerror(errno));
        discard();
        return false;
    }
    if (::rename(m_temp.c_str(), m_path.c_str()) != 0) {
        VXLOG_ERR("cannot replace {}: {}", m_path, std::strerror(errno));
        discard();
        return false;
    }
    m_temp.clear();
    syncFolderOf(m_path);
    return true;
}
