#include "Halvane/Logs/LogFileWriter.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "Include/VXLog.h"

namespace {

// How often the writer retries kept bytes while it cannot write.
constexpr auto kCheckPeriod = std::chrono::milliseconds(100);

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

LogFileWriter::LogFileWriter() : thread_([this] { run(); }) {}

LogFileWriter::~LogFileWriter() {
    close();
    queue_.stop();
    if (thread_.joinable()) thread_.join();
}

void LogFileWriter::attach(int fd, std::function<int()> reopen) {
    close();
    std::lock_guard<std::mutex> guard(fileLock_);
    fd_ = fd;
    reopen_ = std::move(reopen);
    failing_ = false;
}

bool LogFileWriter::isOpen() const {
    std::lock_guard<std::mutex> guard(fileLock_);
    return fd_ >= 0;
}

void LogFileWriter::push(std::string bytes) {
    if (!isOpen()) return;
    const size_t n = bytes.size() + sizeof(std::string);
    if (queue_.push(std::move(bytes), n))
        VXLOG_WARN("log file queue over {} MB: callers waited for the disk",
                   RecordQueue<std::string>::kDefaultCapBytes >> 20);
}

void LogFileWriter::flush() { queue_.waitDone(); }

void LogFileWriter::close() {
    queue_.waitDone();
    std::lock_guard<std::mutex> guard(fileLock_);
    writeKept(true);
    if (!kept_.empty() && onFailure_) onFailure_();
    queue_.done(0, keptBytes_);
    kept_.clear();
    keptBytes_ = 0;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    reopen_ = nullptr;
}

void LogFileWriter::setFailureHandler(std::function<void()> onFailure) {
    std::lock_guard<std::mutex> guard(fileLock_);
    onFailure_ = std::move(onFailure);
}

bool LogFileWriter::fileRemoved() const {
    struct stat st {};
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_nlink == 0;
}

void LogFileWriter::writeKept(bool force) {
    if (kept_.empty()) return;
    const auto now = std::chrono::steady_clock::now();
    if (failing_ && !force && now < nextCheck_) return;
    // A removed file still takes writes, into nothing anyone will read: look
    // before every batch.
    if (failing_ || fd_ < 0 || fileRemoved()) {
        nextCheck_ = now + kCheckPeriod;
        failing_ = true;
        if (reopen_) {
            const int fd = reopen_();
            if (fd >= 0) {
                if (fd_ >= 0) ::close(fd_);
                fd_ = fd;
                ::lseek(fd_, 0, SEEK_END);
                failing_ = false;
            }
        }
        if (failing_ && fd_ >= 0 && !fileRemoved() && !reopen_) failing_ = false;  // retry the write
        if (failing_ && onFailure_) onFailure_();
    }
    size_t written = 0;
    while (!kept_.empty() && !failing_) {
        if (fd_ < 0 || !writeAll(fd_, kept_.front())) {
            failing_ = true;
            if (onFailure_) onFailure_();
            break;
        }
        const size_t n = kept_.front().size() + sizeof(std::string);
        written += n;
        keptBytes_ -= n;
        kept_.pop_front();
    }
    queue_.done(0, written);
}

void LogFileWriter::run() {
    std::vector<std::string> batch;
    while (queue_.takeAll(batch, kCheckPeriod)) {
        std::lock_guard<std::mutex> guard(fileLock_);
        for (std::string& b : batch) {
            keptBytes_ += b.size() + sizeof(std::string);
            kept_.push_back(std::move(b));
        }
        writeKept(false);
        // Counted as finished for flush(); their room returns as they are written.
        queue_.done(batch.size(), 0);
    }
}
