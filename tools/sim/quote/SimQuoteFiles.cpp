/*
 * Holds what the simulated quote server serves besides prices: a catalogue of markets and
 * instruments, and files from a folder. SimCatalogue reads and changes its markets under one mutex
 * and hands out copies, as raw payload bytes or as BlockContent for a BlockEncoder.
 * changeInstruments raises a market's version and keeps the latest changes, which nameTable offers
 * to a client one version behind. SimFileStore answers a text request with chunk payloads, once
 * resolve has turned the requested name into a path under the root. Its Fault values distort the
 * names or totals in those replies.
 */
#include "tools/sim/quote/SimQuoteFiles.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include "tools/sim/market/SimMarket.h"

namespace vxsim {

namespace fs = std::filesystem;

// --- catalogue -------------------------------------------------------------

void SimCatalogue::addMarket(SimMarketDef def, std::vector<SimInstrument> instruments, uint8_t status) {
    std::lock_guard<std::mutex> lk(m_mutex);
    // The id is read here, before the definition is moved from on the next line. Adding an id
    // again replaces its definition and status but merges the instruments: codes already there are
    // overwritten, others stay, and the version does not move.
    Market& m = m_markets[def.id];
    m.def = std::move(def);
    m.status = status;
    for (SimInstrument& i : instruments) m.instruments[i.code] = std::move(i);
}

void SimCatalogue::changeInstruments(uint16_t marketId, std::vector<SimInstrument> added,
                                     std::vector<SimInstrument> modified, std::vector<std::string> removed) {
    std::lock_guard<std::mutex> lk(m_mutex);
    // An unknown market makes at() throw std::out_of_range, here and in setStatus, whereas the
    // reading methods return 0 or nothing for it.
    Market& m = m_markets.at(marketId);
    // Only the changes of the latest call are kept, which is why nameTable can send them to a
    // client exactly one version behind and to no other. The number stored with each instrument is
    // its action: 1 added, 0 modified, 2 removed.
    m.change.clear();
    for (SimInstrument& i : added) {
        // Copied into the table first and moved into the change list second; the other order would
        // store an emptied instrument.
        m.instruments[i.code] = i;
        m.change.emplace_back(std::move(i), 1);
    }
    for (SimInstrument& i : modified) {
        m.instruments[i.code] = i;
        m.change.emplace_back(std::move(i), 0);
    }
    for (const std::string& code : removed) {
        auto it = m.instruments.find(code);
        if (it == m.instruments.end()) continue;
        // The instrument is copied before the erase, since its row in the name table still carries
        // all its fields. A code that is not listed leaves no row.
        m.change.emplace_back(it->second, 2);
        m.instruments.erase(it);
    }
    // The version rises with every call that gets here, even one whose lists are empty.
    ++m.version;
}

void SimCatalogue::setStatus(uint16_t marketId, uint8_t status) {
    std::lock_guard<std::mutex> lk(m_mutex);
    m_markets.at(marketId).status = status;
}

void SimCatalogue::setGlobalRate(float percent) {
    std::lock_guard<std::mutex> lk(m_mutex);
    m_ratePercent = percent;
}

int32_t SimCatalogue::tableVersion(uint16_t marketId) const {
    std::lock_guard<std::mutex> lk(m_mutex);
    auto it = m_markets.find(marketId);
    return it == m_markets.end() ? 0 : it->second.version;
}

std::vector<uint16_t> SimCatalogue::marketIds() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    std::vector<uint16_t> ids;
    for (const auto& [id, m] : m_markets) ids.push_back(id);
    return ids;
}

std::vector<std::string> SimCatalogue::unquoted(const SimMarket& market) const {
    std::lock_guard<std::mutex> lk(m_mutex);
    std::vector<std::string> out;
    // market.quote runs while the catalogue's mutex is held, so code holding the market's own
    // mutex must not call into the catalogue, or the two could block each other.
    for (const auto& [id, m] : m_markets)
        for (const auto& [code, inst] : m.instruments)
            if (!market.quote(id, code)) out.push_back(std::to_string(id) + "," + code);
    return out;
}

namespace {

// A fixed text field: UTF-16 or ASCII, NUL-padded to its size.
void utf16Field(Bytes& b, const std::u16string& text, size_t bytes) {
    // The last unit is kept at zero whatever the text's length: a field of 42 bytes has 21 units
    // and holds at most 20 of text.
    const size_t units = bytes / 2;
    for (size_t i = 0; i < units; ++i) b.u16(i + 1 < units && i < text.size() ? text[i] : 0);
}
void asciiField(Bytes& b, const std::string& text, size_t bytes) {
    // One byte is reserved for the terminator, so a 9-byte field keeps at most 8 characters.
    std::string field = text.substr(0, bytes - 1);
    field.resize(bytes, '\0');
    b.raw(field);
}

// A record is 70 bytes: 1 + 42 + 9 + 1 + 8 + 8 + 1. The four first values of the sessions come
// before the four second ones, with zeros in unused slots. The count is written as it is, so a
// group must have at most four sessions to agree with the slots.
void groupRecord(Bytes& b, const SimGroup& g) {
    b.u8(g.type);
    utf16Field(b, g.name, 42);
    asciiField(b, g.code, 9);
    b.u8(static_cast<uint8_t>(g.sessions.size()));
    for (size_t i = 0; i < 4; ++i) b.u16(i < g.sessions.size() ? g.sessions[i].first : 0);
    for (size_t i = 0; i < 4; ++i) b.u16(i < g.sessions.size() ? g.sessions[i].second : 0);
    b.u8(g.value2);
}

// The ids are those of the row items of package 15 in kQuoteTemplates; their order here does not
// matter, because the encoder looks them up by id. The code goes out twice, as items 2 and 10, and
// the action as item 102.
ItemValues instrumentRow(const SimInstrument& i, int action) {
    return {{2, i.code},
            {3, i.name},
            {10, i.code},
            {13, static_cast<double>(i.priceTick)},
            {14, int64_t(i.decimals)},
            {15, int64_t(i.volumeUnit)},
            {16, int64_t(i.priceRate)},
            {17, int64_t(i.group)},
            {18, int64_t(0)},
            {19, int64_t(i.multiple)},
            {102, int64_t(action)}};
}

}  // namespace

std::string SimCatalogue::marketsPayload(bool cut) const {
    std::lock_guard<std::mutex> lk(m_mutex);
    Bytes b;
    // This head takes 8 + 4 + 4 + 2 = 18 bytes, the 18 in the cut below.
    b.raw(std::string(8, '\0')).i32(7).i32(1).u16(static_cast<uint16_t>(m_markets.size()));
    for (const auto& [id, m] : m_markets) {
        b.u16(id).u8(0);
        utf16Field(b, m.def.name, 42);
        asciiField(b, m.def.code, 9);
        b.i16(1).u16(0).u16(static_cast<uint16_t>(m.def.groups.size())).u16(2).u16(3).raw(std::string(6, '\0'));
        for (const SimGroup& g : m.def.groups) groupRecord(b, g);
    }
    // A market record is 70 bytes, as is a group record, so dropping 35 bytes ends the payload in
    // the middle of its last record. With one market and no groups, 88 bytes become 53. A payload
    // without markets is only the head and stays whole.
    if (cut && b.b.size() > 18 + 35) b.b.resize(b.b.size() - 35);
    return b.b;
}

std::optional<BlockContent> SimCatalogue::nameTable(uint16_t marketId, int32_t clientVersion) const {
    std::lock_guard<std::mutex> lk(m_mutex);
    auto it = m_markets.find(marketId);
    if (it == m_markets.end()) return std::nullopt;
    const Market& m = it->second;
    BlockContent c;
    c.items = {{11, int64_t(marketId)}, {21, int64_t(m.version)}, {22, int64_t(0)}, {100, int64_t(0)}};
    // Item 101 is 1 when the rows add to what the client has and 0 when they are the full table.
    // At version 3, a client at 3 gets no rows, one at 2 gets the latest changes, and one at 0, 1
    // or 9 gets everything with action 1.
    if (clientVersion == m.version) {
        c.items[101] = int64_t(1);
    } else if (clientVersion != 0 && clientVersion == m.version - 1) {
        c.items[101] = int64_t(1);
        for (const auto& [inst, action] : m.change) c.rows.push_back(instrumentRow(inst, action));
    } else {
        c.items[101] = int64_t(0);
        for (const auto& [code, inst] : m.instruments) c.rows.push_back(instrumentRow(inst, 1));
    }
    return c;
}

std::optional<BlockContent> SimCatalogue::statusBlock(uint16_t marketId) const {
    std::lock_guard<std::mutex> lk(m_mutex);
    auto it = m_markets.find(marketId);
    if (it == m_markets.end()) return std::nullopt;
    BlockContent c;
    // These ids appear in templates 17, 25 and 23 alike. The day is a constant equal to
    // SimMarket's default trading day.
    c.items = {{11, int64_t(marketId)}, {80, int64_t(it->second.status)}, {82, int64_t(0)}, {83, int64_t(0)},
               {20, int64_t(20250102)}};
    return c;
}

BlockContent SimCatalogue::globalParam() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    BlockContent c;
    c.items = {{1, static_cast<double>(m_ratePercent)}};
    return c;
}

// --- files -----------------------------------------------------------------

namespace {

struct LocalTime {
    uint32_t date = 0, time = 0;
};

// Gives the modification time in local time as decimal digits: 2 January 2025, 09:30:00 becomes
// 20250102 and 93000. A file that cannot be examined gives zeros.
LocalTime fileTime(const std::string& path) {
    struct stat st {};
    tm local{};
    if (::stat(path.c_str(), &st) != 0 || !localtime_r(&st.st_mtime, &local)) return {};
    return {static_cast<uint32_t>((local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday),
            static_cast<uint32_t>(local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec)};
}

// An empty file gives an empty string; none means that the file could not be opened.
std::optional<std::string> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The data starts after a fixed head of 60 bytes: 32 for the name, three 32-bit numbers, 12 zeros,
// the set flag and 3 more zeros. A name is cut to 31 characters to keep its terminator.
std::string chunkPayload(const std::string& name, uint32_t total, LocalTime t, bool inSet, const std::string& data) {
    Bytes b;
    std::string field = name.substr(0, 31);
    field.resize(32, '\0');
    b.raw(field).u32(total).u32(t.date).u32(t.time).raw(std::string(12, '\0'));
    b.u8(inSet ? 1 : 0).raw(std::string(3, '\0')).raw(data);
    return b.b;
}

// When a tag is repeated, its last value wins.
std::map<int, std::string> tags(const std::string& request) {
    std::map<int, std::string> out;
    for (auto& [tag, value] : parseRequestPairs(request)) out[tag] = value;
    return out;
}

// The fallback covers only a missing tag; a value that is not a number reads as 0.
uint32_t number(const std::map<int, std::string>& t, int tag, uint32_t fallback) {
    auto it = t.find(tag);
    return it == t.end() ? fallback : static_cast<uint32_t>(std::strtoul(it->second.c_str(), nullptr, 10));
}

}  // namespace

std::optional<std::string> SimFileStore::resolve(const std::string& name) const {
    if (m_root.empty()) return std::nullopt;
    std::string unix = name;
    std::replace(unix.begin(), unix.end(), '\\', '/');
    const fs::path root = fs::path(m_root).lexically_normal();
    // Names start from cfg, but the limit is the root itself. With root /srv/q, "..\data\x"
    // becomes /srv/q/data/x and is accepted, while "../../x" becomes /srv/x, whose relative path
    // starts with ".." and is refused. An absolute name replaces the whole path in the join and
    // meets the same test. The work is done on the text alone, so the file need not exist.
    const fs::path full = (root / "cfg" / unix).lexically_normal();
    const fs::path rel = full.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    return full.string();
}

std::optional<std::vector<std::string>> SimFileStore::reply(const std::string& request, Fault fault) const {
    const std::map<int, std::string> t = tags(request);
    auto nameIt = t.find(1);
    if (nameIt == t.end()) return std::nullopt;
    const std::string& name = nameIt->second;

    if (name.find_first_of("*?") != std::string::npos) {
        const size_t slash = name.find_last_of('/');
        const std::string dirPart = slash == std::string::npos ? "" : name.substr(0, slash + 1);
        const std::string pattern = slash == std::string::npos ? name : name.substr(slash + 1);
        const std::optional<std::string> dir = resolve(dirPart.empty() ? "." : dirPart);
        if (!dir) return std::nullopt;
        std::vector<std::string> files;
        std::error_code ec;
        // With an error code passed in, a folder that cannot be opened gives an empty range, so
        // the reply is then just the closing entry.
        for (const auto& e : fs::directory_iterator(*dir, ec))
            if (e.is_regular_file() && fnmatch(pattern.c_str(), e.path().filename().c_str(), 0) == 0)
                files.push_back(e.path().filename().string());
        // Directory order is unspecified; sorting makes the reply repeatable.
        std::sort(files.begin(), files.end());
        std::vector<std::string> out;
        if (fault == Fault::BadNames)
            for (const char* bad : {"../x", ".", ""}) out.push_back(chunkPayload(bad, 3, {20250102, 90000}, true, "bad"));
        for (const std::string& f : files) {
            const std::string path = *dir + "/" + f;
            const std::optional<std::string> data = readAll(path);
            if (!data) continue;
            // A set carries at most the first 32768 bytes of a file but states its full size, so
            // the remainder can be requested by name with an offset in tag 5.
            const std::string first = data->substr(0, std::min<size_t>(data->size(), 32768));
            const auto total = fault == Fault::HugeTotal ? 0x7FFFFFFFu : static_cast<uint32_t>(data->size());
            out.push_back(chunkPayload(dirPart + f, total, fileTime(path), true, first));
        }
        // An entry with an empty name and the set flag off closes the set, also when no file
        // matched.
        out.push_back(chunkPayload("", 0, {}, false, ""));
        return out;
    }

    const std::optional<std::string> path = resolve(name);
    if (!path) return std::nullopt;
    const std::optional<std::string> data = path ? readAll(*path) : std::nullopt;
    if (!data) return std::nullopt;
    const LocalTime when = fileTime(*path);
    const auto size = static_cast<uint32_t>(data->size());
    // Tags 2, 3 and 4 give the size, date and time of the copy the client has; if all three agree,
    // only the head is sent. A missing size falls back to UINT32_MAX, so that it does not match an
    // ordinary file.
    if (number(t, 2, UINT32_MAX) == size && number(t, 3, 0) == when.date && number(t, 4, 0) == when.time)
        return std::vector<std::string>{chunkPayload(name, size, when, false, "")};
    const uint32_t offset = number(t, 5, 0);
    // Tag 6 can lower the chunk size but not raise it. A file of 40000 bytes goes out as 32768
    // bytes at offset 0 and 7232 at offset 32768; offset 40000 gives an empty chunk. Anything
    // beyond is refused first, since substr would throw.
    const uint32_t chunk = std::min<uint32_t>(number(t, 6, 32768), 32768);
    if (offset > size) return std::nullopt;
    std::string part = data->substr(offset, chunk);
    uint32_t total = size;
    // The stated total is half of what is sent: a chunk of 1000 bytes claims 500.
    if (fault == Fault::Overrun) total = static_cast<uint32_t>(part.size() / 2);
    if (fault == Fault::HugeTotal) total = 0x7FFFFFFF;
    return std::vector<std::string>{chunkPayload(name, total, when, false, part)};
}

SimStatus SimFileStore::provideTemplates(const std::string& root, const std::string& templates) {
    const fs::path cfg = fs::path(root) / "cfg";
    const fs::path path = cfg / "vxtransclnt.xml";
    std::error_code ec;
    // A file that is already there is left alone, so templates edited in the folder survive a
    // restart.
    if (fs::exists(path, ec)) return SimStatus::ok();
    fs::create_directories(cfg, ec);
    if (ec) return SimStatus::failed("cannot create " + cfg.string() + ": " + ec.message());
    std::ofstream out(path, std::ios::binary);
    out << templates;
    // Closing flushes the buffer, so a write that fails only then is still caught by the check
    // below.
    out.close();
    if (!out) return SimStatus::failed("cannot write " + path.string());
    return SimStatus::ok();
}

// The inverse of fileTime: 20250102 splits into year 125 since 1900, month 0 and day 2.
bool SimFileStore::setFileTime(const std::string& path, uint32_t date, uint32_t time) {
    tm local{};
    local.tm_year = static_cast<int>(date / 10000) - 1900;
    local.tm_mon = static_cast<int>(date / 100 % 100) - 1;
    local.tm_mday = static_cast<int>(date % 100);
    local.tm_hour = static_cast<int>(time / 10000);
    local.tm_min = static_cast<int>(time / 100 % 100);
    local.tm_sec = static_cast<int>(time % 100);
    // A negative value lets mktime work out whether daylight saving applies, so that fileTime
    // reads back the same clock time.
    local.tm_isdst = -1;
    const time_t when = std::mktime(&local);
    const timespec times[2] = {{when, 0}, {when, 0}};
    return when != static_cast<time_t>(-1) && ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace vxsim
