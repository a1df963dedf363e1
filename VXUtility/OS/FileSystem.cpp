/*
 * Creates a folder together with its missing parents, in a strict and a lenient form. Both cut the
 * path at each separator in turn, test the prefix with isDirectoryA and pass it to makeFolder if
 * it is missing. The wide-character form records a failure and stops at the first folder it cannot
 * make; the narrow form carries on and judges only the final folder.
 */
#include "VXUtility/OS/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"

namespace {

// mkdir that also accepts a folder made meanwhile by someone else.
bool makeFolder(const char* path, mode_t mode) {
    // Trying mkdir first and looking afterwards leaves no gap in which another process could make
    // the folder and turn success into failure.
    if (::mkdir(path, mode) == 0) return true;
    return errno == EEXIST && isDirectoryA(path);
}

}  // namespace

bool isDirectoryA(const char* path) {
    struct stat st {};
    return path && *path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool createDirectoryRecursive(const wchar_t* path, mode_t mode) {
    if (!path || !*path) {
        VX_ASSERT_FAIL();
        return false;
    }
    return createDirectoryRecursive(std::wstring(path), mode);
}

bool createDirectoryRecursive(const std::wstring& path, mode_t mode) {
    if (path.empty()) {
        VX_ASSERT_FAIL();
        return false;
    }
    std::string narrow = to_narrowString(path);
    if (narrow.find('\0') != std::string::npos) {
        VX_ASSERT_FAIL();
        return false;
    }
    // A file of that name is not the folder the caller asked for.
    if (isDirectoryA(narrow.c_str())) return true;
    if (path.size() >= 256) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("createDirectoryRecursive: path too long: {}", narrow);
        return false;
    }
    // The closing separator makes the last folder a prefix like the others: "/a/b" becomes
    // "/a/b/", and the loop visits "/a", then "/a/b".
    if (narrow.back() != '/') narrow.push_back('/');
    for (size_t pos = narrow.find('/'); pos != std::string::npos; pos = narrow.find('/', pos + 1)) {
        if (pos == 0) continue;  // the root itself
        narrow[pos] = '\0';
        const char* prefix = narrow.c_str();
        if (!isDirectoryA(prefix) && !makeFolder(prefix, mode)) {
            VX_ASSERT_FAIL();
            VXLOG_ERR("createDirectoryRecursive: cannot create {}: {}", prefix, std::strerror(errno));
            return false;
        }
        narrow[pos] = '/';
    }
    return true;
}

bool createDirectoryA(const char* path, mode_t mode) {
    if (!path || !*path) return false;
    if (isDirectoryA(path)) return true;
    constexpr size_t kMaxPath = 260;
    char buf[kMaxPath];
    size_t len = std::strlen(path);
    const bool needSeparator = path[len - 1] != '/';
    // The buffer must hold the path, its separator and the final zero: 258 bytes without a
    // trailing "/" become 259 and fit, while 259 without one are refused.
    if (len + (needSeparator ? 1 : 0) > kMaxPath - 1) return false;
    std::memcpy(buf, path, len);
    if (needSeparator) buf[len++] = '/';
    buf[len] = '\0';
    // Starting at 1 skips the root's "/", which would otherwise leave an empty prefix.
    for (size_t pos = 1; pos < len; ++pos) {
        if (buf[pos] != '/') continue;
        buf[pos] = '\0';
        if (!isDirectoryA(buf)) makeFolder(buf, mode);
        buf[pos] = '/';
    }
    // Single failures stay silent, but the caller learns whether it has its folder.
    return isDirectoryA(path);
}

bool createDirectoryA(const std::string& path, mode_t mode) {
    // An embedded zero would create a different, shorter path.
    if (path.find('\0') != std::string::npos) return false;
    return createDirectoryA(path.c_str(), mode);
}
