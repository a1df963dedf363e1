#pragma once
// Rewrites a file so that a crash or a failed write leaves either the old file
// or the new one, never a mix: the bytes go to a temporary file in the same
// folder, which is flushed to disk and then renamed over the target; the folder
// is flushed after the rename. Temporary files of the same target left by a
// save that was killed are removed at the next save; nothing else beside the
// target is ever touched.

#include <cstddef>
#include <string>

#include <sys/types.h>
#include <time.h>

class ReplaceFile {
public:
    // mode: permissions of a new file; an existing target keeps its own unless
    // forceMode is set (credential files stay private whatever they were).
    explicit ReplaceFile(std::string path, mode_t mode = 0644, bool forceMode = false);
    // An uncommitted temporary file is removed.
    ~ReplaceFile();
    // Removes every temporary file of `path`, whoever made it: for a caller
    // that knows no save of it is under way.
    static void removeTemps(const std::string& path);
    // Removes the temporary files of `path` left by saves whose process has
    // ended (what the next save would remove): for a file that may not be
    // saved again for a long time. A running save of another process stays.
    static void removeDeadTemps(const std::string& path);
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    // Creates the temporary file; false with an error record when impossible.
    bool open();
    bool write(const void* data, size_t size);
    // Stamps the new file with this modification time before it is renamed
    // over the target, so no reader ever sees the new bytes with a wrong time.
    void setModified(const timespec& when) {
        m_modified = when;
        m_stamp = true;
    }
    // Flushes, closes and renames over the target; false leaves the target as
    // it was.
    bool commit();

private:
    void discard();

    std::string m_path;
    std::string m_temp;
    mode_t m_mode;
    bool m_forceMode;
    int m_fd = -1;
    bool m_failed = false;
    bool m_stamp = false;
    timespec m_modified{};
};
