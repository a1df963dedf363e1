// The benchmarks' temporary folder: removed at exit and when the run is
// interrupted, and folders of runs that are gone are removed at the next start.
// The runs are a miniature benchmark program (run/ScratchRun.cpp).

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "bench/support/ScratchDir.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A process id that no process has now: a child that has ended and been reaped.
pid_t goneProcess() {
    pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// Runs the miniature benchmark with its temporary folder in `temp`; its wait status.
int benchmarkRun(const fs::path& temp, const char* end, int sig = 0) {
    const std::string sigText = std::to_string(sig);
    char* const argv[] = {const_cast<char*>(SCRATCH_RUN), const_cast<char*>(temp.c_str()),
                          const_cast<char*>(end), const_cast<char*>(sigText.c_str()), nullptr};
    pid_t child = -1;
    if (posix_spawn(&child, SCRATCH_RUN, nullptr, nullptr, argv, environ) != 0) return -1;
    int status = -1;
    waitpid(child, &status, 0);
    return status;
}

class ScratchDirTest : public ::testing::Test {
protected:
    // The run's folder the child made, and that it exists no more.
    void expectMadeAndRemoved() {
        const std::string made = vxtest::readFile(temp / "made");
        ASSERT_FALSE(made.empty()) << "the child never made its folder";
        EXPECT_EQ(fs::path(made).parent_path(), temp.path());
        EXPECT_FALSE(fs::exists(made)) << made;
        fs::remove(temp / "made");
    }
    vxtest::TempDir temp;
};

TEST_F(ScratchDirTest, RunFolderIsRemovedAtExit) {
    const int status = benchmarkRun(temp.path(), "exit");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    expectMadeAndRemoved();
}

TEST_F(ScratchDirTest, InterruptedRunRemovesItsFolderAndEndsByTheSignal) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        const int status = benchmarkRun(temp.path(), "signal", sig);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        expectMadeAndRemoved();
    }
}

TEST_F(ScratchDirTest, FoldersOfGoneRunsAreRemovedAndOthersKept) {
    const pid_t gone = goneProcess();
    const std::string dead = std::to_string(gone);
    const std::string alive = std::to_string(getppid());
    for (const std::string& name :
         {"vxbench-" + dead, "vxbench-store-" + dead, std::string("vxbench-log"), "vxbench-" + alive,
          "vxbench-store-" + alive, "vxbench-" + std::to_string(getpid()), "vxbench-" + dead + "x",
          std::string("vxbench-catalogue-Ab12Cd"), std::string("vxtest-1")})
        fs::create_directories(temp / name / "inner");
    vxtest::writeFile(temp / "vxbench-7", "a file, not a run's folder");
    // The old log folder, last written an hour ago.
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& e : fs::recursive_directory_iterator(temp / "vxbench-log")) fs::last_write_time(e, hourAgo);
    fs::last_write_time(temp / "vxbench-log", hourAgo);

    EXPECT_EQ(vxbench::clearStaleScratch(temp.path()), 3);
    EXPECT_EQ(namesIn(temp.path()),
              (std::set<std::string>{"vxbench-" + alive, "vxbench-store-" + alive,
                                     "vxbench-" + std::to_string(getpid()), "vxbench-" + dead + "x",
                                     "vxbench-catalogue-Ab12Cd", "vxtest-1", "vxbench-7"}));
}

}  // namespace
