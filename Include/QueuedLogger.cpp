#include "Include/QueuedLogger.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "Include/Thread/RecordQueue.h"

namespace vx::log {

namespace {

using spdlog::details::log_msg;
using spdlog::details::log_msg_buffer;

// A record, or a flush request (no message), of one logger.
struct QueuedRecord {
    QueuedLogger* logger = nullptr;
    std::unique_ptr<log_msg_buffer> msg;
    size_t bytes = 0;
};

// How often the writer looks for the folder of a removed log file.
constexpr auto kRetryPeriod = std::chrono::milliseconds(100);
// How long the writer sleeps without records before retrying held ones.
constexpr auto kIdleWait = std::chrono::milliseconds(200);

class LogWriter {
public:
    static LogWriter& get() {
        // Never destroyed: loggers are destroyed during exit and still need it.
        static LogWriter* writer = new LogWriter;
        return *writer;
    }

    // False when the queue is full: the record is dropped.
    bool push(QueuedRecord record) {
        const size_t bytes = record.bytes;
        return queue_.tryPush(std::move(record), bytes);
    }

    void waitDone() { queue_.waitDone(); }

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

    void run() {
        std::vector<QueuedRecord> batch;
        std::vector<QueuedLogger*> touched;
        for (;;) {
            queue_.takeAll(batch, kIdleWait);
            std::lock_guard<std::mutex> guard(loggersLock_);
            touched.clear();
            size_t bytes = 0;
            auto begin = [&](QueuedLogger* logger) {
                if (std::find(touched.begin(), touched.end(), logger) != touched.end()) return;
                logger->beginBatch();
                touched.push_back(logger);
            };
            for (QueuedRecord& r : batch) {
                bytes += r.bytes;
                begin(r.logger);
                // A flush request is served by endBatch below.
                if (r.msg) r.logger->writeRecord(std::move(r.msg));
            }
            for (QueuedLogger* logger : loggers_)
                if (logger->hasPending()) begin(logger);
            // Each batch reaches the system at once: a record still in the
            // file's buffer when the file is removed or the program dies is lost.
            for (QueuedLogger* logger : touched) logger->endBatch();
            // Held records are finished with too: they count against their
            // logger's own bound, never against the callers' queue.
            queue_.done(batch.size(), bytes);
            batch.clear();
        }
    }

    RecordQueue<QueuedRecord> queue_;
    std::mutex loggersLock_;  // the writer's batch against a logger being made or destroyed
    std::set<QueuedLogger*> loggers_;
};

}  // namespace

QueuedLogger::QueuedLogger(std::string name, std::string fileNamePattern, size_t heldCapBytes)
    : spdlog::logger(std::move(name),
                     std::make_shared<spdlog::sinks::daily_file_format_sink_mt>(fileNamePattern, 0, 0, false, 0)),
      pattern_(std::move(fileNamePattern)),
      heldCap_(heldCapBytes) {
    if (auto* daily = dynamic_cast<spdlog::sinks::daily_file_format_sink_mt*>(sinks_.front().get()))
        rememberFile(daily->filename());
    LogWriter::get().add(this);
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
    } else {
        flushSinks();
    }
    if (fileFd_ >= 0) ::close(fileFd_);
}

size_t QueuedLogger::recordBytes(const log_msg& msg) {
    const size_t text = msg.payload.size() + msg.logger_name.size();
    // The buffer keeps up to 250 characters inside itself.
    return sizeof(QueuedRecord) + sizeof(log_msg_buffer) + (text > 250 ? text : 0);
}

void QueuedLogger::sink_it_(const log_msg& msg) {
    QueuedRecord r;
    r.logger = this;
    r.msg = std::make_unique<log_msg_buffer>(msg);
    r.bytes = recordBytes(msg);
    if (!LogWriter::get().push(std::move(r))) refused_.fetch_add(1, std::memory_order_relaxed);
    if (should_flush_(msg)) flush_();
}

void QueuedLogger::flush_() {
    QueuedRecord r;
    r.logger = this;
    r.bytes = sizeof(QueuedRecord);
    LogWriter::get().push(std::move(r));  // a refused flush is served by the next batch
}

void QueuedLogger::usePattern(const std::string& linePattern) {
    linePattern_ = linePattern;
    set_pattern(linePattern);
}

void QueuedLogger::flushSinks() {
    for (auto& sink : sinks_) {
        try {
            sink->flush();
        } catch (const std::exception& e) {
            err_handler_(e.what());
        }
    }
}

// The file is held open here too: a removed file's number is not given to a
// new file while it is held, so a file of the same number is the same file.
void QueuedLogger::rememberFile(const std::string& name) {
    if (fileFd_ >= 0) ::close(fileFd_);
    fileFd_ = ::open(name.c_str(), O_PATH | O_CLOEXEC);
    struct stat st {};
    const bool known = fileFd_ >= 0 && ::fstat(fileFd_, &st) == 0;
    fileName_ = name;
    fileDev_ = known ? st.st_dev : 0;
    fileIno_ = known ? st.st_ino : 0;
}

// The sink keeps writing into a file that was removed; a file name that no
// longer exists, or that names another file, means a new sink, in a folder
// made again when it is gone.
bool QueuedLogger::fileReachable() {
    const auto now = std::chrono::steady_clock::now();
    // While lost, the folder is looked for less often.
    if (fileLost_ && now < nextCheck_) return false;
    nextCheck_ = now + kRetryPeriod;
    auto* daily = sinks_.empty() ? nullptr
                                 : dynamic_cast<spdlog::sinks::daily_file_format_sink_mt*>(sinks_.front().get());
    if (!daily) return true;
    const std::string name = daily->filename();
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0) {
        // A new name is the sink's own file of a new day.
        if (name != fileName_ || (st.st_dev == fileDev_ && st.st_ino == fileIno_)) {
            if (name != fileName_) rememberFile(name);
            fileLost_ = false;
            return true;
        }
        return openFresh(daily->level());
    }
    fileLost_ = true;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(pattern_).parent_path(), ec);
    if (ec) return false;
    return openFresh(daily->level());
}

// Replaces the sink by one that opens the file of its name now (appending).
bool QueuedLogger::openFresh(const spdlog::level::level_enum level) {
    try {
        auto fresh = std::make_shared<spdlog::sinks::daily_file_format_sink_mt>(pattern_, 0, 0, false, 0);
        fresh->set_pattern(linePattern_);
        fresh->set_level(level);
        rememberFile(fresh->filename());
        sinks_.front() = std::move(fresh);
        fileLost_ = false;
        return true;
    } catch (const std::exception& e) {
        fileLost_ = true;
        err_handler_(e.what());
    }
    return false;
}

void QueuedLogger::writeOne(const log_msg& msg) {
    for (auto& sink : sinks_) {
        if (!sink->should_log(msg.level)) continue;
        try {
            sink->log(msg);
        } catch (const std::exception& e) {
            err_handler_(e.what());
        }
    }
}

void QueuedLogger::writeNotice(uint64_t count, const char* why) {
    const std::string text = fmt::format("{} log records dropped: {}", count, why);
    writeOne(log_msg(spdlog::source_loc{}, name_, spdlog::level::warn, text));
}

void QueuedLogger::beginBatch() {
    refusedUnreported_ += refused_.exchange(0, std::memory_order_relaxed);
    reachable_ = fileReachable();
    if (!reachable_) return;
    // The dropped records were the oldest held ones: the notice takes their place.
    if (heldDropped_) writeNotice(std::exchange(heldDropped_, 0), "the log file was unreachable");
    for (const auto& m : held_) writeOne(*m);
    held_.clear();
    heldBytes_ = 0;
    if (refusedUnreported_) writeNotice(std::exchange(refusedUnreported_, 0), "the log queue was full");
}

void QueuedLogger::writeRecord(std::unique_ptr<log_msg_buffer> msg) {
    if (reachable_) {
        writeOne(*msg);
        return;
    }
    heldBytes_ += recordBytes(*msg);
    held_.push_back(std::move(msg));
    while (heldBytes_ > heldCap_ && held_.size() > 1) {
        heldBytes_ -= recordBytes(*held_.front());
        held_.pop_front();
        ++heldDropped_;
    }
}

void QueuedLogger::endBatch() {
    if (reachable_) flushSinks();
}

void waitForLogWriter() { LogWriter::get().waitDone(); }

}  // namespace vx::log
