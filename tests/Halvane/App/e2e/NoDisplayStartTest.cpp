// The real program started without an X display: it ends with its own exit code, not
// one the README gives to a broken installation, and says why on standard error.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "App/AppTree.h"

extern char** environ;

namespace apptest {
namespace {

struct ProgramRun {
    int code = -1;  // -1: killed at the deadline
    std::string err;
};

// Runs `exe` in `cwd` with the environment less every variable that names a display,
// standard error kept in a file; killed when it outlives `limit`.
ProgramRun runWithoutDisplay(const fs::path& exe, const fs::path& cwd, const fs::path& local,
                             std::chrono::seconds limit) {
    std::vector<std::string> env;
    std::string asan = "ASAN_OPTIONS=detect_leaks=0";
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 || v.rfind("LOCALAPPDATA=", 0) == 0)
            continue;
        if (v.rfind("ASAN_OPTIONS=", 0) == 0) {
            asan = v + ":detect_leaks=0";
            continue;
        }
        env.push_back(v);
    }
    env.push_back("LOCALAPPDATA=" + local.string());
    // The sanitized program keeps libraries' start-up allocations (as the screen
    // scripts run it): what counts here is its exit code.
    env.push_back(asan);
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);

    const fs::path errFile = cwd / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::string path = exe.string();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ProgramRun run;
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << path << ": " << rc;
        return run;
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    pid_t done = 0;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "the program still ran after " << limit.count() << " s";
    } else if (WIFEXITED(status)) {
        run.code = WEXITSTATUS(status);
    }
    run.err = readText(errFile);
    return run;
}

TEST(NoDisplayStart, EndsWithItsOwnCodeAndOneLineNamingDisplay) {
    AppTree tree;
    tree.write();
    // The program finds its installation from its own path: a copy in the tree's bin/.
    const fs::path exe = tree.inst / "bin" / "Halvane";
    fs::copy_file(HALVANE_PROGRAM, exe);
    const ProgramRun run = runWithoutDisplay(exe, tree.work, tree.local, std::chrono::seconds(60));
    EXPECT_EQ(run.code, HalvaneMain::kExitNoDisplay) << run.err;
    EXPECT_NE(run.code, HalvaneMain::kExitAppInit);  // the code of a missing quote-server list
    // One line of ours; the sanitizers or GTK may add their own, which are not counted.
    std::vector<std::string> ours;
    for (size_t at = 0; at < run.err.size();) {
        size_t end = run.err.find('\n', at);
        if (end == std::string::npos) end = run.err.size();
        const std::string line = run.err.substr(at, end - at);
        if (line.find("DISPLAY") != std::string::npos) ours.push_back(line);
        at = end + 1;
    }
    ASSERT_EQ(ours.size(), 1u) << run.err;
    EXPECT_NE(ours[0].find("X display"), std::string::npos) << ours[0];
}

}  // namespace
}  // namespace apptest
