#pragma once
// A diagnostic logger whose callers never wait for the disk: a record is
// formatted into its own buffer on the caller's thread and handed to the one
// log writer thread of the process through a RecordQueue (it grows past any
// usual size; only past its hard cap does a caller wait, and one record says
// so). The writer runs the daily-file sink, so each file keeps the order in
// which its records were added. While the log folder is gone the writer keeps
// the records and writes them once the folder is back; a logger that is
// destroyed makes the folder again rather than drop them.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <spdlog/details/log_msg_buffer.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/daily_file_sink.h>

namespace vx::log {

class QueuedLogger final : public spdlog::logger {
public:
    // Records go to "<folder>/<name>_%Y%m%d.log" (see createLogger).
    QueuedLogger(std::string name, std::string fileNamePattern);
    // Returns after every record added before is written.
    ~QueuedLogger() override;

    // set_pattern that is kept for a file made again.
    void usePattern(const std::string& linePattern);

    // Writer thread only.
    void writeBatch(const std::vector<const spdlog::details::log_msg_buffer*>& records);
    void flushNow();
    // Records held back while the folder is gone; their bytes stay queued.
    size_t heldBytes() const { return heldBytes_; }
    // The bytes of held records written since the last call.
    size_t takeReleasedBytes();

    static size_t recordBytes(const spdlog::details::log_msg& msg);

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    bool fileReachable(bool atExit);
    void writeOne(const spdlog::details::log_msg& msg);

    const std::string pattern_;
    std::string linePattern_ = "%+";
    std::vector<spdlog::details::log_msg_buffer> held_;
    size_t heldBytes_ = 0;
    size_t releasedBytes_ = 0;
    std::chrono::steady_clock::time_point nextCheck_{};
    bool fileLost_ = false;
};

// Hands every queued record to its logger; a logger waits for it while it is
// destroyed.
void waitForLogWriter();

}  // namespace vx::log
