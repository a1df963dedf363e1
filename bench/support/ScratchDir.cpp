#include "bench/support/ScratchDir.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace vxbench {
namespace {

constexpr std::string_view kRunPrefix = "vxbench-";
constexpr std::string_view kOldStorePrefix = "vxbench-store-";
constexpr std::string_view kOldLog = "vxbench-log";

std::filesystem::path tempRoot() {
    std::error_code ec;
    auto dir = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : dir;
}

std::filesystem::path runDir() { return tempRoot() / (std::string(kRunPrefix) + std::to_string(::getpid())); }

void removeRunDir() {
    std::error_code ec;
    std::filesystem::remove_all(runDir(), ec);
}

// The process id a folder name ends in after `prefix`; 0 when it is not one.
pid_t pidAfter(std::string_view name, std::string_view prefix) {
    if (name.substr(0, prefix.size()) != prefix) return 0;
    name.remove_prefix(prefix.size());
    pid_t pid = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    return ec == std::errc() && end == name.data() + name.size() && pid > 0 ? pid : 0;
}

bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// True when nothing in the folder was written for `span`: a folder without an
// owner in its name that no run writes any more.
bool quietFor(const std::filesystem::path& dir, std::filesystem::file_time_type::duration span) {
    std::error_code ec;
    auto newest = std::filesystem::last_write_time(dir, ec);
    if (ec) return false;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code t;
        const auto written = it->last_write_time(t);
        if (!t && written > newest) newest = written;
    }
    return !ec && std::filesystem::file_time_type::clock::now() - newest > span;
}

// Signals that end a run: blocked in every thread, taken by one thread that
// removes the folder and then ends the process with the same signal.
void handleEndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
    std::thread([set] {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) return;
        removeRunDir();
        ::signal(sig, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, sig);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        ::raise(sig);
    }).detach();
}

// Before main: the signals are blocked before the benchmark starts its threads,
// so they inherit the mask; stale folders go before this run writes its own.
const bool g_started = [] {
    handleEndingSignals();
    clearStaleScratch(tempRoot());
    std::atexit(removeRunDir);
    return true;
}();

}  // namespace

std::filesystem::path scratchDir(const std::filesystem::path& sub) {
    (void)g_started;
    std::filesystem::path dir = runDir();
    if (!sub.empty()) dir /= sub;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

int clearStaleScratch(const std::filesystem::path& temp) {
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(temp, ec)) {
        const std::string name = entry.path().filename().string();
        pid_t owner = pidAfter(name, kRunPrefix);
        if (!owner) owner = pidAfter(name, kOldStorePrefix);
        // The old log folder has no owner in its name: stale once nothing writes it.
        const bool stale = name == kOldLog ? quietFor(entry.path(), std::chrono::minutes(10))
                                           : owner && owner != ::getpid() && processGone(owner);
        std::error_code rm;
        if (stale && entry.is_directory(rm) && std::filesystem::remove_all(entry.path(), rm) > 0) ++removed;
    }
    return removed;
}

}  // namespace vxbench
