// Crossing: the broker id of a non-public download comes from the
// application's settings (Halvane/Configure), as the login's does.
#include "VXQuotation/Vexo/QuoteFileDownLoad.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <sys/stat.h>

#include "Halvane/Configure/Configs.h"
#include "Include/VXLog.h"
#include "VXQuotation/Vexo/FrameBuffer.h"
#include "VXUtility/Json/ReplaceFile.h"

namespace {

// Assembles the value byte by byte, lowest byte first, so neither alignment nor the host's byte
// order matters: 10 27 00 00 (hex) gives 10000.
uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Splits at both kinds of separator and keeps empty parts, so that insideFolder() can refuse them:
// "a//b" gives "a", "" and "b". The loop runs one step past the end to push the last part, so the
// result has at least one element.
std::vector<std::string_view> components(std::string_view name) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || isSeparator(name[i])) {
            parts.push_back(name.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// Folds only A to Z, independent of the locale; other bytes must match exactly.
bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string_view lastComponent(std::string_view folder) {
    while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
    const size_t slash = folder.rfind('/');
    return slash == std::string_view::npos ? folder : folder.substr(slash + 1);
}

}  // namespace

std::optional<FileChunkReply> FileChunkReply::parse(const uint8_t* payload, uint32_t size) {
    if (!payload || size < kHeadSize) return std::nullopt;
    FileChunkReply r;
    const char* name = reinterpret_cast<const char*>(payload);
    // A name that fills its whole field has no terminating zero, so the length is bounded by the
    // field size.
    r.serverName.assign(name, strnlen(name, kNameSize));
    r.total = readU32(payload + 32);
    r.date = readU32(payload + 36);
    r.time = readU32(payload + 40);
    r.inSet = payload[56] != 0;
    // Points into the caller's payload without copying, so the reply's data must be used before
    // that memory is released or reused.
    r.data = payload + kHeadSize;
    r.length = size - kHeadSize;
    return r;
}

namespace QuoteFiles {

std::optional<FileStamp> localStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // A missing file or folder is the normal case before a first download, so only other
        // errors leave a record.
        if (errno != ENOENT && errno != ENOTDIR) VX_ASSERT_FAIL();
        return std::nullopt;
    }
    tm local{};
    if (!S_ISREG(st.st_mode) || st.st_size > UINT32_MAX || !localtime_r(&st.st_mtime, &local)) {
        VX_ASSERT_FAIL();
        return std::nullopt;
    }
    FileStamp stamp;
    stamp.size = static_cast<uint32_t>(st.st_size);
    // Packs the fields as decimal digits: 5 March 2024 becomes 20240305, and 09:07:30 below
    // becomes 90730, without a leading zero.
    stamp.date = static_cast<uint32_t>((local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday);
    stamp.time = static_cast<uint32_t>(local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec);
    return stamp;
}

namespace {

// The components of a name after a leading "../<folder>/" that leads back
// into the folder; none when a remaining component climbs or is empty.
std::optional<std::vector<std::string_view>> insideFolder(const std::string& folder, std::string_view name) {
    if (folder.empty() || name.empty() || isSeparator(name.front())) return std::nullopt;
    std::vector<std::string_view> parts = components(name);
    // More than two parts are required so that something remains after the prefix is dropped. A
    // bare "../block" keeps its ".." and is refused by the loop below.
    if (parts.size() > 2 && parts[0] == ".." && equalNoCase(parts[1], lastComponent(folder)))
        parts.erase(parts.begin(), parts.begin() + 2);
    for (std::string_view part : parts)
        if (part.empty() || part == "." || part == "..") return std::nullopt;
    return parts;
}

}  // namespace

std::optional<std::string> localPath(const std::string& folder, std::string_view name) {
    const auto parts = insideFolder(folder, name);
    if (!parts) return std::nullopt;
    std::string path = folder;
    for (std::string_view part : *parts) {
        path += '/';
        path += part;
    }
    return path;
}

std::optional<std::string> serverBaseName(const std::string& folder, std::string_view name) {
    const auto parts = insideFolder(folder, name);
    if (!parts) return std::nullopt;
    // The list has at least one part here, because an empty name is refused and dropping the
    // prefix leaves a remainder.
    return std::string(parts->back());
}

bool saveFile(const uint8_t* data, uint32_t length, uint32_t date, uint32_t time, const std::string& path) {
    if (path.empty()) {
        VX_ASSERT_FAIL();
        return false;
    }
    tm local{};
    // Undoes the digit packing of localStamp(): 20240305 gives year 2024, month 3 and day 5, then
    // shifted to the tm convention of years since 1900 and months from 0.
    local.tm_year = static_cast<int>(date / 10000) - 1900;
    local.tm_mon = static_cast<int>(date / 100 % 100) - 1;
    local.tm_mday = static_cast<int>(date % 100);
    local.tm_hour = static_cast<int>(time / 10000);
    local.tm_min = static_cast<int>(time / 100 % 100);
    local.tm_sec = static_cast<int>(time % 100);
    // A negative value makes mktime work out whether daylight saving time applies on that date; 0
    // would shift summer times by the saving offset.
    local.tm_isdst = -1;
    const time_t when = std::mktime(&local);
    ReplaceFile file(path);
    if (!file.open() || (length > 0 && !file.write(data, length))) {
        VX_ASSERT_FAIL();
        return false;
    }
    if (when == static_cast<time_t>(-1)) {
        // The copy is still good; only the next request cannot describe it.
        VXLOG_WARN("{}: server time {} {} is no valid local time", path, date, time);
        VX_ASSERT_FAIL();
    } else {
        // Set before commit(), so the file already carries the server's time when it appears under
        // its final name. localStamp() reads this time back for the next request.
        file.setModified(timespec{when, 0});
    }
    if (!file.commit()) {
        VX_ASSERT_FAIL();
        return false;
    }
    return true;
}

}  // namespace QuoteFiles

QuoteFileDownLoad::QuoteFileDownLoad(std::string fileName, std::string folder, bool isPublic)
    : QuoteRequestInfoCallBackBase(QFT_File, 1000), m_fileName(std::move(fileName)), m_folder(std::move(folder)),
      m_public(isPublic) {}

// Chooses among four request forms: the next chunk at offset m_received, a wildcard request, a
// first request without a local copy, and a first request that describes the copy. Each returns
// the result of addFrameUnsafe().
bool QuoteFileDownLoad::start(SendRing& ring) {
    if (m_fileName.empty()) {
        // Nothing to ask for; the request ends by time-out.
        VX_ASSERT_FAIL();
        return false;
    }
    const uint32_t chunk = QuoteFiles::kChunkSize;
    // Received bytes mean the download is under way, so tag 5 carries the offset to continue from
    // and the local copy is no longer described.
    if (m_received > 0) {
        if (m_public)
            return FrameBuffer::addFrameUnsafe(ring, QFT_File, getRequestNo(), "1=", m_fileName, "|5=", m_received,
                                               "|6=", chunk);
        const auto broker = static_cast<uint32_t>(Configs::getInstance().getVexoBrokerID());
        return FrameBuffer::addFrameUnsafe(ring, QFT_File, getRequestNo(), "1=", m_fileName, "|5=", m_received,
                                           "|6=", chunk, "|7=", broker);
    }
    // A first request carries tag 7 in either case, with -1 standing for a public file, whereas
    // the follow-up request of a public file leaves the tag out.
    const int32_t tag7 = m_public ? -1 : Configs::getInstance().getVexoBrokerID();
    // A pattern names no single local file, so neither a stamp nor an offset is sent.
    if (isWildcard()) return FrameBuffer::addFrameUnsafe(ring, QFT_File, getRequestNo(), "1=", m_fileName, "|7=", tag7);
    // A name that localPath() refuses is treated like an absent copy: the request goes out without
    // size, date and time.
    const std::optional<std::string> path = QuoteFiles::localPath(m_folder, getSaveName());
    const std::optional<FileStamp> stamp = path ? QuoteFiles::localStamp(*path) : std::nullopt;
    if (!stamp)
        return FrameBuffer::addFrameUnsafe(ring, QFT_File, getRequestNo(), "1=", m_fileName, "|5=0|6=", chunk,
                                           "|7=", tag7);
    return FrameBuffer::addFrameUnsafe(ring, QFT_File, getRequestNo(), "1=", m_fileName, "|2=", stamp->size,
                                       "|3=", stamp->date, "|4=", stamp->time, "|5=0|6=", chunk, "|7=", tag7);
}

bool QuoteFileDownLoad::onRecvData(const uint8_t* chunk, uint32_t length, uint32_t total) {
    if (length == 0 || length >= total) VX_ASSERT_FAIL();
    // Only the first chunk gets here. The size is checked before the buffer is allocated, since
    // the number comes straight from the reply.
    if (m_received == 0 && m_buffer.empty()) {
        if (total == 0 || total > QuoteFiles::kMaxFileSize) {
            VXLOG_ERR("download {}: announced size {} refused", m_fileName, total);
            onError(QRE_PROTOCOL, L"协议错误");
            return false;
        }
        m_total = total;
        m_buffer.resize(total);
    } else if (total != m_total) {
        // The first announcement sized the buffer and stays the measure.
        VX_ASSERT_FAIL();
    }
    // Written as a subtraction because m_received never exceeds m_total, so it cannot wrap,
    // whereas the sum m_received + length could. With 70000 announced and 65536 received, at most
    // 4464 more bytes are accepted.
    if (length > m_total - m_received) {
        VXLOG_ERR("download {}: {} bytes at {} run past the announced {}", m_fileName, length, m_received, m_total);
        onError(QRE_PROTOCOL, L"协议错误");
        return false;
    }
    std::memcpy(m_buffer.data() + m_received, chunk, length);
    m_received += length;
    return m_received < m_total;
}
