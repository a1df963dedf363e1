/*
 * Carries out the work behind the tests' shared helpers: scratch folders, draining the thread
 * pool, capturing log records, whole-file reads and writes, and scoped environment variables.
 * Objects that change process state undo the change in their destructors, so a test that ends
 * early still cleans up. Log capture goes through a single fan-out sink on the default logger,
 * which each capture joins when built and leaves when destroyed.
 */
#include "support/TestSupport.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include <spdlog/sinks/dist_sink.h>

#include "Include/Thread/ThreadPool.h"

namespace vxtest {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vxtest-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    char* made = mkdtemp(buf.data());
    // mkdtemp rewrites the X's in place, hence the mutable, terminated copy. On failure the path
    // is the unexpanded template, never an empty path.
    path_ = made ? std::filesystem::path(made) : std::filesystem::path(tmpl);
}

TempDir::~TempDir() {
    // With an error code a failed removal is dropped instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

bool drainPool(std::chrono::milliseconds limit) {
    VXThreadPool& pool = VXThreadPool::getInstance();
    const size_t workers = pool.workerCount();
    if (workers == 0) return false;
    struct Barrier {
        std::mutex lock;
        std::condition_variable cv;
        size_t arrived = 0;
        bool open = false;
    };
    // Shared with the tasks, since one may still be waking, or not yet have started, after this
    // function has returned.
    auto barrier = std::make_shared<Barrier>();
    for (size_t i = 0; i < workers; ++i)
        pool.add([barrier] {
            std::unique_lock g(barrier->lock);
            ++barrier->arrived;
            barrier->cv.notify_all();
            barrier->cv.wait(g, [&] { return barrier->open; });
        });
    std::unique_lock g(barrier->lock);
    // A held worker cannot take a second task, so with 4 workers the count reaches 4 only when all
    // four are held at once.
    const bool all = barrier->cv.wait_for(g, limit, [&] { return barrier->arrived == workers; });
    // Opened after a timeout too, or the held workers would wait for good; a task arriving later
    // passes straight through.
    barrier->open = true;
    barrier->cv.notify_all();
    return all;
}

RestartPoolAtEnd::~RestartPoolAtEnd() { VXThreadPool::getInstance().restart(); }

namespace {

const std::shared_ptr<spdlog::sinks::dist_sink_mt>& logFanOut() {
    static const auto fanOut = std::make_shared<spdlog::sinks::dist_sink_mt>();
    return fanOut;
}

}  // namespace

void attachLogFanOut() {
    auto& sinks = spdlog::default_logger()->sinks();
    // The search makes repeated calls harmless: a second entry would deliver each record twice.
    if (std::find(sinks.begin(), sinks.end(), logFanOut()) == sinks.end()) sinks.push_back(logFanOut());
}

void addLogSink(std::shared_ptr<spdlog::sinks::sink> sink) {
    attachLogFanOut();
    logFanOut()->add_sink(std::move(sink));
}

void removeLogSink(const std::shared_ptr<spdlog::sinks::sink>& sink) { logFanOut()->remove_sink(sink); }

LogCapture::LogCapture() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(out_)) {
    sink_->set_pattern("%l %v");
    addLogSink(sink_);
}

LogCapture::~LogCapture() { removeLogSink(sink_); }

std::string LogCapture::text() const {
    sink_->flush();
    return out_.str();
}

size_t LogCapture::count(const std::string& needle) const {
    std::istringstream lines(text());
    size_t n = 0;
    // Adds 0 or 1 per line, so a line holding the needle twice counts once.
    for (std::string line; std::getline(lines, line);) n += line.find(needle) != std::string::npos;
    return n;
}

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string bytes;
    if (!in) return bytes;
    // One allocation for a regular file: a string stream grows by doubling
    // and copies once more at the end, which for a program file under the
    // sanitizer cost tens of milliseconds a read. A file whose size is not
    // known (a pipe, /proc) is read to its end all the same.
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(p, ec);
    if (!ec) bytes.reserve(static_cast<size_t>(size));
    // A 100 KiB file gives one full chunk, then a failed read whose 36 KiB are still appended.
    char chunk[64 * 1024];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) bytes.append(chunk, static_cast<size_t>(in.gcount()));
    return bytes;
}

void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The name is kept as a pointer, so it must outlive the object.
ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (m_old) setenv(m_name, m_old->c_str(), 1);
    else unsetenv(m_name);
}

bool displayMissingIsASkip() {
    const char* required = std::getenv("VX_REQUIRE_DISPLAY");
    return !required || std::string(required) != "1";
}

}  // namespace vxtest
