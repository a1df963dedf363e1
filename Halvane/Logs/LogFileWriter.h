#pragma once
// Writes the lines of one log file on its own thread, in the order they were
// handed over, so that threads adding records never wait for the disk.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class LogFileWriter {
public:
    LogFileWriter() = default;
    ~LogFileWriter();
    LogFileWriter(const LogFileWriter&) = delete;
    LogFileWriter& operator=(const LogFileWriter&) = delete;

    // Takes over an open descriptor; the previous file is written out and
    // closed first.
    void attach(int fd);
    bool isOpen() const;
    // Queues bytes for the open file; without one they are dropped.
    void push(std::string bytes);
    // Returns once every queued byte has been handed to the system.
    void flush();
    // flush, then close the file.
    void close();

    // Runs on the writer thread when a write fails (the bytes are lost).
    void setFailureHandler(std::function<void()> onFailure);

private:
    void run();

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::string> queue_;
    std::function<void()> onFailure_;
    int fd_ = -1;
    bool busy_ = false;
    bool quit_ = false;
    std::thread thread_;
};
