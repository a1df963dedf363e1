#include "Halvane/Logs/Logs.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

#include "Halvane/Logs/LogTypes.h"
#include "Halvane/Logs/TradingDay.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXLocalTime.h"
#include "Include/VXLog.h"
#include "VXConfig/Paths.h"

namespace {

int64_t utcNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t localOfUtcMs(int64_t utcMs) { return utcMs + static_cast<int64_t>(localUtcOffset(utcMs / 1000)) * 1000; }

// The calendar fields of a local-millisecond time (it is already local, so it
// is broken down without a zone).
struct LocalFields {
    struct tm t {};
    int ms = 0;
};

LocalFields splitLocal(int64_t localMs) {
    int64_t secs = localMs / 1000;
    int64_t ms = localMs % 1000;
    if (ms < 0) {
        ms += 1000;
        secs -= 1;
    }
    // Calendar arithmetic only: gmtime_r would take the C library's zone lock.
    LocalFields f;
    const int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    const int64_t sod = secs - days * 86400;
    int64_t year = 1970;
    int month = 1, day = 1;
    civilFromDays(days, year, month, day);
    f.t.tm_year = static_cast<int>(year - 1900);
    f.t.tm_mon = month - 1;
    f.t.tm_mday = day;
    f.t.tm_hour = static_cast<int>(sod / 3600);
    f.t.tm_min = static_cast<int>(sod / 60 % 60);
    f.t.tm_sec = static_cast<int>(sod % 60);
    f.ms = static_cast<int>(ms);
    return f;
}

// UTF-16LE bytes of a text, whatever the host's byte order.
std::string utf16le(std::wstring_view text) {
    const std::u16string u = to_u16(text);
    std::string bytes;
    bytes.reserve(u.size() * 2);
    for (char16_t c : u) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    return bytes;
}

// Opens the file for reading and writing and takes the whole-file write lock
// on this open file description; -1 when the file cannot be opened or another
// open description holds a lock on it.
int openNoShared(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What the thread holds: how deep its holdings nest, the records (and
// makers of records) waiting, each with the instant it was made at, and,
// while one runs at the end, that instant for the records it makes. The
// instants are UTC: a held record looks its zone's offset up when it is
// made, not on the order path that holds it.
struct HeldRecords {
    int depth = 0;
    std::vector<std::pair<int64_t, std::function<void()>>> waiting;
    int64_t madeAtUtc = 0;
};
thread_local HeldRecords t_held;

int64_t recordUtcMs() { return t_held.madeAtUtc != 0 ? t_held.madeAtUtc : utcNowMs(); }

int64_t recordTime() { return localOfUtcMs(recordUtcMs()); }

}  // namespace

// ---------------------------------------------------------------------------
// LogMsg

Logs::LogMsg::LogMsg(bool isError_, int32_t type_, std::wstring source_, int64_t time_,
                     std::wstring text_)
    : isError(isError_), source(std::move(source_)), time(time_), type(type_), text(std::move(text_)) {}

const wchar_t* Logs::LogMsg::getValue(int column, wchar_t (&buf)[kTextChars], uint32_t& colour) const {
    if (isError) colour = 0xFF0000FF;
    switch (column) {
        case 203: {
            const LocalFields f = splitLocal(time);
            mformat(buf, L"{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}", f.t.tm_year + 1900,
                    f.t.tm_mon + 1, f.t.tm_mday, f.t.tm_hour, f.t.tm_min, f.t.tm_sec, f.ms);
            return buf;
        }
        case 8000:
            return source.c_str();
        case 8007:
            return LogTypeName(static_cast<uint32_t>(type));
        case 8008:
            return text.empty() ? nullptr : text.c_str();
        default:
            VX_ASSERT_FAIL();
            return nullptr;
    }
}

std::wstring Logs::LogMsg::fileLine() const {
    const LocalFields f = splitLocal(time);
    return fmt::format(L"{}|{:02}-{:02} {:02}:{:02}:{:02}.{:03}|{}|{}|{}\r\n", isError ? L"E" : L"M",
                       f.t.tm_mon + 1, f.t.tm_mday, f.t.tm_hour, f.t.tm_min, f.t.tm_sec, f.ms,
                       source, LogTypeName(static_cast<uint32_t>(type)), text);
}

// ---------------------------------------------------------------------------
// LogFile

Logs::LogFile::LogFile() {
    file_.setFailureHandler([this] { reportOnce("[Logs] write log failed"); });
}

Logs::LogFile::~LogFile() { close(); }

void Logs::LogFile::reportOnce(const char* what) {
    if (!failureReported_.exchange(true)) VXLOG_ERR("{}", what);
}

Logs::LogMsgPtr Logs::LogFile::add(bool isError, int32_t type, std::wstring_view source,
                                   std::wstring_view text) {
    auto record = std::make_shared<const LogMsg>(isError, type, std::wstring(source), recordTime(),
                                                 std::wstring(text));
    std::unique_lock<std::shared_mutex> guard(lock_);
    records_.push_front(record);
    writeToFile(*record);
    if (records_.size() > kMaxRecords) records_.resize(kKeptRecords);
    return record;
}

void Logs::LogFile::writeToFile(const LogMsg& record) {
    if (!file_.isOpen()) {
        // Not an error: until the login opens the file (or after a failed
        // open, which is reported there) the record waits in the list, and
        // the first open writes every held record. The debug list never has
        // a file.
        return;
    }
    // Queued under the list's lock, so the file keeps the list's order; the
    // disk write itself happens on the file's thread.
    file_.push(utf16le(record.fileLine()));
}

void Logs::LogFile::loadNoShared(std::wstring& error) {
    std::unique_lock<std::shared_mutex> guard(lock_);
    const bool wasOpen = file_.isOpen();
    file_.close();

    const wchar_t* folder = PathConfig::getInstance().dirAccLogW();
    const int32_t day = currentTradingDay();
    path_ = fmt::format(L"{}/{}.log", folder, day);

    const int fd = folder[0] ? openNoShared(to_utf8String(path_)) : -1;
    if (fd < 0) {
        VXLOG_ERR("[Logs] open file failed: {}", day);
        error = kOpenFailedText;
        return;
    }
    const off_t end = ::lseek(fd, 0, SEEK_END);
    // A file removed while open is made again, byte-order mark first.
    file_.attach(fd, [path = to_utf8String(path_)] {
        const int again = openNoShared(path);
        if (again >= 0 && ::lseek(again, 0, SEEK_END) == 0 && ::write(again, "\xFF\xFE", 2) != 2) {
            ::close(again);
            return -1;
        }
        return again;
    });
    if (end == 0) file_.push(std::string("\xFF\xFE", 2));
    if (!wasOpen) {
        // Records made before the login reach the file in time order.
        for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
            if (*it) file_.push(utf16le((*it)->fileLine()));
            else VX_ASSERT_FAIL();
        }
    }
    error.clear();
}

size_t Logs::LogFile::size() const {
    std::shared_lock<std::shared_mutex> guard(lock_);
    return records_.size();
}

Logs::LogMsgPtr Logs::LogFile::at(size_t i) const {
    std::shared_lock<std::shared_mutex> guard(lock_);
    return i < records_.size() ? records_[i] : nullptr;
}

std::wstring Logs::LogFile::path() const {
    std::shared_lock<std::shared_mutex> guard(lock_);
    return path_;
}

bool Logs::LogFile::hasFile() const { return file_.isOpen(); }

void Logs::LogFile::flush() { file_.flush(); }

void Logs::LogFile::close() {
    std::unique_lock<std::shared_mutex> guard(lock_);
    file_.close();
}

// ---------------------------------------------------------------------------
// Logs

Logs& Logs::getInstance() {
    static Logs logs;
    return logs;
}

void Logs::setPopErrorSink(std::function<void(const LogMsgPtr&)> sink) {
    auto fn = sink ? std::make_shared<const std::function<void(const LogMsgPtr&)>>(std::move(sink))
                   : nullptr;
    std::unique_lock<std::shared_mutex> guard(sinkLock_);
    popSink_ = std::move(fn);
}

// After the list's lock is released: the UI event and, for errors, the pop-up.
void Logs::posted(const LogMsgPtr& record, bool popUp) {
    if (popUp && record->isError) {
        std::shared_ptr<const std::function<void(const LogMsgPtr&)>> sink;
        {
            std::shared_lock<std::shared_mutex> guard(sinkLock_);
            sink = popSink_;
        }
        if (sink && *sink) (*sink)(record);
    }
    CompanyMsgCenter::getInstance()._post(record->isError ? kMsgErrorRecord : kMsgLogRecord);
}

Logs::LogMsgPtr Logs::add(bool isError, int32_t type, std::wstring_view source, std::wstring_view text) {
    LogMsgPtr record = ordinary_.add(isError, type, source, text);
    posted(record, false);
    return record;
}

void Logs::addLogText(int32_t type, std::wstring_view source, std::wstring_view text) {
    file(false, type, source, text, false);
}

void Logs::addErrorText(int32_t type, std::wstring_view source, std::wstring_view text) {
    file(true, type, source, text, true);
}

void Logs::file(bool isError, int32_t type, std::wstring_view source, std::wstring_view text, bool popUp) {
    if (t_held.depth == 0) {
        posted(ordinary_.add(isError, type, source, text), popUp);
        return;
    }
    t_held.waiting.emplace_back(recordUtcMs(), [this, isError, type, popUp, source = std::wstring(source),
                                               text = std::wstring(text)] {
        posted(ordinary_.add(isError, type, source, text), popUp);
    });
}

void Logs::later(std::function<void()> make) {
    if (!make) {
        VX_ASSERT_FAIL();
        return;
    }
    if (t_held.depth == 0) {
        make();
        return;
    }
    t_held.waiting.emplace_back(recordUtcMs(), std::move(make));
}

Logs::Holding::Holding() { ++t_held.depth; }

Logs::Holding::~Holding() {
    if (t_held.depth <= 0) {
        VX_ASSERT_FAIL();
        return;
    }
    if (t_held.depth > 1) {
        --t_held.depth;
        return;
    }
    // No longer held while they run: what a maker makes is filed at once, in
    // its place among them.
    t_held.depth = 0;
    std::vector<std::pair<int64_t, std::function<void()>>> waiting;
    waiting.swap(t_held.waiting);
    for (auto& [madeAtUtc, make] : waiting) {
        t_held.madeAtUtc = madeAtUtc;
        make();
    }
    t_held.madeAtUtc = 0;
    // The buffer is kept for the thread's next holding.
    waiting.clear();
    if (t_held.waiting.empty()) t_held.waiting.swap(waiting);
}

void Logs::onTradingDayChanged(int32_t newDay) {
    addLog(kLogGeneral, {}, L"切换交易日：{}", newDay);
    ordinary_.clearFailureReported();
    std::wstring ignored;
    ordinary_.loadNoShared(ignored);
}
