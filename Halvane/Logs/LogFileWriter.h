#pragma once
// Writes the lines of one log file on its own thread, in the order they were
// handed over, so that threads adding records never wait for the disk. Bytes
// the file cannot take now (its folder is gone, a write failed) are kept and
// written, in order, once the file can be opened again; they count against a
// bound of their own, past which the oldest go (one diagnostic record says
// how many), never against the hand-over queue, whose cap would make callers
// wait. Past that queue's cap (the writer thread itself stuck) bytes are
// dropped and counted the same way.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Include/Thread/RecordQueue.h"

class LogFileWriter {
public:
    // Bytes kept while the file cannot be written.
    static constexpr size_t kDefaultKeptCapBytes = size_t(16) << 20;

    explicit LogFileWriter(size_t keptCapBytes = kDefaultKeptCapBytes);
    ~LogFileWriter();
    LogFileWriter(const LogFileWriter&) = delete;
    LogFileWriter& operator=(const LogFileWriter&) = delete;

    // Takes over an open descriptor; the previous file is written out and
    // closed first. `reopen` opens the same file again (-1 when it cannot),
    // for a file removed or unwritable while open.
    void attach(int fd, std::function<int()> reopen = {});
    bool isOpen() const;
    // Queues bytes for the open file; without one they are dropped.
    void push(std::string bytes);
    // Returns once every queued byte has been handed to the system or is kept
    // for a file that cannot be written now.
    void flush();
    // flush, one last try for kept bytes, then close the file.
    void close();

    // Runs on the writer thread once per failure period (the bytes are kept).
    void setFailureHandler(std::function<void()> onFailure);

private:
    void run();
    // Writer thread, fileLock_ held: writes kept bytes in order until one fails.
    void writeKept(bool force);
    bool fileRemoved() const;
    // Writer thread, fileLock_ held: one record for the pieces dropped so far.
    void reportDropped();

    RecordQueue<std::string> queue_;
    mutable std::mutex fileLock_;  // fd_, reopen_, kept_ against attach/close
    std::deque<std::string> kept_;
    size_t keptBytes_ = 0;
    const size_t keptCap_;
    uint64_t keptDropped_ = 0;
    std::atomic<uint64_t> refused_{0};  // by a full queue, counted by callers
    std::function<void()> onFailure_;
    std::function<int()> reopen_;
    int fd_ = -1;
    bool failing_ = false;
    std::chrono::steady_clock::time_point nextCheck_{};
    std::thread thread_;
};
