#pragma once
// Writes the lines of one log file on its own thread, in the order they were
// handed over, so that threads adding records never wait for the disk (only
// past the queue's hard cap of bytes). Bytes the file cannot take now (its
// folder is gone, a write failed) are kept and written, in order, once the
// file can be opened again.

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Include/Thread/RecordQueue.h"

class LogFileWriter {
public:
    LogFileWriter();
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

    RecordQueue<std::string> queue_;
    mutable std::mutex fileLock_;  // fd_, reopen_, kept_ against attach/close
    std::deque<std::string> kept_;
    size_t keptBytes_ = 0;
    std::function<void()> onFailure_;
    std::function<int()> reopen_;
    int fd_ = -1;
    bool failing_ = false;
    std::chrono::steady_clock::time_point nextCheck_{};
    std::thread thread_;
};
