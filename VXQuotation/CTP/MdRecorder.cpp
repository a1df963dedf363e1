/*
 * Appends a binary capture of a library instance's events to a file for diagnostics. Each public
 * write method builds a complete record in memory, beginning with the header, and writeRecord puts
 * it out under the mutex. m_fd is both descriptor and switch: while it is negative, the write
 * methods return before building anything. Masking is not part of writing, so a caller applies
 * maskProxyCredentials to an address before passing it to writeBlock.
 */
#include "VXQuotation/CTP/MdRecorder.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Include/VXLocalTime.h"
#include "Include/VXLog.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/CatalogueServices.h"

namespace {

// Shifting makes the order independent of the host: 260 in two bytes gives 04 01.
void putLE(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::string header(const void* instance, uint8_t code) {
    std::string h;
    putLE(h, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(instance)), 8);
    h.push_back(static_cast<char>(code));
    return h;
}

LocalDateTime localNow() {
    return toLocalDateTime(std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count());
}

}  // namespace

MdRecorder::~MdRecorder() {
    if (m_fd >= 0) ::close(m_fd);
}

void MdRecorder::open() {
    if (!CatalogueServices::isDiagnosticsMode()) return;
    const LocalDateTime day = localNow();
    const std::string folder = fmt::format("{}/MD_{}", PathConfig::getInstance().dirLogA(),
                                           day.year * 10000 + day.month * 100 + day.day);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        VXLOG_WARN("market-data capture folder {}: {}", folder, ec.message());
        return;
    }
    const LocalDateTime t = localNow();
    openFile(fmt::format("{}/{}_{}", folder, t.hour * 10000 + t.minute * 100 + t.second, ::getpid()));
}

void MdRecorder::openFile(const std::string& path) {
    // Recorders opened by one process in the same second get the same path; O_APPEND puts each
    // write at the file's end, so they do not overwrite each other.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        VXLOG_WARN("market-data capture {}: {}", path, std::strerror(errno));
        return;
    }
    std::lock_guard lock(m_mutex);
    // The swap and the close happen under the mutex that writeRecord holds, so no write can reach
    // a closed descriptor.
    const int previous = m_fd.exchange(fd);
    if (previous >= 0) ::close(previous);
}

bool MdRecorder::isOpen() const { return m_fd.load() >= 0; }

void MdRecorder::writeRecord(const std::string& record) {
    std::lock_guard lock(m_mutex);
    // Tested again because the callers looked at m_fd without the lock.
    if (m_fd < 0) return;
    for (size_t at = 0; at < record.size();) {
        const ssize_t n = ::write(m_fd.load(), record.data() + at, record.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a full disk loses diagnostics, nothing else
        at += static_cast<size_t>(n);
    }
}

void MdRecorder::writeEvent(const void* instance, uint8_t code) {
    if (m_fd < 0) return;
    writeRecord(header(instance, code));
}

// The body is a two-byte length and the bytes, so a 112-byte block makes a record of 8 + 1 + 2 +
// 112 = 123 bytes.
void MdRecorder::writeBlock(const void* instance, uint8_t code, const void* bytes, uint16_t length) {
    if (m_fd < 0) return;
    if (!bytes && length > 0) {
        VX_ASSERT_FAIL();
        return;
    }
    std::string r = header(instance, code);
    putLE(r, length, 2);
    r.append(static_cast<const char*>(bytes), length);
    writeRecord(r);
}

void MdRecorder::writeList(const void* instance, uint8_t code, char* const* texts, int count) {
    if (m_fd < 0) return;
    if (count < 0 || count > 0xffff || (!texts && count > 0)) {
        VX_ASSERT_FAIL();
        return;
    }
    std::string r = header(instance, code);
    putLE(r, static_cast<uint16_t>(count), 2);
    for (int i = 0; i < count; ++i) {
        // A null text still gets its terminator, so the number of entries matches the count
        // written above.
        if (texts[i]) r.append(texts[i]);
        r.push_back('\0');
    }
    writeRecord(r);
}

void MdRecorder::maskProxyCredentials(char (&address)[kAddressBuffer]) {
    address[kAddressBuffer - 1] = 0;
    std::string_view text(address);
    const size_t scheme = text.find("://");
    if (scheme == std::string_view::npos) return;
    const size_t slash = text.find('/', scheme + 3);
    const size_t at = text.rfind('@');
    if (slash == std::string_view::npos || at == std::string_view::npos || at < slash) return;
    // Built before the memset because `text` points into `address`. The stars can be longer than
    // what they replace, hence the limit on the copy.
    const std::string masked = fmt::format("{}***{}", text.substr(0, slash + 1), text.substr(at));
    std::memset(address, 0, kAddressBuffer);
    std::memcpy(address, masked.data(), std::min(masked.size(), kAddressBuffer - 1));
}
