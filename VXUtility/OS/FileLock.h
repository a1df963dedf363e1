#pragma once
// Cross-process lock named after a path. Other processes detect a held lock by
// its name: the upper-case MD5 digest of the path's UTF-16LE bytes names a lock
// file in $XDG_RUNTIME_DIR (or /tmp), and holding means an exclusive flock on it.
// The lock belongs to the open file, not to a thread, so any thread may unlock it.

#include <string>

class FileLock {
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens the lock of the path (not taking it). The same path again, with
    // "\" or "/" and runs of separators counted as one, keeps the held handle.
    // An empty path leaves no handle.
    void setPath(const std::wstring& path);
    // Takes the lock without waiting; false when another holder has it.
    bool trylock();
    // Gives the lock back.
    void unlock();
    // Gives the lock back, closes the handle and forgets the path.
    void release();

    const std::wstring& path() const { return m_path; }
    bool hasHandle() const { return m_fd >= 0; }
    bool isLocked() const { return m_locked; }

    // The lock's name for a path: 32 upper-case hexadecimal digits.
    static std::string lockName(const std::wstring& path);
    // Path equality as file systems see it (case-sensitive).
    static bool samePath(const std::wstring& a, const std::wstring& b);
    // The folder the lock files live in.
    static std::string lockFolder();

private:
    void closeHandle();

    std::wstring m_path;
    int m_fd = -1;
    bool m_locked = false;
};
