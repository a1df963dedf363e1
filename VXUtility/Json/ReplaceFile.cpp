#include "VXUtility/Json/ReplaceFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Include/VXLog.h"

ReplaceFile::ReplaceFile(std::string path, mode_t mode, bool forceMode)
    : m_path(std::move(path)), m_mode(mode), m_forceMode(forceMode) {}

ReplaceFile::~ReplaceFile() { discard(); }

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
    std::vector<char> name(m_path.begin(), m_path.end());
    static constexpr char kSuffix[] = ".XXXXXX";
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
    return true;
}
