#include "Halvane/Logs/LogFileWriter.h"

#include <cerrno>
#include <unistd.h>

namespace {

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

LogFileWriter::~LogFileWriter() {
    close();
    {
        std::lock_guard<std::mutex> guard(lock_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void LogFileWriter::attach(int fd) {
    close();
    std::lock_guard<std::mutex> guard(lock_);
    fd_ = fd;
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
}

bool LogFileWriter::isOpen() const {
    std::lock_guard<std::mutex> guard(lock_);
    return fd_ >= 0;
}

void LogFileWriter::push(std::string bytes) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (fd_ < 0) return;
        queue_.push_back(std::move(bytes));
    }
    wake_.notify_one();
}

void LogFileWriter::flush() {
    std::unique_lock<std::mutex> guard(lock_);
    idle_.wait(guard, [this] { return (queue_.empty() && !busy_) || !thread_.joinable(); });
}

void LogFileWriter::close() {
    std::unique_lock<std::mutex> guard(lock_);
    idle_.wait(guard, [this] { return (queue_.empty() && !busy_) || !thread_.joinable(); });
    queue_.clear();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void LogFileWriter::setFailureHandler(std::function<void()> onFailure) {
    std::lock_guard<std::mutex> guard(lock_);
    onFailure_ = std::move(onFailure);
}

void LogFileWriter::run() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return quit_ || !queue_.empty(); });
        if (queue_.empty()) return;  // quit with nothing left
        std::string bytes = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        const int fd = fd_;  // close() waits for busy_ to clear, so fd stays open
        auto onFailure = onFailure_;
        guard.unlock();
        const bool ok = fd >= 0 && writeAll(fd, bytes);
        if (!ok && onFailure) onFailure();
        guard.lock();
        busy_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
}
