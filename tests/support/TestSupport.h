#pragma once
// Helpers shared by the tests: a private temporary folder, assertion counting,
// a copy of the diagnostic records and the process's thread pool.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <spdlog/sinks/ostream_sink.h>

#include "Include/VXLog.h"

namespace vxtest {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Counts the "assert" records written between construction and delta().
class AssertCounter {
public:
    AssertCounter() : start_(vx::log::assertCount()) {}
    uint64_t delta() const { return vx::log::assertCount() - start_; }

private:
    uint64_t start_;
};

// Sinks a test adds to the default logger while other threads may log. The logger
// reads its own sink list without a lock, so tests never change that list: they
// add to and take from one locked fan-out in it (put there by the test program's
// main, and again after a test replaced the default logger).
void addLogSink(std::shared_ptr<spdlog::sinks::sink> sink);
void removeLogSink(const std::shared_ptr<spdlog::sinks::sink>& sink);
void attachLogFanOut();

// Copies the diagnostic records written while it lives, as "<level> <message>".
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const;
    bool has(const std::string& needle) const { return text().find(needle) != std::string::npos; }
    // Number of records holding `needle`.
    size_t count(const std::string& needle) const;

private:
    std::ostringstream out_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

// Sets (or, with no value, removes) one environment variable for the length
// of a test; the previous state comes back at the end.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Waits until every task the process's pool holds now has ended. The pool runs
// tasks side by side, so one task queued behind them may end first: each worker
// is held at a barrier instead, reached only once its earlier tasks are gone.
// False when the pool is stopped or the bound passes.
bool drainPool(std::chrono::milliseconds limit = std::chrono::seconds(20));

// Starts the process's pool again when a test that stops it ends, however it
// ends: later tests of the same process need it running.
class RestartPoolAtEnd {
public:
    RestartPoolAtEnd() = default;
    ~RestartPoolAtEnd();
    RestartPoolAtEnd(const RestartPoolAtEnd&) = delete;
    RestartPoolAtEnd& operator=(const RestartPoolAtEnd&) = delete;
};

// True when the test may go on without an X display: nobody asked for one.
// The test script asks (VX_REQUIRE_DISPLAY=1), so a screen test there fails
// instead of passing without a screen.
bool displayMissingIsASkip();

std::string readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const std::string& bytes);

}  // namespace vxtest

// First statement of a screen test's set-up: without an X display it skips,
// or fails where the run asked for displays.
#define VX_NEED_DISPLAY()                                                            \
    if (!std::getenv("DISPLAY")) {                                                   \
        if (!::vxtest::displayMissingIsASkip()) FAIL() << "no X display, and this run needs one"; \
        GTEST_SKIP() << "no X display";                                              \
    }
