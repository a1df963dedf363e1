#pragma once
// A diagnostic logger that keeps every record while its file takes them, and
// whose callers never wait for a missing or failing disk. A record's message
// is formatted on the caller's thread and handed to the one log writer thread
// of the process through a ring of 8,192 slots; the writer formats the lines
// of everything queued into one buffer and hands it to the file in large
// writes.
//
// While the file takes the records, a caller that finds the ring full waits
// for the writer: nothing is dropped, and a burst runs at the writer's pace. While the file cannot be reached (its folder is gone and cannot be
// made again) or its writes fail, the writer goes on taking records and holds
// them, up to their own bound of bytes past which the oldest go, and a caller
// that finds the ring full drops its record instead of waiting. When the
// file takes records again, one record says how many were dropped, then the
// held records follow in order.
//
// The writer looks at the file once a batch (while it is lost, once a retry
// period): a removed file or folder is made again, and when another file
// stands under its name that one is opened. Records of a new day go to the
// file of that day.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include <sys/types.h>

#include <spdlog/details/log_msg_buffer.h>
#include <spdlog/formatter.h>
#include <spdlog/logger.h>

namespace vx::log {

class QueuedLogger final : public spdlog::logger {
public:
    // Bytes of held records (see recordBytes) kept while the file is lost.
    static constexpr size_t kDefaultHeldCapBytes = size_t(16) << 20;

    // A logger writing the file that `fileNamePattern` names with strftime's
    // fields of a record's local date ("<folder>/<name>_%Y%m%d.log"), today's
    // file opened for appending and its folder made; empty, with the reason
    // in `error`, when that fails.
    static std::shared_ptr<QueuedLogger> open(std::string name, std::string fileNamePattern, std::string& error,
                                              size_t heldCapBytes = kDefaultHeldCapBytes);
    // Returns after every record added before is written or dropped.
    ~QueuedLogger() override;

    // The line pattern (spdlog's flags).
    void usePattern(const std::string& linePattern);

    // Writer thread only. A batch is beginBatch, the records in order, then
    // endBatch, which hands what is left of the batch to the file.
    void beginBatch();
    void writeRecord(spdlog::details::log_msg_buffer& msg);
    void endBatch();
    // Held records, an unfinished write or an unreported drop: the writer
    // visits the logger without records.
    bool hasPending() const {
        return !held_.empty() || !tail_.empty() || dropped_ > 0 || refused_.load(std::memory_order_relaxed) > 0;
    }

    // What a held record of this message occupies, roughly, and the part of
    // it outside the record's own buffer.
    static size_t recordBytes(const spdlog::details::log_msg& msg);
    static size_t outsideBytes(const spdlog::details::log_msg& msg);

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    QueuedLogger(std::string name, std::string fileNamePattern, size_t heldCapBytes);

    bool fileReachable();
    int openFile(const std::string& name);
    void startDay(spdlog::log_clock::time_point when);
    void format(const spdlog::details::log_msg& msg);
    bool writeOut();
    void lose(const std::string& why);
    void hold(spdlog::details::log_msg_buffer&& msg);

    const std::string pattern_;
    const size_t heldCap_;
    // Set by the writer: the file takes records, so a caller at a full queue
    // waits rather than drops.
    std::atomic<bool> writable_{true};
    // Records a full queue refused while the file was lost, counted by the callers.
    std::atomic<uint64_t> refused_{0};

    // Writer thread only (and the maker, before the logger is shared).
    std::unique_ptr<spdlog::formatter> formatter_;
    spdlog::memory_buf_t out_;  // lines not yet handed to the file
    std::string tail_;          // the rest of a write that failed, first to go when the file is back
    std::deque<spdlog::details::log_msg_buffer> held_;
    size_t heldBytes_ = 0;
    uint64_t dropped_ = 0;
    bool reachable_ = true;
    bool lost_ = false;
    // The file, held open: a file of the same name and number is the same
    // file, one of another number was put in its place.
    std::string fileName_;
    int fd_ = -1;
    dev_t fileDev_ = 0;
    ino_t fileIno_ = 0;
    spdlog::log_clock::time_point nextDay_{};
    std::chrono::steady_clock::time_point nextCheck_{};
};

// Hands every queued record to its logger; a logger waits for it while it is
// destroyed.
void waitForLogWriter();

}  // namespace vx::log
