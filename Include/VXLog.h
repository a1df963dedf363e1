#pragma once
// Diagnostic log: the developers' trace, written asynchronously to a daily file.
// Every record carries its source location; a broken internal precondition writes
// one "assert" record at level warn and the caller goes on with a safe fallback.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <spdlog/spdlog.h>

// Every record is formatted by fmt's vformat_to<char>. Instantiated once
// (LogFormat.cpp) rather than in each translation unit that writes a record,
// where it and fmt's number formatting took up to half of the compile time;
// libfmt's own instance is of no use, GCC mangles its name otherwise than clang.
FMT_BEGIN_NAMESPACE
namespace detail {
extern template void vformat_to<char>(buffer<char>&, basic_string_view<char>,
                                      basic_format_args<buffer_context<type_identity_t<char>>>, locale_ref);
}  // namespace detail
FMT_END_NAMESPACE

namespace vx::log {

// Process-wide holder of one logger; the first holder built starts the shared
// writer thread and the periodic flusher.
struct LoggerHolder {
    LoggerHolder();
    ~LoggerHolder();
    LoggerHolder(const LoggerHolder&) = delete;
    LoggerHolder& operator=(const LoggerHolder&) = delete;

    std::shared_ptr<spdlog::logger> logger;
    std::string error;  // message of the last failed creation
};

// The main logger's holder ("Halvane"), a function-local static.
LoggerHolder& mainHolder();

// The periodic flush of every logger
// follows the timing profile's logFlushPeriod as it is at each call.
void initLogging();

// Creates the asynchronous daily-file logger "<folder>/<name>_%Y%m%d.log" into
// the holder. withLocation: main pattern with source location, installed as the
// default logger; otherwise the pattern without location.
bool createLogger(LoggerHolder& holder, const std::string& name, const std::string& folder,
                  bool withLocation);

// Writes the "assert" record; `func` may be a full signature, only the qualified
// name is kept. A call site writes at most a few records in one period of the
// timing profile; further calls within it write nothing, and the site's next
// record says how many calls it stands for (a paint path would otherwise write
// one per cell per repaint). Every call counts in assertCount.
void assertRecord(const char* file, int line, const char* func);

// Builds the log registry now. A process-wide service that may write records
// while it is destroyed at exit calls this before building its own static, so
// the registry is destroyed after it.
void touchRegistry();

// Number of failed assertions in this process, written or folded (tests read it).
uint64_t assertCount();

// Strips return type and parameters from a compiler signature.
std::string qualifiedName(const char* prettyFunction);

}  // namespace vx::log

#define VXLOG_TRACE(...) SPDLOG_TRACE(__VA_ARGS__)
#define VXLOG_DEBUG(...) SPDLOG_DEBUG(__VA_ARGS__)
#define VXLOG_INFO(...) SPDLOG_INFO(__VA_ARGS__)
#define VXLOG_WARN(...) SPDLOG_WARN(__VA_ARGS__)
#define VXLOG_ERR(...) SPDLOG_ERROR(__VA_ARGS__)
#define VXLOG_CRITICAL(...) SPDLOG_CRITICAL(__VA_ARGS__)

// Writes one "assert" record for the current location.
#define VX_ASSERT_FAIL() ::vx::log::assertRecord(__FILE__, __LINE__, __PRETTY_FUNCTION__)
// Evaluates to the condition; a false condition writes one "assert" record.
#define VX_ASSERT(cond) (static_cast<bool>(cond) ? true : (VX_ASSERT_FAIL(), false))
