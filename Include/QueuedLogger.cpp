#include "Include/QueuedLogger.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>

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

    void push(QueuedRecord record) {
        const size_t bytes = record.bytes;
        QueuedLogger* logger = record.logger;
        if (queue_.push(std::move(record), bytes))
            logger->log(spdlog::level::warn, "log queue over {} MB: callers waited for the disk",
                        RecordQueue<QueuedRecord>::kDefaultCapBytes >> 20);
    }

    void waitDone() { queue_.waitDone(); }

    // A destroyed logger: no more retries; its held records are written now.
    void forget(QueuedLogger* logger) {
        std::lock_guard<std::mutex> guard(loggersLock_);
        withHeld_.erase(logger);
    }
    std::mutex& loggersLock() { return loggersLock_; }
    void releaseBytes(size_t bytes) {
        if (bytes) queue_.done(0, bytes);
    }

private:
    LogWriter() { std::thread([this] { run(); }).detach(); }

    void run() {
        std::vector<QueuedRecord> batch;
        for (;;) {
            queue_.takeAll(batch, kIdleWait);
            std::lock_guard<std::mutex> guard(loggersLock_);
            size_t finished = 0;
            for (QueuedRecord& r : batch) {
                if (!r.msg) {
                    r.logger->flushNow();
                    finished += r.bytes;
                    continue;
                }
                const size_t before = r.logger->heldBytes();
                r.logger->writeBatch({r.msg.get()});
                finished += r.logger->takeReleasedBytes();
                if (r.logger->heldBytes() > before) withHeld_.insert(r.logger);
                else finished += r.bytes;
            }
            // Each batch reaches the system at once: a record still in the
            // file's buffer when the file is removed or the program dies is lost.
            written_.clear();
            for (QueuedRecord& r : batch)
                if (r.msg && std::find(written_.begin(), written_.end(), r.logger) == written_.end())
                    written_.push_back(r.logger);
            for (QueuedLogger* logger : written_) logger->flushNow();
            // Held records count as finished for a flush, not for the cap.
            queue_.done(batch.size(), finished);
            for (auto it = withHeld_.begin(); it != withHeld_.end();) {
                (*it)->writeBatch({});
                releaseBytes((*it)->takeReleasedBytes());
                it = (*it)->heldBytes() ? std::next(it) : withHeld_.erase(it);
            }
            batch.clear();
        }
    }

    RecordQueue<QueuedRecord> queue_;
    std::mutex loggersLock_;  // the writer's batch against a logger being destroyed
    std::set<QueuedLogger*> withHeld_;
    std::vector<QueuedLogger*> written_;
};

}  // namespace

QueuedLogger::QueuedLogger(std::string name, std::string fileNamePattern)
    : spdlog::logger(std::move(name),
                     std::make_shared<spdlog::sinks::daily_file_format_sink_mt>(fileNamePattern, 0, 0, false, 0)),
      pattern_(std::move(fileNamePattern)) {
    LogWriter::get();
}

QueuedLogger::~QueuedLogger() {
    LogWriter& w = LogWriter::get();
    w.waitDone();
    w.forget(this);
    std::lock_guard<std::mutex> guard(w.loggersLock());
    if (!held_.empty()) {
        fileReachable(true);
        writeBatch({});
        w.releaseBytes(takeReleasedBytes());
    }
    flushNow();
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
    LogWriter::get().push(std::move(r));
    if (should_flush_(msg)) flush_();
}

void QueuedLogger::flush_() {
    QueuedRecord r;
    r.logger = this;
    r.bytes = sizeof(QueuedRecord);
    LogWriter::get().push(std::move(r));
}

void QueuedLogger::usePattern(const std::string& linePattern) {
    linePattern_ = linePattern;
    set_pattern(linePattern);
}

void QueuedLogger::flushNow() {
    for (auto& sink : sinks_) {
        try {
            sink->flush();
        } catch (const std::exception& e) {
            err_handler_(e.what());
        }
    }
}

size_t QueuedLogger::takeReleasedBytes() { return std::exchange(releasedBytes_, 0); }

// The sink keeps writing into a file that was removed; a file name that no
// longer exists means a new sink, once its folder is there. At exit the
// folder is made again rather than lose the records.
bool QueuedLogger::fileReachable(bool atExit) {
    // Looked at before every batch: a record written after the file was
    // removed would be lost. While lost, the folder is looked for less often.
    const auto now = std::chrono::steady_clock::now();
    if (!atExit && fileLost_ && now < nextCheck_) return false;
    nextCheck_ = now + kRetryPeriod;
    auto* daily = sinks_.empty() ? nullptr
                                 : dynamic_cast<spdlog::sinks::daily_file_format_sink_mt*>(sinks_.front().get());
    if (!daily) return true;
    struct stat st {};
    if (::stat(daily->filename().c_str(), &st) == 0) {
        fileLost_ = false;
        return true;
    }
    fileLost_ = true;
    const std::filesystem::path folder = std::filesystem::path(pattern_).parent_path();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        if (!atExit) return false;
        std::filesystem::create_directories(folder, ec);
    }
    try {
        auto fresh = std::make_shared<spdlog::sinks::daily_file_format_sink_mt>(pattern_, 0, 0, false, 0);
        fresh->set_pattern(linePattern_);
        fresh->set_level(daily->level());
        sinks_.front() = std::move(fresh);
        fileLost_ = false;
        return true;
    } catch (const std::exception& e) {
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

void QueuedLogger::writeBatch(const std::vector<const log_msg_buffer*>& records) {
    if (!held_.empty() || !records.empty()) {
        if (!fileReachable(false)) {
            for (const log_msg_buffer* m : records) {
                held_.emplace_back(*m);
                heldBytes_ += recordBytes(*m);
            }
            return;
        }
    }
    for (const log_msg_buffer& m : held_) writeOne(m);
    releasedBytes_ += heldBytes_;
    heldBytes_ = 0;
    held_.clear();
    for (const log_msg_buffer* m : records) writeOne(*m);
}

void waitForLogWriter() { LogWriter::get().waitDone(); }

}  // namespace vx::log
