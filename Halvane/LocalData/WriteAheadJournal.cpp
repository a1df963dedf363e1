#include "Halvane/LocalData/WriteAheadJournal.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <zlib.h>

#include <fmt/format.h>

#include "Include/VXLog.h"

namespace {

constexpr uint8_t kVersion = 1;
constexpr std::string_view kPrefix = "local.wal.";
// The sync thread's batch: a record waits at most this long for its sync.
// Each sync makes the file system commit, which appends meanwhile may wait
// for: a kill does not need it (the records are with the operating system),
// so it stays rare.
constexpr auto kSyncPeriod = std::chrono::milliseconds(500);

void putU32(std::string& out, uint32_t v) {
    const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    out.append(bytes, 4);
}

void putI32(std::string& out, int32_t v) { putU32(out, static_cast<uint32_t>(v)); }

void putText32(std::string& out, const std::string& text) {
    putU32(out, static_cast<uint32_t>(text.size()));
    out.append(text);
}

uint32_t crcOf(std::string_view bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes a 32-bit length: a payload stays far below it (kMaxPayload).
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    return static_cast<uint32_t>(crc);
}

// A cursor over a payload; every read fails once the bytes run out.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool u8(uint8_t& v) {
        if (bytes_.size() - at_ < 1) return false;
        v = static_cast<uint8_t>(bytes_[at_++]);
        return true;
    }
    bool u32(uint32_t& v) {
        if (bytes_.size() - at_ < 4) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + at_);
        v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
            static_cast<uint32_t>(p[3]) << 24;
        at_ += 4;
        return true;
    }
    bool i32(int32_t& v) {
        uint32_t u = 0;
        if (!u32(u)) return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool text(std::string& v) {
        uint32_t n = 0;
        if (!u32(n) || bytes_.size() - at_ < n) return false;
        v.assign(bytes_.data() + at_, n);
        at_ += n;
        return true;
    }
    bool atEnd() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    size_t at_ = 0;
};

bool readPayload(std::string_view payload, WriteAheadJournal::Record& record) {
    Reader in(payload);
    uint8_t version = 0, roots = 0, spls = 0;
    if (!in.u8(version) || version != kVersion || !in.u8(roots) || !in.u8(spls)) return false;
    for (uint8_t i = 0; i < roots; ++i) {
        WriteAheadJournal::RootRow row;
        if (!in.i32(row.id) || !in.i32(row.accGroupId) || !in.i32(row.tradingDay) || !in.i32(row.orderLid) ||
            !in.i32(row.requestId) || !in.text(row.json))
            return false;
        record.roots.push_back(std::move(row));
    }
    for (uint8_t i = 0; i < spls; ++i) {
        WriteAheadJournal::SplRow row;
        uint8_t dir = 0, hedge = 0, deleted = 0;
        if (!in.i32(row.accId) || !in.text(row.tradeCode) || !in.u8(dir) || !in.u8(hedge) || !in.u8(deleted) ||
            deleted > 1 || !in.text(row.json))
            return false;
        row.posDirection = static_cast<char>(dir);
        row.hedgeType = static_cast<char>(hedge);
        row.deleted = deleted != 0;
        record.spls.push_back(std::move(row));
    }
    // Bytes after the last row: the payload is not what its writer wrote.
    return in.atEnd();
}

// The generation of a journal file name, 0 when it is none.
uint64_t generationOf(const std::string& name) {
    if (name.size() <= kPrefix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0) return 0;
    uint64_t generation = 0;
    const char* first = name.data() + kPrefix.size();
    const char* last = name.data() + name.size();
    const auto [end, ec] = std::from_chars(first, last, generation);
    return ec == std::errc() && end == last ? generation : 0;
}

}  // namespace

void WriteAheadJournal::encode(const Record& record, std::string& out) {
    if (record.roots.size() > 255 || record.spls.size() > 255) {
        VX_ASSERT_FAIL();
        return;
    }
    const size_t frameAt = out.size();
    out.append(8, '\0');
    out.push_back(static_cast<char>(kVersion));
    out.push_back(static_cast<char>(record.roots.size()));
    out.push_back(static_cast<char>(record.spls.size()));
    for (const RootRow& row : record.roots) {
        putI32(out, row.id);
        putI32(out, row.accGroupId);
        putI32(out, row.tradingDay);
        putI32(out, row.orderLid);
        putI32(out, row.requestId);
        putText32(out, row.json);
    }
    for (const SplRow& row : record.spls) {
        putI32(out, row.accId);
        putText32(out, row.tradeCode);
        out.push_back(row.posDirection);
        out.push_back(row.hedgeType);
        out.push_back(row.deleted ? 1 : 0);
        putText32(out, row.json);
    }
    const std::string_view payload(out.data() + frameAt + 8, out.size() - frameAt - 8);
    std::string frame;
    putU32(frame, static_cast<uint32_t>(payload.size()));
    putU32(frame, crcOf(payload));
    std::copy(frame.begin(), frame.end(), out.begin() + static_cast<std::ptrdiff_t>(frameAt));
}

WriteAheadJournal::Parsed WriteAheadJournal::parse(std::string_view bytes) {
    Parsed parsed;
    if (bytes.empty()) return parsed;  // a file made but never written
    if (bytes.size() < kHeader.size() || bytes.substr(0, kHeader.size()) != kHeader) {
        parsed.problem = bytes.size() < kHeader.size() && kHeader.substr(0, bytes.size()) == bytes
                             ? "the header is cut short"
                             : "the header is not a journal's";
        return parsed;
    }
    size_t at = kHeader.size();
    parsed.validBytes = at;
    while (at < bytes.size()) {
        Reader frame(bytes.substr(at));
        uint32_t length = 0, crc = 0;
        if (!frame.u32(length) || !frame.u32(crc)) {
            parsed.problem = fmt::format("a record's frame is cut short at byte {}", at);
            return parsed;
        }
        if (length > kMaxPayload) {
            parsed.problem = fmt::format("a record at byte {} claims {} bytes", at, length);
            return parsed;
        }
        if (bytes.size() - at - 8 < length) {
            parsed.problem = fmt::format("the record at byte {} is cut short", at);
            return parsed;
        }
        const std::string_view payload = bytes.substr(at + 8, length);
        Record record;
        if (crcOf(payload) != crc || !readPayload(payload, record)) {
            parsed.problem = fmt::format("the record at byte {} is damaged", at);
            return parsed;
        }
        parsed.records.push_back(std::move(record));
        at += 8 + length;
        parsed.validBytes = at;
    }
    return parsed;
}

WriteAheadJournal::WriteAheadJournal(std::string folder) : folder_(std::move(folder)) {}

WriteAheadJournal::~WriteAheadJournal() { close(); }

std::string WriteAheadJournal::pathOf(uint64_t generation) const {
    return fmt::format("{}/{}{}", folder_, kPrefix, generation);
}

std::vector<WriteAheadJournal::LeftFile> WriteAheadJournal::readLeft() const {
    std::vector<std::pair<uint64_t, std::string>> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (const uint64_t generation = generationOf(name); generation != 0)
            found.emplace_back(generation, it->path().string());
    }
    if (ec) VXLOG_ERR("journal: cannot list {}: {}", folder_, ec.message());
    std::sort(found.begin(), found.end());
    std::vector<LeftFile> files;
    for (auto& [generation, path] : found) {
        LeftFile file;
        file.path = path;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            file.parsed.problem = "it cannot be read";
        } else {
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            file.parsed = parse(bytes);
        }
        files.push_back(std::move(file));
    }
    return files;
}

void WriteAheadJournal::removeLeft(const std::vector<LeftFile>& files) {
    for (const LeftFile& file : files)
        if (::unlink(file.path.c_str()) != 0 && errno != ENOENT)
            VXLOG_ERR("journal: cannot remove {}: {}", file.path, std::strerror(errno));
}

int WriteAheadJournal::createFile(uint64_t generation) const {
    const std::string path = pathOf(generation);
    // Private to the user, as the database; never an existing file, whose
    // records would be lost.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        VXLOG_ERR("journal: cannot create {}: {}", path, std::strerror(errno));
        return -1;
    }
    if (::write(fd, kHeader.data(), kHeader.size()) != static_cast<ssize_t>(kHeader.size())) {
        VXLOG_ERR("journal: cannot write {}: {}", path, std::strerror(errno));
        ::close(fd);
        ::unlink(path.c_str());
        return -1;
    }
    return fd;
}

bool WriteAheadJournal::open(uint64_t after) {
    uint64_t newest = after;
    for (const LeftFile& file : readLeft()) {
        const size_t slash = file.path.find_last_of('/');
        newest = std::max(newest, generationOf(file.path.substr(slash == std::string::npos ? 0 : slash + 1)));
    }
    {
        std::lock_guard guard(lock_);
        if (fd_ >= 0) {
            VX_ASSERT_FAIL();
            return true;
        }
        const int fd = createFile(newest + 1);
        if (fd < 0) return false;
        fd_ = fd;
        generation_ = newest + 1;
        written_ = false;
    }
    std::lock_guard guard(syncLock_);
    stopping_ = false;
    if (!syncThread_.joinable()) syncThread_ = std::thread([this] { syncLoop(); });
    return true;
}

bool WriteAheadJournal::isOpen() const {
    std::lock_guard guard(lock_);
    return fd_ >= 0;
}

bool WriteAheadJournal::append(std::string_view framed) {
    std::lock_guard guard(lock_);
    if (fd_ < 0) return false;
    size_t done = 0;
    while (done < framed.size()) {
        const ssize_t n = ::write(fd_, framed.data() + done, framed.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            VXLOG_ERR("journal: write failed after {} of {} bytes: {}", done, framed.size(),
                      n < 0 ? std::strerror(errno) : "no progress");
            // A torn record is cut at replay; the next one starts in a fresh
            // file, so that it is not read as the torn one's rest.
            closed_.push_back(generation_);
            ::close(fd_);
            fd_ = createFile(++generation_);
            written_ = false;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    written_ = true;
    dirty_.store(true, std::memory_order_release);
    return true;
}

uint64_t WriteAheadJournal::rotate() {
    uint64_t next = 0;
    {
        std::lock_guard guard(lock_);
        if (fd_ < 0 || !written_) return closed_.empty() ? 0 : closed_.back();
        next = generation_ + 1;
    }
    // The new file is made outside the lock: appends do not wait for it.
    const int fresh = createFile(next);
    int old = -1;
    {
        std::lock_guard guard(lock_);
        if (fresh >= 0 && fd_ >= 0 && generation_ + 1 == next) {
            old = fd_;
            closed_.push_back(generation_);
            fd_ = fresh;
            generation_ = next;
            written_ = false;
        } else if (fresh >= 0) {
            // A failed append moved on meanwhile: its file stays the open one.
            old = fresh;
        }
    }
    // The closed file's records are with the operating system already.
    if (old >= 0) ::close(old);
    std::lock_guard guard(lock_);
    return closed_.empty() ? 0 : closed_.back();
}

void WriteAheadJournal::dropUpTo(uint64_t generation) {
    std::vector<uint64_t> drop;
    {
        std::lock_guard guard(lock_);
        auto keep = std::stable_partition(closed_.begin(), closed_.end(),
                                          [generation](uint64_t g) { return g > generation; });
        drop.assign(keep, closed_.end());
        closed_.erase(keep, closed_.end());
    }
    for (const uint64_t g : drop) {
        const std::string path = pathOf(g);
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            VXLOG_ERR("journal: cannot remove {}: {}", path, std::strerror(errno));
    }
}

void WriteAheadJournal::syncLoop() {
    std::unique_lock wait(syncLock_);
    while (!stopping_) {
        syncWake_.wait_for(wait, kSyncPeriod, [this] { return stopping_; });
        if (!dirty_.exchange(false, std::memory_order_acq_rel)) continue;
        // A copy of the descriptor: rotate may close the file meanwhile, and
        // appends must not wait for the disk.
        int fd = -1;
        {
            std::lock_guard guard(lock_);
            if (fd_ >= 0) fd = ::dup(fd_);
        }
        if (fd < 0) continue;
        wait.unlock();
        if (::fdatasync(fd) != 0) VXLOG_WARN("journal: sync failed: {}", std::strerror(errno));
        ::close(fd);
        wait.lock();
    }
}

void WriteAheadJournal::close() {
    {
        std::lock_guard guard(syncLock_);
        stopping_ = true;
    }
    syncWake_.notify_all();
    if (syncThread_.joinable()) syncThread_.join();
    std::lock_guard guard(lock_);
    if (fd_ < 0) return;
    ::fdatasync(fd_);
    ::close(fd_);
    fd_ = -1;
}
