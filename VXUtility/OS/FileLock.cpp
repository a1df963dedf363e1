/*
 * Turns a path into an exclusive advisory lock between processes: the path's text is hashed into
 * the name of a separate lock file, and flock is taken on that file, not on the one the path
 * names. setPath must have opened the lock file before trylock or unlock can work; release closes
 * it and forgets the path.
 */
#include "VXUtility/OS/FileLock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXUtility/MD5/MD5.h"

namespace {

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Separators unified to '/', runs of them collapsed.
std::wstring normalised(const std::wstring& path) {
    std::wstring out;
    out.reserve(path.size());
    for (wchar_t c : path) {
        if (isSeparator(c)) {
            // "a\/b" becomes "a/b"; letter case and a trailing separator still count.
            if (!out.empty() && out.back() == L'/') continue;
            out.push_back(L'/');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Little-endian UTF-16 code units of the text, two bytes each, no terminator.
std::string utf16leBytes(const std::wstring& text) {
    const std::u16string units = to_u16(text);
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        // Low byte first on every host: U+20AC gives AC 20.
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

}  // namespace

bool FileLock::samePath(const std::wstring& a, const std::wstring& b) {
    return normalised(a) == normalised(b);
}

std::string FileLock::lockName(const std::wstring& path) {
    return MD5::hexOf(utf16leBytes(path));
}

std::string FileLock::lockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return runtime;
    return "/tmp";
}

void FileLock::setPath(const std::wstring& path) {
    // The same path keeps the open descriptor and a lock held through it; another path drops both.
    if (hasHandle() && samePath(path, m_path)) return;
    closeHandle();
    m_path = path;
    if (path.empty()) return;

    const std::string file = lockFolder() + "/" + lockName(path);
    // The folder may be shared (/tmp): never follow a planted link, and keep
    // the file to the user.
    m_fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("FileLock: cannot open lock file {}: {}", file, std::strerror(errno));
    }
}

bool FileLock::trylock() {
    if (!VX_ASSERT(hasHandle())) return false;
    // Locks do not nest: after repeated calls one unlock releases.
    if (m_locked) return true;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        m_locked = true;
        return true;
    }
    // EWOULDBLOCK means the lock is held through another open of the file, an ordinary refusal
    // that is not logged.
    if (errno != EWOULDBLOCK) {
        VXLOG_ERR("FileLock: flock failed: {}", std::strerror(errno));
    }
    return false;
}

void FileLock::unlock() {
    if (!VX_ASSERT(hasHandle())) return;
    if (!m_locked) return;
    ::flock(m_fd, LOCK_UN);
    m_locked = false;
}

void FileLock::release() {
    closeHandle();
    m_path.clear();
}

// The lock file stays on disk: unlinking it would let a later process lock a new file while
// another still holds the old one.
void FileLock::closeHandle() {
    if (m_fd < 0) return;
    if (m_locked) ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
    m_locked = false;
}
