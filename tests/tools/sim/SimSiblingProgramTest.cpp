// The sibling simulator program ends cleanly on SIGTERM, whether stdin is an
// open terminal (a blocked read of the next command) or already at its end:
// every thread stopped before what it uses goes, exit status 0, and nothing
// on stderr (where a sanitizer would report).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

extern char** environ;

namespace {

// Reads what `fd` has until `until` appears, it ends, or the bound passes.
std::string readUntil(int fd, const std::string& until, std::chrono::milliseconds bound) {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + bound;
    while (out.find(until) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

// The exit status, or none when it is still running after the bound (then killed).
std::optional<int> waitEnd(pid_t pid, std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return std::nullopt;
}

struct ProgramRun {
    std::optional<int> status;
    std::string out, err;
};

ProgramRun runAndTerminate(bool stdinOpen) {
    int in[2], out[2], err[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    char path[] = SIM_SIBLING_PATH;
    char port[] = "0";
    char* argv[] = {path, port, nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    ProgramRun run;
    if (spawned == 0) {
        run.out = readUntil(out[0], "listening", std::chrono::seconds(20));
        if (!stdinOpen) ::close(in[1]);
        // A command answered: the loop reads stdin (or has seen its end).
        if (stdinOpen) {
            EXPECT_EQ(::write(in[1], "chk x\n", 6), 6);
            run.out += readUntil(out[0], "error", std::chrono::seconds(20));
        }
        ::kill(pid, SIGTERM);
        run.status = waitEnd(pid, std::chrono::seconds(20));
        run.err = readUntil(err[0], "\x01", std::chrono::milliseconds(100));
    }
    if (stdinOpen) ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    return run;
}

TEST(SimSiblingProgram, EndsCleanlyOnSigterm) {
    for (bool stdinOpen : {true, false}) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(std::string(stdinOpen ? "stdin open" : "stdin at its end") + ", round " +
                         std::to_string(round));
            const ProgramRun run = runAndTerminate(stdinOpen);
            ASSERT_NE(run.out.find("listening"), std::string::npos) << run.out << run.err;
            EXPECT_EQ(run.status, std::optional<int>(0)) << run.err;
            EXPECT_EQ(run.err, "");
        }
    }
}

}  // namespace
