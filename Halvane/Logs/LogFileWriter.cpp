/*
 * Moves log bytes from caller threads to a file in two stages. push hands them to queue_, run on
 * the writer thread moves each batch into kept_, and writeKept sends kept_ to the descriptor front
 * first, so a failed write leaves its bytes in place for the next round. fileLock_ guards the
 * descriptor and the kept bytes, because attach and close work on them from the caller's thread.
 */
#include "Halvane/Logs/LogFileWriter.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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
        // A zero return would otherwise loop for ever without progress.
        if (n == 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

LogFileWriter::LogFileWriter(size_t keptCapBytes) : keptCap_(keptCapBytes), thread_([this] { run(); }) {}

LogFileWriter::~LogFileWriter() {
    // The writer thread must still run here: close() waits for the queue, which only run()
    // empties.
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
    if (!queue_.tryPush(std::move(bytes), n)) refused_.fetch_add(1, std::memory_order_relaxed);
}

void LogFileWriter::reportDropped() {
    // Both counters go to zero as they are read, so a loss is reported once: 3 trimmed and 2
    // refused give one record of 5.
    const uint64_t dropped = std::exchange(keptDropped_, 0) + refused_.exchange(0, std::memory_order_relaxed);
    if (dropped) VXLOG_WARN("{} log file lines dropped: the file could not take them", dropped);
}

void LogFileWriter::flush() { queue_.waitDone(); }

void LogFileWriter::close() {
    // Wait before taking fileLock_: run() needs that lock to finish a batch, so the other order
    // would deadlock.
    queue_.waitDone();
    std::lock_guard<std::mutex> guard(fileLock_);
    writeKept(true);
    if (!kept_.empty() && onFailure_) onFailure_();
    keptDropped_ += kept_.size();
    reportDropped();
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
    // An open file whose last name was deleted has a link count of 0.
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_nlink == 0;
}

void LogFileWriter::writeKept(bool force) {
    if (kept_.empty()) return;
    const auto now = std::chrono::steady_clock::now();
    // While failing, tries are spaced by kCheckPeriod; close() forces one regardless.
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
        // With no reopen function the open descriptor is all there is, so clear the flag and let
        // the loop try it again.
        if (failing_ && fd_ >= 0 && !fileRemoved() && !reopen_) failing_ = false;  // retry the write
        if (failing_ && onFailure_) onFailure_();
    }
    while (!kept_.empty() && !failing_) {
        if (fd_ < 0 || !writeAll(fd_, kept_.front())) {
            failing_ = true;
            if (onFailure_) onFailure_();
            break;
        }
        keptBytes_ -= kept_.front().size() + sizeof(std::string);
        kept_.pop_front();
    }
    if (!failing_) reportDropped();
}

void LogFileWriter::run() {
    std::vector<std::string> batch;
    while (queue_.takeAll(batch, kCheckPeriod)) {
        std::lock_guard<std::mutex> guard(fileLock_);
        size_t taken = 0;
        for (std::string& b : batch) {
            const size_t n = b.size() + sizeof(std::string);
            taken += n;
            keptBytes_ += n;
            kept_.push_back(std::move(b));
        }
        // The newest piece stays even when it alone exceeds the cap. With a cap of 100 and three
        // pieces counted at 60, 180 falls to 120, then 60.
        while (keptBytes_ > keptCap_ && kept_.size() > 1) {
            keptBytes_ -= kept_.front().size() + sizeof(std::string);
            kept_.pop_front();
            ++keptDropped_;
        }
        writeKept(false);
        // Kept bytes have their own bound: the callers' room returns at once.
        queue_.done(batch.size(), taken);
    }
}
