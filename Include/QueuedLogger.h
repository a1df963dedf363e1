#pragma once
// A diagnostic logger whose callers never wait for the disk: a record is
// formatted into its own buffer on the caller's thread and handed to the one
// log writer thread of the process through a RecordQueue. A record that would
// pass the queue's hard cap is dropped instead of making the caller wait, and
// one record later says how many. The writer runs the daily-file sink, so each
// file keeps the order in which its records were added. The writer looks at
// the file once a batch; when it is gone the folder and the file are made
// again, and when another file stands under its name that one is opened. While that fails the records are held, up to their own bound of
// bytes, past which the oldest go; one record says how many when the file is
// back.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include <sys/types.h>

#include <spdlog/details/log_msg_buffer.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/daily_file_sink.h>

namespace vx::log {

class QueuedLogger final : public spdlog::logger {
public:
    // Bytes of held records (see recordBytes) kept while the file is gone.
    static constexpr size_t kDefaultHeldCapBytes = size_t(16) << 20;

    // Records go to "<folder>/<name>_%Y%m%d.log" (see createLogger).
    QueuedLogger(std::string name, std::string fileNamePattern, size_t heldCapBytes = kDefaultHeldCapBytes);
    // Returns after every record added before is written or dropped.
    ~QueuedLogger() override;

    // set_pattern that is kept for a file made again.
    void usePattern(const std::string& linePattern);

    // Writer thread only. A batch is beginBatch, the records in order, then
    // endBatch, which hands the file's buffer to the system.
    void beginBatch();
    void writeRecord(std::unique_ptr<spdlog::details::log_msg_buffer> msg);
    void endBatch();
    // Held records or an unreported drop: the writer visits it without records.
    bool hasPending() const { return !held_.empty() || refused_.load(std::memory_order_relaxed) > 0; }

    static size_t recordBytes(const spdlog::details::log_msg& msg);

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    bool fileReachable();
    bool openFresh(const spdlog::level::level_enum level);
    void rememberFile(const std::string& name);
    void writeOne(const spdlog::details::log_msg& msg);
    void writeNotice(uint64_t count, const char* why);
    void flushSinks();

    const std::string pattern_;
    const size_t heldCap_;
    std::string linePattern_ = "%+";
    // Records refused by a full queue, counted by the callers.
    std::atomic<uint64_t> refused_{0};
    // Writer thread only.
    std::deque<std::unique_ptr<spdlog::details::log_msg_buffer>> held_;
    size_t heldBytes_ = 0;
    uint64_t heldDropped_ = 0;
    uint64_t refusedUnreported_ = 0;
    bool reachable_ = true;
    bool fileLost_ = false;
    // The file the sink writes into, as it was when opened: a file of that
    // name that is another one (a folder put back with an older copy in it)
    // is opened anew, or the records would go to the removed one.
    std::string fileName_;
    dev_t fileDev_ = 0;
    ino_t fileIno_ = 0;
    int fileFd_ = -1;
    std::chrono::steady_clock::time_point nextCheck_{};
};

// Hands every queued record to its logger; a logger waits for it while it is
// destroyed.
void waitForLogWriter();

}  // namespace vx::log
