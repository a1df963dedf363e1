/*
 * Holds a growing byte sequence in a linked chain of fixed-size blocks and writes it to a file.
 * The chain has at least one block, each block with a successor is full, and m_used counts the
 * bytes in the tail alone; walking, joining and saving rely on this. The class takes no lock, so
 * callers must serialise access.
 */
#include "Trade/VXTrade/Log/LogBuffers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "Include/VXLog.h"

LogBuffers::LogBuffers() { reset(); }

LogBuffers::~LogBuffers() {
    // Unlinked one by one: a long chain must not recurse through its destructors.
    while (m_head) m_head = std::move(m_head->next);
}

void LogBuffers::reset() {
    while (m_head) m_head = std::move(m_head->next);
    // The chain is never left without a block, so addData can write to m_tail without a null
    // check.
    m_head = std::make_unique<Block>();
    m_tail = m_head.get();
    m_used = 0;
}

void LogBuffers::newBuf() {
    if (m_tail->next) VX_ASSERT_FAIL();
    m_tail->next = std::make_unique<Block>();
    m_tail = m_tail->next.get();
    m_used = 0;
}

void LogBuffers::addData(const void* bytes, size_t count) {
    const char* from = static_cast<const char*>(bytes);
    while (count > 0) {
        // The tail has room on entry, so each pass makes progress. With 10 bytes free and 25 to
        // add, the first pass copies 10 and the rest goes on in a new block.
        const size_t take = std::min<size_t>(count, kBlockSize - m_used);
        std::memcpy(m_tail->data + m_used, from, take);
        m_used += static_cast<uint32_t>(take);
        from += take;
        count -= take;
        // A full tail gets its successor now, so a chain ending on a block
        // boundary ends with an empty block.
        if (m_used == kBlockSize) newBuf();
    }
}

void LogBuffers::takeFrom(LogBuffers& newer) {
    // Joining a chain to itself would grow it while it is being walked and then clear it.
    if (&newer == this) return;
    if (empty()) {
        // Swapping costs the same for a chain of any length, which keeps the caller's lock short,
        // and leaves the newer chain with this one's empty block.
        std::swap(m_head, newer.m_head);
        std::swap(m_tail, newer.m_tail);
        std::swap(m_used, newer.m_used);
        return;
    }
    for (const Block* b = newer.m_head.get(); b; b = b->next.get()) addData(b->data, b->next ? kBlockSize : newer.m_used);
    newer.reset();
}

std::string LogBuffers::bytes() const {
    std::string out;
    for (const Block* b = m_head.get(); b; b = b->next.get()) out.append(b->data, b->next ? kBlockSize : m_used);
    return out;
}

namespace {

// A write may accept only part of the data, so the loop continues from there. On false, some bytes
// may already be in the file; the caller has to undo them.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool LogBuffers::save(const std::string& folder, const std::string& name) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string path = fmt::format("{}/{}_{}", folder, name, 1);
    bool created = true;
    // O_EXCL tells a new file from an existing one: only a new file gets the four version bytes,
    // and later saves append records alone.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        created = false;
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    if (fd < 0) {
        VX_ASSERT_FAIL();
        return false;
    }
    // A failed write is taken back to where the file ended, so the chain,
    // kept for the next save, is neither lost nor written twice.
    const off_t start = created ? 0 : ::lseek(fd, 0, SEEK_END);
    bool ok = start >= 0;
    if (ok && created) {
        const unsigned char version[4] = {1, 0, 0, 0};
        ok = writeAll(fd, reinterpret_cast<const char*>(version), sizeof version);
    }
    for (const Block* b = m_head.get(); b && ok; b = b->next.get())
        ok = writeAll(fd, b->data, b->next ? kBlockSize : m_used);
    // Saved now because the clean-up calls below may overwrite errno before it is logged.
    const int error = errno;
    if (!ok) {
        // A new file is removed entirely, so the next save creates it again and starts with the
        // version bytes.
        if (created) ::unlink(path.c_str());
        else if (struct stat st{}; start >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, start) != 0)
            VX_ASSERT_FAIL();
    }
    ::close(fd);
    if (!ok) {
        VXLOG_ERR("[Logs] write {} failed ({}); the records are kept", path, std::strerror(error));
        return false;
    }
    // The records are dropped only after every block was written.
    reset();
    return true;
}
