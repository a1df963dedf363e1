#pragma once
// The real program started on a test installation, on the X display of the
// test: it runs its start-up, and either shows its first window or leaves,
// restarting itself after an installation. Whatever runs from the
// installation's program file at the end (the restart too) is killed and
// reaped.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vxtest {

struct ProgramRun {
    // The exit code of the started process, when it left.
    std::optional<int> exitCode;
    // The started process showed a window.
    bool windowShown = false;
    // The size of the program file the started process runs.
    uintmax_t programSize = 0;
    // The sizes of the program files of the processes the started one left
    // running from the installation's program file (its restart).
    std::vector<uintmax_t> restartedSizes;
    // The started process's standard output and error.
    std::string output;
};

struct ProgramStart {
    std::filesystem::path program;
    // The working folder.
    std::filesystem::path cwd;
    // Added to (or replacing in) this process's environment.
    std::map<std::string, std::string> env;
};

// Starts the program; waits at most `limit` for it to show a window or to
// leave.
ProgramRun runProgramUntilWindowOrExit(const ProgramStart& start, std::chrono::seconds limit);

// Starts the programs side by side, each of its own installation (one runs
// from each program file), and waits at most `limit` for each to show a
// window or to leave. The runs come in the order of `starts`.
std::vector<ProgramRun> runProgramsUntilWindowOrExit(const std::vector<ProgramStart>& starts,
                                                     std::chrono::seconds limit);

}  // namespace vxtest
