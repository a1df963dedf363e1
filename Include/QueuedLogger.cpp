#include "Include/QueuedLogger.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <spdlog/details/os.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/sink.h>

#include "Include/Thread/RecordRing.h"

namespace vx::log {

namespace {

using spdlog::details::log_msg;
using spdlog::details::log_msg_buffer;

// A record, or a flush request, of one logger, in its slot of the ring.
struct QueuedRecord {
    QueuedLogger* logger = nullptr;
    size_t extraBytes = 0;  // of a message too long for its own buffer
    bool flush = false;
    log_msg_buffer msg;
};

// How often the writer looks again at a lost log file.
constexpr auto kRetryPeriod = std::chrono::milliseconds(100);
// How long the writer sleeps without records before retrying held ones.
constexpr auto kIdleWait = std::chrono::milliseconds(200);
// Lines handed to the file in one write.
constexpr size_t kWriteBytes = size_t(256) << 10;

// Set on the writer thread: a record it adds itself (an error handler that
// logs) must not wait for room that only it can make.
thread_local bool t_onWriter = false;

class LogWriter {
public:
    static LogWriter& get() {
        // Never destroyed: loggers are destroyed during exit and still need it.
        static LogWriter* writer = new LogWriter;
        return *writer;
    }

    // Waits while the ring is full.
    void push(QueuedRecord&& record) {
        const size_t bytes = record.extraBytes;
        ring_.push(std::move(record), bytes);
    }
    // False when the ring is full: the record is dropped.
    bool tryPush(QueuedRecord&& record) {
        const size_t bytes = record.extraBytes;
        return ring_.tryPush(std::move(record), bytes);
    }

    void waitDone() { ring_.waitDone(); }

    void add(QueuedLogger* logger) {
        std::lock_guard<std::mutex> guard(loggersLock_);
        loggers_.insert(logger);
    }
    // A destroyed logger is visited no more.
    void forget(QueuedLogger* logger) {
        std::lock_guard<std::mutex> guard(loggersLock_);
        loggers_.erase(logger);
    }
    std::mutex& loggersLock() { return loggersLock_; }

private:
    LogWriter() { std::thread([this] { run(); }).detach(); }

    void begin(QueuedLogger* logger) {
        if (std::find(touched_.begin(), touched_.end(), logger) != touched_.end()) return;
        logger->beginBatch();
        touched_.push_back(logger);
    }

    void run() {
        t_onWriter = true;
        for (;;) {
            // Not held while waiting for records: a logger being made or
            // destroyed takes it.
            std::unique_lock<std::mutex> guard(loggersLock_, std::defer_lock);
            touched_.clear();
            ring_.takeEach(
                [&](QueuedRecord& r) {
                    if (!guard.owns_lock()) guard.lock();
                    begin(r.logger);
                    // A flush request is served by endBatch below.
                    if (!r.flush) r.logger->writeRecord(r.msg);
                    // Written, or held against the logger's own bound.
                    ring_.releaseBytes(std::exchange(r.extraBytes, 0));
                },
                kIdleWait);
            if (!guard.owns_lock()) guard.lock();
            for (QueuedLogger* logger : loggers_)
                if (logger->hasPending()) begin(logger);
            // Each batch reaches the system at once: a line still in the
            // writer's buffer when the program dies is lost.
            for (QueuedLogger* logger : touched_) logger->endBatch();
            ring_.done();
        }
    }

    RecordRing<QueuedRecord> ring_;
    std::mutex loggersLock_;  // the writer's batch against a logger being made, changed or destroyed
    std::set<QueuedLogger*> loggers_;
    std::vector<QueuedLogger*> touched_;  // writer thread only
};

// "%P" written from the id taken once: spdlog asks the system for it on
// every line, a system call that cost the writer as much as the rest of the
// line.
class ProcessIdFlag final : public spdlog::custom_flag_formatter {
public:
    ProcessIdFlag() : text_(fmt::format_int(::getpid()).str()) {}
    void format(const log_msg&, const std::tm&, spdlog::memory_buf_t& dest) override {
        dest.append(text_.data(), text_.data() + text_.size());
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<ProcessIdFlag>(*this); }

private:
    std::string text_;
};

std::unique_ptr<spdlog::formatter> makeFormatter(const std::string& linePattern) {
    auto f = std::make_unique<spdlog::pattern_formatter>();
    f->add_flag<ProcessIdFlag>('P').set_pattern(linePattern);
    return f;
}

// The pattern with strftime's fields of the local date of `when`.
std::string fileNameFor(const std::string& pattern, spdlog::log_clock::time_point when) {
    const std::tm tm = spdlog::details::os::localtime(spdlog::log_clock::to_time_t(when));
    // A trailing space tells an empty result from a buffer too short.
    const std::string format = pattern + ' ';
    std::string name(pattern.size() + 32, '\0');
    size_t n = 0;
    while ((n = std::strftime(name.data(), name.size(), format.c_str(), &tm)) == 0) name.resize(name.size() * 2);
    name.resize(n - 1);
    return name;
}

// The local midnight that ends the day of `when`.
spdlog::log_clock::time_point nextMidnight(spdlog::log_clock::time_point when) {
    std::tm tm = spdlog::details::os::localtime(spdlog::log_clock::to_time_t(when));
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    ++tm.tm_mday;
    tm.tm_isdst = -1;
    return spdlog::log_clock::from_time_t(std::mktime(&tm));
}

}  // namespace

std::shared_ptr<QueuedLogger> QueuedLogger::open(std::string name, std::string fileNamePattern, std::string& error,
                                                 size_t heldCapBytes) {
    std::shared_ptr<QueuedLogger> lg(new QueuedLogger(std::move(name), std::move(fileNamePattern), heldCapBytes));
    if (const int err = lg->openFile(lg->fileName_)) {
        error = fmt::format("Failed opening file {} for writing: {}", lg->fileName_, std::strerror(err));
        return nullptr;
    }
    LogWriter::get().add(lg.get());
    return lg;
}

QueuedLogger::QueuedLogger(std::string name, std::string fileNamePattern, size_t heldCapBytes)
    : spdlog::logger(std::move(name)),
      pattern_(std::move(fileNamePattern)),
      heldCap_(heldCapBytes),
      formatter_(makeFormatter("%+")) {
    startDay(spdlog::log_clock::now());
}

QueuedLogger::~QueuedLogger() {
    LogWriter& w = LogWriter::get();
    w.waitDone();
    w.forget(this);
    std::lock_guard<std::mutex> guard(w.loggersLock());
    if (hasPending()) {
        nextCheck_ = {};  // a last try, whenever the previous one was
        beginBatch();
        endBatch();
    }
    if (fd_ >= 0) ::close(fd_);
}

size_t QueuedLogger::recordBytes(const log_msg& msg) { return sizeof(log_msg_buffer) + outsideBytes(msg); }

// The message keeps up to 250 characters inside itself.
size_t QueuedLogger::outsideBytes(const log_msg& msg) {
    const size_t text = msg.payload.size() + msg.logger_name.size();
    return text > 250 ? text : 0;
}

void QueuedLogger::sink_it_(const log_msg& msg) {
    LogWriter& w = LogWriter::get();
    QueuedRecord r{this, outsideBytes(msg), false, log_msg_buffer(msg)};
    if (writable_.load(std::memory_order_relaxed) && !t_onWriter)
        w.push(std::move(r));
    else if (!w.tryPush(std::move(r)))
        refused_.fetch_add(1, std::memory_order_relaxed);
    if (should_flush_(msg)) flush_();
}

void QueuedLogger::flush_() {
    QueuedRecord r;
    r.logger = this;
    r.flush = true;
    LogWriter::get().tryPush(std::move(r));  // a refused flush is served by the next batch
}

void QueuedLogger::usePattern(const std::string& linePattern) {
    auto formatter = makeFormatter(linePattern);
    std::lock_guard<std::mutex> guard(LogWriter::get().loggersLock());
    formatter_ = std::move(formatter);
    set_pattern(linePattern);  // sinks added to the logger
}

void QueuedLogger::startDay(spdlog::log_clock::time_point when) {
    fileName_ = fileNameFor(pattern_, when);
    nextDay_ = nextMidnight(when);
}

// Opens the file of that name for appending, making its folder; 0, or the
// reason it failed.
int QueuedLogger::openFile(const std::string& name) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(name).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);  // a failure shows in the open
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    fileDev_ = st.st_dev;
    fileIno_ = st.st_ino;
    return 0;
}

// Whether the day's file is the one held open; a file name that no longer
// exists, names another file, or is of a new day is opened now, in a folder
// made again when it is gone.
bool QueuedLogger::fileReachable() {
    const auto now = std::chrono::steady_clock::now();
    // While lost, the file is looked for once a period.
    if (lost_ && now < nextCheck_) return false;
    nextCheck_ = now + kRetryPeriod;
    const auto today = spdlog::log_clock::now();
    if (today >= nextDay_) startDay(today);
    struct stat st {};
    if (fd_ >= 0 && ::stat(fileName_.c_str(), &st) == 0 && st.st_dev == fileDev_ && st.st_ino == fileIno_) {
        lost_ = false;
        return true;
    }
    if (const int err = openFile(fileName_)) {
        lose(fmt::format("log file {} unreachable: {}", fileName_, std::strerror(err)));
        return false;
    }
    lost_ = false;
    return true;
}

// The file takes no records until the next look at it.
void QueuedLogger::lose(const std::string& why) {
    if (!lost_) err_handler_(why);  // once a loss
    lost_ = true;
    reachable_ = false;
    writable_.store(false, std::memory_order_relaxed);
    nextCheck_ = std::chrono::steady_clock::now() + kRetryPeriod;
}

void QueuedLogger::format(const log_msg& msg) {
    try {
        formatter_->format(msg, out_);
    } catch (const std::exception& e) {
        err_handler_(e.what());
    }
    for (auto& sink : sinks_) {
        if (!sink->should_log(msg.level)) continue;
        try {
            sink->log(msg);
        } catch (const std::exception& e) {
            err_handler_(e.what());
        }
    }
}

// Hands the buffered lines to the file; on a failed write the rest is kept to
// go first once the file takes records again (it may finish a line).
bool QueuedLogger::writeOut() {
    size_t written = 0;
    while (written < out_.size()) {
        const ssize_t n = ::write(fd_, out_.data() + written, out_.size() - written);
        if (n > 0) {
            written += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const int err = n < 0 ? errno : EIO;
        tail_.assign(out_.data() + written, out_.size() - written);
        out_.clear();
        lose(fmt::format("writing log file {} failed: {}", fileName_, std::strerror(err)));
        return false;
    }
    out_.clear();
    return true;
}

void QueuedLogger::hold(log_msg_buffer&& msg) {
    heldBytes_ += recordBytes(msg);
    held_.push_back(std::move(msg));
    while (heldBytes_ > heldCap_ && held_.size() > 1) {
        heldBytes_ -= recordBytes(held_.front());
        held_.pop_front();
        ++dropped_;
    }
}

void QueuedLogger::beginBatch() {
    // Refused only while the file was lost: dropped for the same reason.
    dropped_ += refused_.exchange(0, std::memory_order_relaxed);
    reachable_ = fileReachable();
    if (!reachable_) return;
    if (!tail_.empty()) {
        out_.append(tail_.data(), tail_.data() + tail_.size());
        tail_.clear();
        if (!writeOut()) return;
    }
    // The dropped records were the oldest held ones: the notice takes their place.
    if (dropped_ > 0) {
        const std::string text =
            fmt::format("{} log records dropped: the log file was unreachable", std::exchange(dropped_, 0));
        format(log_msg(spdlog::source_loc{}, name_, spdlog::level::warn, text));
    }
    while (!held_.empty()) {
        format(held_.front());
        heldBytes_ -= recordBytes(held_.front());
        held_.pop_front();
        if (out_.size() >= kWriteBytes && !writeOut()) return;
    }
    writable_.store(true, std::memory_order_relaxed);
}

void QueuedLogger::writeRecord(log_msg_buffer& msg) {
    if (reachable_ && msg.time >= nextDay_) {
        // The lines of the day before go to its file.
        if (writeOut()) {
            startDay(msg.time);
            if (const int err = openFile(fileName_))
                lose(fmt::format("log file {} unreachable: {}", fileName_, std::strerror(err)));
        }
    }
    if (!reachable_) {
        hold(std::move(msg));
        return;
    }
    format(msg);
    if (out_.size() >= kWriteBytes) writeOut();
}

void QueuedLogger::endBatch() {
    if (reachable_) writeOut();
    for (auto& sink : sinks_) {
        try {
            sink->flush();
        } catch (const std::exception& e) {
            err_handler_(e.what());
        }
    }
}

void waitForLogWriter() { LogWriter::get().waitDone(); }

}  // namespace vx::log
