#pragma once
// A folder made read-only for the length of a test.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

namespace vxtest {

// A folder nobody may create files in while held: its mode for a user, the
// immutable flag for root (whom modes do not stop).
class ReadOnlyDir {
public:
    explicit ReadOnlyDir(std::filesystem::path dir) : m_dir(std::move(dir)) {
        ::chmod(m_dir.c_str(), 0500);
        if (!writable()) {
            hold();
            return;
        }
        const int fd = ::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            m_immutable = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0) ::close(fd);
        if (!writable()) hold();
    }
    ~ReadOnlyDir() { release(); }
    bool held() const { return m_held; }
    void release() {
        if (m_immutable) {
            const int fd = ::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0) ::close(fd);
            m_immutable = false;
        }
        ::chmod(m_dir.c_str(), 0700);
        m_held = false;
    }

private:
    void hold() { m_held = true; }
    bool writable() const {
        const std::filesystem::path probe = m_dir / "probe";
        const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY, 0600);
        if (fd < 0) return false;
        ::close(fd);
        ::unlink(probe.c_str());
        return true;
    }

    std::filesystem::path m_dir;
    bool m_immutable = false;
    bool m_held = false;
};

}  // namespace vxtest
