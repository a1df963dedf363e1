#include "VXUtility/Json/ReplaceFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Include/VXLog.h"

namespace {

// The temporary file is "."<name>".vxsave-"<pid>"-"<6 letters or digits>:
// hidden, with a marker and the saving process's id, a name no user gives a
// copy of their own. A leftover is removed only when it is provably ours and
// dead: of this shape, a plain file of this user, and its process has ended
// (or is this one, and the file is older than it: a reused id).
constexpr char kMarker[] = ".vxsave-";
constexpr char kRandom[] = "XXXXXX";
constexpr size_t kRandomChars = sizeof kRandom - 1;

const time_t g_processStart = std::time(nullptr);

bool isTempChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

std::pair<std::string, std::string> splitPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string tempPrefix(const std::string& name) { return "." + name + kMarker; }

// The process id a temporary name of `name` carries; none when the entry is
// not of that shape.
std::optional<pid_t> tempOwner(std::string_view entry, const std::string& name) {
    const std::string prefix = tempPrefix(name);
    if (entry.size() <= prefix.size() + 1 + kRandomChars || entry.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    const std::string_view random = entry.substr(entry.size() - kRandomChars);
    if (entry[entry.size() - kRandomChars - 1] != '-') return std::nullopt;
    for (char c : random)
        if (!isTempChar(c)) return std::nullopt;
    const std::string_view digits = entry.substr(prefix.size(), entry.size() - kRandomChars - 1 - prefix.size());
    if (digits.empty() || digits.size() > 9 || digits[0] == '0') return std::nullopt;
    pid_t pid = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

bool processEnded(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Removes temporaries of this target left by saves that were killed; with
// `all`, every temporary of this target, whoever made it.
void removeStaleTemps(const std::string& path, bool all) {
    const auto [folder, name] = splitPath(path);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view entry(e->d_name);
        const std::optional<pid_t> owner = tempOwner(entry, name);
        if (!owner) continue;
        const std::string full = folder + "/" + std::string(entry);
        struct stat st {};
        if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        const bool dead = *owner == ::getpid() ? st.st_mtime < g_processStart : processEnded(*owner);
        if (!dead && !all) continue;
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
    removeStaleTemps(path, true);
}

void ReplaceFile::removeDeadTemps(const std::string& path) { removeStaleTemps(path, false); }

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
    removeStaleTemps(m_path, false);
    const auto [folder, base] = splitPath(m_path);
    const std::string pattern = folder + "/" + tempPrefix(base) + std::to_string(::getpid()) + "-" + kRandom;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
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
