#include "Include/VXLocalTime.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Include/VXLog.h"

namespace {

constexpr int64_t kDay = 86400;
// Samples of the zone while the table is filled: every zone change since
// 1970 is at least this far from the next one.
constexpr int64_t kProbeStep = 6 * 3600;
// How often a conversion looks whether TZ or the zone file changed.
constexpr int64_t kRecheckSeconds = 5;
// Years the table may cover; instants outside ask the C library directly.
constexpr int64_t kFirstTableYear = 1800;
constexpr int64_t kEndTableYear = 2400;

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The offset, daylight flag and name in force from `start` on.
struct ZoneSpan {
    int64_t start;
    int32_t offset;
    bool dst;
    const char* name;
};

// What the zone was read from; another value means the zone changed.
struct ZoneSource {
    bool tzSet = false;
    std::string tz;
    dev_t dev = 0;
    ino_t ino = 0;
    int64_t mtimeNs = -1;
    off_t size = -1;

    bool operator==(const ZoneSource&) const = default;
};

// Immutable once published; replaced tables are kept for the process, since
// a reader may still hold one (a few kilobytes per zone change).
struct ZoneTable {
    ZoneSource source;
    int64_t firstYear = 0;
    int64_t endYear = 0;
    int64_t from = 0;  // instants covered: [from, to)
    int64_t to = 0;
    std::vector<ZoneSpan> spans;  // by start; spans[0] from `from` on

    const ZoneSpan& spanAt(int64_t t) const {
        auto it = std::upper_bound(spans.begin(), spans.end(), t,
                                   [](int64_t v, const ZoneSpan& s) { return v < s.start; });
        return it == spans.begin() ? spans.front() : *(it - 1);
    }
};

std::atomic<const ZoneTable*> g_table{nullptr};
std::atomic<int64_t> g_checkAfter{0};

struct Owner {
    std::mutex lock;
    std::vector<std::unique_ptr<ZoneTable>> tables;
    std::set<std::string> names;  // zone abbreviations, stable for the process
};
Owner& owner() {
    static Owner* o = new Owner;  // never destroyed: records written at exit still convert
    return *o;
}

int64_t monotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return ts.tv_sec;
}

// The zone file glibc reads for the current TZ; empty when TZ is empty (UTC).
std::string zoneFilePath(const ZoneSource& src) {
    if (!src.tzSet) return "/etc/localtime";
    std::string v = src.tz;
    if (!v.empty() && v[0] == ':') v.erase(0, 1);
    if (v.empty() || v[0] == '/') return v;
    const char* dir = std::getenv("TZDIR");
    return std::string(dir && *dir ? dir : "/usr/share/zoneinfo") + "/" + v;
}

ZoneSource currentSource() {
    ZoneSource src;
    if (const char* tz = std::getenv("TZ")) {
        src.tzSet = true;
        src.tz = tz;
    }
    const std::string path = zoneFilePath(src);
    struct stat st {};
    if (!path.empty() && ::stat(path.c_str(), &st) == 0) {
        src.dev = st.st_dev;
        src.ino = st.st_ino;
        src.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        src.size = st.st_size;
    }
    return src;
}

bool isZoneFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char magic[4] = {};
    const bool ok = ::read(fd, magic, sizeof magic) == 4 && std::memcmp(magic, "TZif", 4) == 0;
    ::close(fd);
    return ok;
}

// glibc falls back to UTC without a word when the zone cannot be read; the
// user sees wrong times, so say it once. A TZ holding a rule ("CST-8",
// "EST5EDT,M3.2.0,M11.1.0") needs no file: such a rule always has a digit.
void reportUnreadableZone(const ZoneSource& src) {
    const std::string path = zoneFilePath(src);
    if (path.empty() || isZoneFile(path)) return;
    if (src.tzSet && src.tz.find_first_of("0123456789") != std::string::npos) return;
    VXLOG_WARN("local time zone file {} is missing or unreadable: local time is UTC", path);
}

struct Probe {
    int32_t offset = 0;
    bool dst = false;
    const char* name = "UTC";
    bool operator==(const Probe& o) const {
        return offset == o.offset && dst == o.dst && std::strcmp(name, o.name) == 0;
    }
};

// Caller holds owner().lock (for the name set).
Probe probe(int64_t t) {
    const time_t tt = time_t(t);
    std::tm r{};
    Probe p;
    if (!localtime_r(&tt, &r)) return p;
    p.offset = int32_t(r.tm_gmtoff);
    p.dst = r.tm_isdst > 0;
    p.name = owner().names.insert(r.tm_zone ? r.tm_zone : "").first->c_str();
    return p;
}

// Caller holds owner().lock.
const ZoneTable* buildTable(const ZoneSource& src, int64_t firstYear, int64_t endYear) {
    auto table = std::make_unique<ZoneTable>();
    table->source = src;
    table->firstYear = firstYear;
    table->endYear = endYear;
    // A day of margin each side: local dates of the first and last years
    // reach past the UTC year by up to a day.
    table->from = daysFromCivil(firstYear, 1, 1) * kDay - kDay;
    table->to = daysFromCivil(endYear, 1, 1) * kDay + kDay;
    Probe cur = probe(table->from);
    table->spans.push_back({table->from, cur.offset, cur.dst, cur.name});
    int64_t prev = table->from;
    while (prev < table->to) {
        const int64_t t = std::min(prev + kProbeStep, table->to);
        Probe atT = probe(t);
        // Find each change in (prev, t]: the first second that differs.
        while (!(atT == cur)) {
            int64_t lo = prev, hi = t;
            while (hi - lo > 1) {
                const int64_t mid = lo + (hi - lo) / 2;
                if (probe(mid) == cur) lo = mid;
                else hi = mid;
            }
            cur = probe(hi);
            table->spans.push_back({hi, cur.offset, cur.dst, cur.name});
            prev = hi;
        }
        prev = t;
    }
    const ZoneTable* published = table.get();
    owner().tables.push_back(std::move(table));
    g_table.store(published, std::memory_order_release);
    return published;
}

int64_t yearOf(int64_t t) {
    int64_t y;
    int m, d;
    civilFromDays(floorDiv(t, kDay), y, m, d);
    return y;
}

// Reads the zone again when its source changed; `force` rereads in any case.
const ZoneTable* recheck(bool force) {
    Owner& o = owner();
    std::unique_lock<std::mutex> guard(o.lock, std::defer_lock);
    const ZoneTable* current = g_table.load(std::memory_order_acquire);
    // Another thread is at it; the table in hand is at most seconds old.
    if (force) guard.lock();
    else if (!guard.try_lock() && current) return current;
    else if (!guard.owns_lock()) guard.lock();
    current = g_table.load(std::memory_order_acquire);
    g_checkAfter.store(monotonicSeconds() + kRecheckSeconds, std::memory_order_relaxed);
    ZoneSource src = currentSource();
    if (current && !force && current->source == src) return current;
    tzset();  // localtime_r alone keeps the zone it read first
    reportUnreadableZone(src);
    const int64_t year = yearOf(int64_t(std::time(nullptr)));
    int64_t first = year - 1, end = year + 3;
    if (current) {  // keep the years already asked for
        first = std::min(first, current->firstYear);
        end = std::max(end, current->endYear);
    }
    return buildTable(src, first, end);
}

const ZoneTable* currentTable() {
    const ZoneTable* z = g_table.load(std::memory_order_acquire);
    if (!z || monotonicSeconds() >= g_checkAfter.load(std::memory_order_relaxed)) z = recheck(false);
    return z;
}

// The table covering t, widened to its year when needed; null for a year the
// table does not reach.
const ZoneTable* tableFor(int64_t t) {
    const ZoneTable* z = currentTable();
    if (t >= z->from && t < z->to) return z;
    const int64_t year = yearOf(t);
    if (year < kFirstTableYear || year >= kEndTableYear) return nullptr;
    std::lock_guard<std::mutex> guard(owner().lock);
    z = g_table.load(std::memory_order_acquire);
    if (t >= z->from && t < z->to) return z;
    return buildTable(z->source, std::min(z->firstYear, year - 1), std::max(z->endYear, year + 2));
}

// The C library for instants the table does not reach.
Probe slowProbe(int64_t t) {
    std::lock_guard<std::mutex> guard(owner().lock);
    return probe(t);
}

ZoneSpan spanAt(int64_t t) {
    if (const ZoneTable* z = tableFor(t)) return z->spanAt(t);
    const Probe p = slowProbe(t);
    return {t, p.offset, p.dst, p.name};
}

}  // namespace

int64_t daysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t mp = (m + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& year, int& month, int& day) {
    z += 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = yoe + era * 400 + (month <= 2);
}

LocalDateTime toLocalDateTime(int64_t t) {
    const ZoneSpan s = spanAt(t);
    LocalDateTime r;
    const int64_t local = t + s.offset;
    const int64_t days = floorDiv(local, kDay);
    const int64_t sod = local - days * kDay;
    civilFromDays(days, r.year, r.month, r.day);
    r.hour = int(sod / 3600);
    r.minute = int(sod / 60 % 60);
    r.second = int(sod % 60);
    r.weekday = int(days - floorDiv(days + 4, 7) * 7 + 4);  // 1970-01-01 was a Thursday
    r.yearDay = int(days - daysFromCivil(r.year, 1, 1));
    r.dst = s.dst;
    r.utcOffset = s.offset;
    r.zoneName = s.name;
    return r;
}

int32_t localUtcOffset(int64_t t) { return spanAt(t).offset; }

bool toLocalTm(int64_t t, std::tm& out) {
    const LocalDateTime l = toLocalDateTime(t);
    if (l.year - 1900 < INT32_MIN || l.year - 1900 > INT32_MAX) return false;
    out = std::tm{};
    out.tm_year = int(l.year - 1900);
    out.tm_mon = l.month - 1;
    out.tm_mday = l.day;
    out.tm_hour = l.hour;
    out.tm_min = l.minute;
    out.tm_sec = l.second;
    out.tm_wday = l.weekday;
    out.tm_yday = l.yearDay;
    out.tm_isdst = l.dst ? 1 : 0;
    out.tm_gmtoff = l.utcOffset;
    out.tm_zone = l.zoneName;
    return true;
}

int64_t localToEpoch(int64_t year, int month, int day, int hour, int minute, int second) {
    // Months carry into years; days, hours, minutes and seconds are linear.
    year += floorDiv(month - 1, 12);
    month = int(month - 1 - floorDiv(month - 1, 12) * 12 + 1);
    const int64_t naive =
        (daysFromCivil(year, month, 1) + day - 1) * kDay + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
    // Offsets stay within a day and a few hours of UTC: every span that may
    // hold the answer starts before naive + 2 days and ends after naive - 2 days.
    tableFor(naive - 2 * kDay);  // widens the table to both ends
    const ZoneTable* z = tableFor(naive + 2 * kDay);
    if (!z || naive - 2 * kDay < z->from) return naive - slowProbe(naive - slowProbe(naive).offset).offset;
    const auto& spans = z->spans;
    auto first = std::upper_bound(spans.begin(), spans.end(), naive - 2 * kDay,
                                  [](int64_t v, const ZoneSpan& s) { return v < s.start; });
    if (first != spans.begin()) --first;
    for (auto it = first; it != spans.end() && it->start <= naive + 2 * kDay; ++it) {
        const int64_t t = naive - it->offset;
        const int64_t end = (it + 1 == spans.end()) ? INT64_MAX : (it + 1)->start;
        if (t >= it->start && t < end) return t;  // the earliest span that holds it
    }
    // Skipped by a change: read with the offset before the change.
    for (auto it = first + 1; it < spans.end() && it->start <= naive + 2 * kDay; ++it) {
        const int64_t before = naive - (it - 1)->offset;
        if (before >= it->start && naive - it->offset < it->start) return before;
    }
    return naive - z->spanAt(naive).offset;
}

void reloadLocalZone() { recheck(true); }
