/*
 * Keeps a log of changed rows in numbered generation files, so that changes not yet folded into
 * the main store can be replayed at the next start. Encoder builds a framed record, append()
 * stamps it with the open generation and copies it into a file laid out in advance, and a
 * background thread syncs that file and readies a spare. rotate() closes the open file and starts
 * the next, and dropUpTo() discards closed ones, recycling one as the spare. At start, readLeft()
 * and parse() recover the records up to the first unreadable one. Where locks nest, the order is
 * spareLock_, syncLock_, lock_; spareLock_ also guards closed_ and the spare.
 */
#include "Halvane/LocalData/WriteAheadJournal.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <fmt/format.h>

#include "Include/VXLog.h"

namespace {

// Stored as the first payload byte. readPayload() refuses a record with another value, so a change
// to the row layout needs a new number, or old rows would be read with the wrong fields.
constexpr uint8_t kVersion = 2;
constexpr std::string_view kPrefix = "local.wal.";
// Shares the journal prefix, but its ending is no number: generationOf() gives 0 for it, and
// readLeft() passes over it.
constexpr std::string_view kSpareName = "local.wal.spare";
// The sync thread's batch: a record waits at most this long for its sync.
// Each sync makes the file system commit, which appends meanwhile may wait
// for: a kill does not need it (the records are with the operating system),
// so it stays rare.
constexpr auto kSyncPeriod = std::chrono::milliseconds(500);

// A row's kind byte.
enum RowKind : uint8_t { kRoot = 1, kSpl = 2, kCondition = 3, kRule = 4 };

// Stores the low byte first whatever the machine's byte order: 0x01020304 becomes 04 03 02 01.
// getU32() is the inverse.
void putU32(std::string& out, uint32_t v) {
    const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    out.append(bytes, 4);
}

void putI32(std::string& out, int32_t v) { putU32(out, static_cast<uint32_t>(v)); }

void putText32(std::string& out, std::string_view text) {
    putU32(out, static_cast<uint32_t>(text.size()));
    out.append(text);
}

void setU32(char* at, uint32_t v) {
    at[0] = static_cast<char>(v);
    at[1] = static_cast<char>(v >> 8);
    at[2] = static_cast<char>(v >> 16);
    at[3] = static_cast<char>(v >> 24);
}

// Reads through unsigned char because a plain char may be signed: byte 0x80 would then widen to
// 0xFFFFFF80 and spoil the higher bytes of the result.
uint32_t getU32(const char* at) {
    const auto* p = reinterpret_cast<const unsigned char*>(at);
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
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
        // at_ never passes the end, so this subtraction cannot wrap below zero. The other reads
        // depend on the same invariant.
        if (bytes_.size() - at_ < 1) return false;
        v = static_cast<uint8_t>(bytes_[at_++]);
        return true;
    }
    bool flag(bool& v) {
        uint8_t b = 0;
        // A byte other than 0 or 1 fails the read, so a malformed row is rejected rather than
        // taken as true.
        if (!u8(b) || b > 1) return false;
        v = b != 0;
        return true;
    }
    bool ch(char& v) {
        uint8_t b = 0;
        if (!u8(b)) return false;
        v = static_cast<char>(b);
        return true;
    }
    bool u32(uint32_t& v) {
        if (bytes_.size() - at_ < 4) return false;
        v = getU32(bytes_.data() + at_);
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
        // The length is compared with the bytes left before anything is copied, so a false length
        // cannot cause a read past the payload. With 10 bytes left after the length, a claim of 11
        // fails.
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

// Fields are read in exactly the order in which Encoder writes them, with the JSON text last; the
// two must change together. A failed read leaves a half-filled row in the record, so the caller
// must discard the whole record on false, as parse() does.
bool readRow(Reader& in, WriteAheadJournal::Record& record) {
    uint8_t kind = 0;
    if (!in.u8(kind)) return false;
    switch (kind) {
    case kRoot: {
        WriteAheadJournal::RootRow& row = record.roots.emplace_back();
        return in.i32(row.id) && in.i32(row.accGroupId) && in.i32(row.tradingDay) && in.i32(row.orderLid) &&
               in.i32(row.requestId) && in.text(row.json);
    }
    case kSpl: {
        WriteAheadJournal::SplRow& row = record.spls.emplace_back();
        return in.i32(row.accId) && in.text(row.tradeCode) && in.ch(row.posDirection) && in.ch(row.hedgeType) &&
               in.flag(row.deleted) && in.text(row.json);
    }
    case kCondition: {
        WriteAheadJournal::ConditionRow& row = record.conditions.emplace_back();
        return in.i32(row.id) && in.i32(row.tradingDay) && in.i32(row.counter) && in.flag(row.always) &&
               in.flag(row.finished) && in.flag(row.deleted) && in.text(row.json);
    }
    case kRule: {
        WriteAheadJournal::RuleRow& row = record.rules.emplace_back();
        return in.i32(row.id) && in.i32(row.counter) && in.flag(row.deleted) && in.text(row.json);
    }
    default: return false;
    }
}

bool readPayload(std::string_view payload, WriteAheadJournal::Record& record) {
    Reader in(payload);
    uint8_t version = 0;
    if (!in.u8(version) || version != kVersion) return false;
    // Rows carry no count: they are read until the payload is used up, so stray bytes after the
    // last row are taken as another row's kind and normally fail the record. A payload with only
    // the version byte is valid and empty.
    while (!in.atEnd())
        if (!readRow(in, record)) return false;
    return true;
}

// The generation of a journal file name, 0 when it is none.
uint64_t generationOf(std::string_view name) {
    // The whole ending must be a number that fits 64 bits. "local.wal.12" gives 12, while
    // "local.wal.12x", "local.wal.spare" and an overflowing number give 0; generation 0 therefore
    // cannot name a real journal.
    if (name.size() <= kPrefix.size() || name.substr(0, kPrefix.size()) != kPrefix) return 0;
    uint64_t generation = 0;
    const char* first = name.data() + kPrefix.size();
    const char* last = name.data() + name.size();
    const auto [end, ec] = std::from_chars(first, last, generation);
    return ec == std::errc() && end == last ? generation : 0;
}

// True for an empty view too, so parse() reports no problem for a file of zero bytes.
bool allZero(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

bool writeAll(int fd, const char* data, size_t size, off_t at) {
    size_t done = 0;
    while (done < size) {
        // pwrite may store fewer bytes than asked. If 60 of 100 go out, the next turn writes the
        // remaining 40 at offset at + 60. An interrupted call is repeated, and a result of 0
        // counts as failure, which keeps the loop from spinning forever.
        const ssize_t n = ::pwrite(fd, data + done, size - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Format

std::string WriteAheadJournal::header(uint64_t generation) {
    // Layout: the magic, then the low and the high half of the generation. parse() compares only
    // the low half with the records, because a frame has room for just 32 bits of it.
    std::string out(kMagic);
    putU32(out, static_cast<uint32_t>(generation));
    putU32(out, static_cast<uint32_t>(generation >> 32));
    return out;
}

// Reserves the frame as zeros at the current end of the buffer, since length and checksum are
// known only in finish(). Anything already in the buffer stays before it. The buffer is held by
// reference and must outlive the encoder.
WriteAheadJournal::Encoder::Encoder(std::string& out) : out_(out), frameAt_(out.size()), rowAt_(out.size()) {
    out_.append(kFrameSize, '\0');
    out_.push_back(static_cast<char>(kVersion));
}

// Overwrites four bytes at an absolute buffer offset. A patch inside the payload must come before
// finish(), or the checksum no longer matches and parse() calls the record damaged.
void WriteAheadJournal::Encoder::patchU32(size_t at, uint32_t v) { setU32(out_.data() + at, v); }

void WriteAheadJournal::Encoder::root(int32_t id, int32_t accGroupId, int32_t tradingDay, int32_t orderLid,
                                      int32_t requestId) {
    // Remembers where this row begins in the buffer. The row is incomplete until jsonText() adds
    // its text: readRow() expects exactly one text after these fields.
    rowAt_ = out_.size();
    out_.push_back(static_cast<char>(kRoot));
    putI32(out_, id);
    putI32(out_, accGroupId);
    putI32(out_, tradingDay);
    putI32(out_, orderLid);
    putI32(out_, requestId);
}

void WriteAheadJournal::Encoder::spl(int32_t accId, std::string_view tradeCode, char posDirection, char hedgeType,
                                     bool deleted) {
    rowAt_ = out_.size();
    out_.push_back(static_cast<char>(kSpl));
    putI32(out_, accId);
    // The code has no fixed width, so its length goes before it; the one-byte fields that follow
    // could not be located otherwise.
    putText32(out_, tradeCode);
    out_.push_back(posDirection);
    out_.push_back(hedgeType);
    out_.push_back(deleted ? 1 : 0);
}

void WriteAheadJournal::Encoder::condition(int32_t id, int32_t tradingDay, int32_t counter, bool always,
                                           bool finished, bool deleted) {
    rowAt_ = out_.size();
    out_.push_back(static_cast<char>(kCondition));
    putI32(out_, id);
    putI32(out_, tradingDay);
    putI32(out_, counter);
    out_.push_back(always ? 1 : 0);
    out_.push_back(finished ? 1 : 0);
    out_.push_back(deleted ? 1 : 0);
}

void WriteAheadJournal::Encoder::rule(int32_t id, int32_t counter, bool deleted) {
    rowAt_ = out_.size();
    out_.push_back(static_cast<char>(kRule));
    putI32(out_, id);
    putI32(out_, counter);
    out_.push_back(deleted ? 1 : 0);
}

void WriteAheadJournal::Encoder::jsonText(std::string_view text) { putText32(out_, text); }

// Must be the last call for a record, after every row and patch. The checksum covers the payload
// but not the frame, which is what lets append() replace the generation later without computing
// the checksum again.
void WriteAheadJournal::Encoder::finish(uint64_t generation) {
    // Both pointers are taken after the last append to the buffer, because growth may move its
    // storage.
    const std::string_view payload(out_.data() + frameAt_ + kFrameSize, out_.size() - frameAt_ - kFrameSize);
    char* frame = out_.data() + frameAt_;
    setU32(frame, static_cast<uint32_t>(payload.size()));
    setU32(frame + 4, static_cast<uint32_t>(generation));
    setU32(frame + 8, crcOf(payload));
}

void WriteAheadJournal::encode(const Record& record, std::string& out, uint64_t generation) {
    Encoder encoder(out);
    for (const RootRow& row : record.roots) {
        encoder.root(row.id, row.accGroupId, row.tradingDay, row.orderLid, row.requestId);
        encoder.jsonText(row.json);
    }
    for (const SplRow& row : record.spls) {
        encoder.spl(row.accId, row.tradeCode, row.posDirection, row.hedgeType, row.deleted);
        encoder.jsonText(row.json);
    }
    for (const ConditionRow& row : record.conditions) {
        encoder.condition(row.id, row.tradingDay, row.counter, row.always, row.finished, row.deleted);
        encoder.jsonText(row.json);
    }
    for (const RuleRow& row : record.rules) {
        encoder.rule(row.id, row.counter, row.deleted);
        encoder.jsonText(row.json);
    }
    encoder.finish(generation);
}

// Reads records until the file's own ones end or one cannot be accepted. What was read before a
// problem is kept, and validBytes marks the end of the last good record, or of the header when
// there is none.
WriteAheadJournal::Parsed WriteAheadJournal::parse(std::string_view bytes) {
    Parsed parsed;
    // A file made but never written, or a spare whose header was cleared.
    if (allZero(bytes.substr(0, kHeaderSize))) return parsed;
    if (bytes.size() < kHeaderSize || bytes.substr(0, kMagic.size()) != kMagic) {
        parsed.problem = bytes.size() < kHeaderSize && header(0).substr(0, std::min(bytes.size(), kMagic.size())) ==
                                                           bytes.substr(0, kMagic.size())
                             ? "the header is cut short"
                             : "the header is not a journal's";
        return parsed;
    }
    const uint32_t own = getU32(bytes.data() + kMagic.size());
    size_t at = kHeaderSize;
    parsed.validBytes = at;
    while (at < bytes.size()) {
        const std::string_view rest = bytes.substr(at);
        // The laid-out rest, or the cut end of it.
        if (rest.size() < kFrameSize) {
            if (!allZero(rest)) parsed.problem = fmt::format("a record's frame is cut short at byte {}", at);
            return parsed;
        }
        // The generation is checked before the length is judged. In a recycled file, the bytes
        // after the last new record may lie in the middle of an older one and give a senseless
        // length; a differing generation ends the reading there without reporting damage.
        const uint32_t length = getU32(rest.data()), generation = getU32(rest.data() + 4),
                       crc = getU32(rest.data() + 8);
        // Not written since the file was laid out, or written under an
        // earlier generation: the file's own records end here.
        if ((length == 0 && generation == 0 && crc == 0) || generation != own) return parsed;
        if (length > kMaxPayload) {
            parsed.problem = fmt::format("a record at byte {} claims {} bytes", at, length);
            return parsed;
        }
        // The frame check above guarantees at least kFrameSize bytes, so the subtraction cannot
        // wrap.
        if (rest.size() - kFrameSize < length) {
            parsed.problem = fmt::format("the record at byte {} is cut short", at);
            return parsed;
        }
        const std::string_view payload = rest.substr(kFrameSize, length);
        Record record;
        // The checksum catches a record that reached the disk only in part: the file is laid out
        // beforehand, so its size does not reveal a torn write. Nothing after a damaged record is
        // read, which keeps the recovered records an unbroken run from the start.
        if (crcOf(payload) != crc || !readPayload(payload, record)) {
            parsed.problem = fmt::format("the record at byte {} is damaged", at);
            return parsed;
        }
        parsed.records.push_back(std::move(record));
        at += kFrameSize + length;
        parsed.validBytes = at;
    }
    return parsed;
}

// ---------------------------------------------------------------------------
// Files

WriteAheadJournal::WriteAheadJournal(std::string folder) : folder_(std::move(folder)) {}

// Joins the sync thread through close(); destroying a std::thread that is still joinable would
// terminate the process.
WriteAheadJournal::~WriteAheadJournal() { close(); }

std::string WriteAheadJournal::pathOf(uint64_t generation) const {
    return fmt::format("{}/{}{}", folder_, kPrefix, generation);
}

std::string WriteAheadJournal::sparePath() const { return fmt::format("{}/{}", folder_, kSpareName); }

// Lists journals by generation as a number, so 9 comes before 10 although the names sort the other
// way. A file that cannot be opened is still returned, with its problem set, so the caller learns
// of it.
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
        file.generation = generation;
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

// A file that is already gone counts as removed, so the call can be repeated. The records go with
// the files, so they must have been stored elsewhere first.
void WriteAheadJournal::removeLeft(const std::vector<LeftFile>& files) {
    for (const LeftFile& file : files)
        if (::unlink(file.path.c_str()) != 0 && errno != ENOENT)
            VXLOG_ERR("journal: cannot remove {}: {}", file.path, std::strerror(errno));
}

// Returns an open descriptor that the caller owns, or -1. An existing file of that name is emptied
// first, and a half-made one is removed on failure.
int WriteAheadJournal::layOut(const std::string& path, uint64_t generation) const {
    // Private to the user, as the database. Its blocks are written here, so
    // that a record later overwrites them in place: the sending thread's
    // write then neither grows the file nor waits for the file system to
    // find room.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        VXLOG_ERR("journal: cannot create {}: {}", path, std::strerror(errno));
        return -1;
    }
    static const std::string zeros(64u << 10, '\0');
    const std::string head = header(generation);
    bool ok = writeAll(fd, head.data(), head.size(), 0);
    // The zeros start right after the header and the last chunk is shortened to end at kLaidOut.
    // They also serve parse(): a frame of zeros marks the end of the records.
    for (size_t at = kHeaderSize; ok && at < kLaidOut; at += zeros.size())
        ok = writeAll(fd, zeros.data(), std::min(zeros.size(), kLaidOut - at), static_cast<off_t>(at));
    // Its blocks allocated now, not at the first sync after a send.
    if (ok) ok = ::fdatasync(fd) == 0;
    if (!ok) {
        VXLOG_ERR("journal: cannot lay out {}: {}", path, std::strerror(errno));
        ::close(fd);
        ::unlink(path.c_str());
        return -1;
    }
    return fd;
}

// Runs with spareLock_ held. Turns the spare into the journal of this generation, which costs a
// header write and a rename instead of laying out a file. Without a usable spare it lays one out,
// and gives -1 if that fails too.
int WriteAheadJournal::takeSpare_internal(uint64_t generation) {
    const std::string path = pathOf(generation);
    if (spareFd_ >= 0) {
        const int fd = spareFd_;
        // Cleared before the attempt: from here the descriptor is either returned or closed, and
        // spareFd_ must not keep naming it.
        spareFd_ = -1;
        // The header first: under its new name it must not claim the records
        // it held before (they carry their own generation, which is not this).
        const std::string head = header(generation);
        if (writeAll(fd, head.data(), head.size(), 0) && ::rename(sparePath().c_str(), path.c_str()) == 0) return fd;
        VXLOG_ERR("journal: cannot take the spare as {}: {}", path, std::strerror(errno));
        ::close(fd);
        ::unlink(sparePath().c_str());
    }
    return layOut(path, generation);
}

// An empty result is not an error: append() then finds no room in the map and uses pwrite. The
// descriptor stays the caller's.
WriteAheadJournal::Mapping WriteAheadJournal::mapFile(int fd) {
    // The laid-out part only: beyond the file's end a store would fault.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(kHeaderSize)) return {};
    const size_t size = std::min(static_cast<size_t>(st.st_size), kLaidOut);
    // A shared mapping makes stores part of the file itself, so fdatasync on the descriptor covers
    // them. Populating it up front spares most appends a page fault while they hold lock_.
    void* at = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
    if (at == MAP_FAILED) {
        VXLOG_WARN("journal: the file is not mapped ({}); records go by write", std::strerror(errno));
        return {};
    }
    return {static_cast<char*>(at), size};
}

void WriteAheadJournal::unmap(Mapping& m) {
    if (m.at) ::munmap(m.at, m.size);
    m = {};
}

// Starts a generation above both the given one and any journal name found in the folder. With
// after = 7 and files 5 and 9 present, the new file is 10, so files awaiting replay are not
// overwritten. When the file cannot be laid out, it returns false before starting the sync thread.
bool WriteAheadJournal::open(uint64_t after) {
    uint64_t newest = after;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec))
        newest = std::max(newest, generationOf(it->path().filename().string()));
    {
        // A spare left by an earlier run holds records of generations this
        // run may use again: it is laid out anew.
        std::lock_guard spare(spareLock_);
        ::unlink(sparePath().c_str());
        std::lock_guard guard(lock_);
        if (fd_ >= 0) {
            VX_ASSERT_FAIL();
            return true;
        }
        const int fd = layOut(pathOf(newest + 1), newest + 1);
        if (fd < 0) return false;
        fd_ = fd;
        map_ = mapFile(fd);
        generation_ = newest + 1;
        end_ = kHeaderSize;
        written_ = false;
    }
    std::lock_guard guard(syncLock_);
    stopping_ = false;
    // Asks the thread for a spare at once, so that the first rotate() need not lay out a file
    // itself.
    spareWanted_ = true;
    if (!syncThread_.joinable()) syncThread_ = std::thread([this] { syncLoop(); });
    syncWake_.notify_all();
    return true;
}

bool WriteAheadJournal::isOpen() const {
    std::lock_guard guard(lock_);
    return fd_ >= 0;
}

// The buffer must hold one finished record starting at its first byte, because the generation is
// written at offset 4. On false, end_ has not moved and the record is not in the journal.
bool WriteAheadJournal::append(std::string& framed) {
    if (framed.size() < kFrameSize) {
        VX_ASSERT_FAIL();
        return false;
    }
    std::lock_guard guard(lock_);
    if (fd_ < 0) return false;
    // Stamped under the lock because rotate() may have changed the generation since the record was
    // encoded; with the old number parse() would stop at this record.
    setU32(framed.data() + 4, static_cast<uint32_t>(generation_));
    // The min keeps the subtraction from wrapping once records have gone past the map: with a map
    // of 1000 bytes and end_ at 1200 the room is 0, not a huge number. Such records go by pwrite
    // and extend the file.
    if (map_.size - std::min(map_.size, end_) >= framed.size()) {
        // The file's own page: another process reading the file sees it as
        // soon as it is copied, and the sync thread writes it out.
        std::memcpy(map_.at + end_, framed.data(), framed.size());
    } else if (!writeAll(fd_, framed.data(), framed.size(), static_cast<off_t>(end_))) {
        // Left where it stopped: the next record is written over it, and a
        // replay meanwhile reports it cut short.
        VXLOG_ERR("journal: a record of {} bytes was not written: {}", framed.size(), std::strerror(errno));
        return false;
    }
    end_ += framed.size();
    // written_ tells rotate() that this file is worth closing, and dirty_ tells the sync thread
    // that there is something to sync.
    written_ = true;
    dirty_.store(true, std::memory_order_release);
    return true;
}

// Returns the newest closed generation, or 0 when none is closed. Once the records up to it are
// stored, that number can be given to dropUpTo(). spareLock_ is held throughout, so closed_ and
// the generation cannot be changed by another rotation meanwhile.
uint64_t WriteAheadJournal::rotate() {
    std::lock_guard spare(spareLock_);
    uint64_t next = 0;
    {
        std::lock_guard guard(lock_);
        // A file without records is not closed, so repeated calls do not pile up empty journals.
        if (fd_ < 0 || !written_) return closed_.empty() ? 0 : closed_.back().generation;
        next = generation_ + 1;
    }
    // Readied outside the lock: appends do not wait for it.
    const int fresh = takeSpare_internal(next);
    if (fresh >= 0) {
        Mapping freshMap = mapFile(fresh);
        {
            std::lock_guard guard(lock_);
            // Appends made while the new file was being readied went to the old one, and are
            // covered by the generation closed here. Descriptor, map, generation and end change
            // under one lock, so no append sees a mixture of two files.
            closed_.push_back({generation_, fd_});
            fd_ = fresh;
            std::swap(map_, freshMap);
            generation_ = next;
            end_ = kHeaderSize;
            written_ = false;
        }
        // The closed file's: no append reaches it any more.
        unmap(freshMap);
    }
    {
        std::lock_guard guard(syncLock_);
        spareWanted_ = true;
    }
    syncWake_.notify_all();
    // Without a new file the records stay in the open one, folded later.
    return closed_.empty() ? 0 : closed_.back().generation;
}

void WriteAheadJournal::dropUpTo(uint64_t generation) {
    std::lock_guard spare(spareLock_);
    // Files to keep move to the front in their old order, so back() remains the newest. For
    // generations 3, 4 and 5 and a limit of 4, file 5 is kept; without a spare, 3 normally becomes
    // the spare and 4 is deleted.
    auto keep = std::stable_partition(closed_.begin(), closed_.end(),
                                      [generation](const Closed& c) { return c.generation > generation; });
    for (auto it = keep; it != closed_.end(); ++it) {
        const std::string path = pathOf(it->generation);
        // Its header cleared before it loses its name: a spare never claims
        // the records it held.
        if (spareFd_ < 0) {
            const std::string cleared(kHeaderSize, '\0');
            if (writeAll(it->fd, cleared.data(), cleared.size(), 0) && ::rename(path.c_str(), sparePath().c_str()) == 0) {
                spareFd_ = it->fd;
                // The descriptor now belongs to spareFd_, so the close and unlink below must be
                // skipped.
                continue;
            }
            VXLOG_WARN("journal: {} not kept as the spare: {}", path, std::strerror(errno));
        }
        ::close(it->fd);
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            VXLOG_ERR("journal: cannot remove {}: {}", path, std::strerror(errno));
    }
    closed_.erase(keep, closed_.end());
}

void WriteAheadJournal::syncLoop() {
    std::unique_lock wait(syncLock_);
    while (!stopping_) {
        // Wakes early for a stop or a wanted spare; otherwise the period runs out and the loop
        // looks for unsynced records. An idle journal causes no disk work, since dirty_ is then
        // false.
        syncWake_.wait_for(wait, kSyncPeriod, [this] { return stopping_ || spareWanted_; });
        if (stopping_) break;
        if (spareWanted_) {
            // Cleared before the lock is released, so a request made during the layout is not
            // lost. syncLock_ must be released here: rotate() takes it while holding spareLock_,
            // and waiting for spareLock_ with it held could deadlock.
            spareWanted_ = false;
            wait.unlock();
            {
                std::lock_guard spare(spareLock_);
                if (spareFd_ < 0) spareFd_ = layOut(sparePath(), 0);
            }
            wait.lock();
            continue;
        }
        // Cleared before the sync, not after: an append during the sync sets it again and gets a
        // later one.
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
    // Joined before spareLock_ is taken and after syncLock_ is released, because the thread may
    // need either to finish its turn.
    if (syncThread_.joinable()) syncThread_.join();
    std::lock_guard spare(spareLock_);
    if (spareFd_ >= 0) {
        ::close(spareFd_);
        spareFd_ = -1;
        ::unlink(sparePath().c_str());
    }
    // Closed files not folded stay for the next start's replay.
    for (const Closed& c : closed_) {
        ::fdatasync(c.fd);
        ::close(c.fd);
    }
    closed_.clear();
    std::lock_guard guard(lock_);
    // Makes a second close() harmless, such as the destructor's after an explicit one. Later
    // appends find fd_ negative and return false.
    if (fd_ < 0) return;
    // Unmapping loses nothing: changed pages of a shared mapping stay with the file, and the sync
    // that follows writes them out.
    unmap(map_);
    ::fdatasync(fd_);
    ::close(fd_);
    fd_ = -1;
}
