#include "VXUtility/Dump/CrashDump.h"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

time_t utc(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return timegm(&tm);
}

}  // namespace

TEST(CrashDump, PathNamesProgramAndLocalTime) {
    struct Case {
        time_t t;
        long gmtoff;
        const char* expected;
    } cases[] = {
        // 14:03:05 in Shanghai is 06:03:05 UTC.
        {utc(2026, 12, 10, 6, 3, 5), 8 * 3600, "/R/Dump/prog_20261210140305.dmp"},
        // The local day is the next one; a leap day; zones west of UTC.
        {utc(2024, 2, 28, 20, 0, 0), 8 * 3600, "/R/Dump/prog_20240229040000.dmp"},
        {utc(2025, 1, 1, 3, 0, 0), -5 * 3600, "/R/Dump/prog_20241231220000.dmp"},
        {utc(1970, 1, 1, 0, 0, 0), 0, "/R/Dump/prog_19700101000000.dmp"},
    };
    for (const Case& c : cases) {
        char buf[260];
        ASSERT_TRUE(formatDumpPath(buf, sizeof buf, "/R/Dump", "prog", c.t, c.gmtoff));
        EXPECT_STREQ(buf, c.expected);
    }

    // A path that does not fit is refused, not cut.
    std::string longFolder(250, 'x');
    char buf[260] = "stale";
    EXPECT_FALSE(formatDumpPath(buf, sizeof buf, longFolder.c_str(), "prog", 0, 0));
    EXPECT_STREQ(buf, "");
}

namespace {

// A data root buffer as the folder table holds it: read at crash time.
char g_root[260];

enum class Crash { NullDeref, Abort, ManualDump };

// A real fault, not the sanitizer's report of one.
__attribute__((no_sanitize("undefined"), noinline)) void storeThroughNull() {
    volatile int* volatile p = nullptr;
    *p = 1;
}

// Runs the crash in a child with the handlers installed; answers the wait
// status. The child's output goes to out.
int crashChild(const fs::path& root, const fs::path& out, Crash crash) {
    const pid_t pid = fork();
    if (pid == 0) {
        struct rlimit noCore {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        snprintf(g_root, sizeof g_root, "%s", root.c_str());
        if (!installCrashHandlers(g_root)) _exit(3);
        switch (crash) {
            case Crash::NullDeref:
                storeThroughNull();
                break;
            case Crash::Abort:
                // Where invalid arguments and pure virtual calls end up.
                std::abort();
            case Crash::ManualDump:
                CreateMiniDump(nullptr);
                break;
        }
        _exit(4);  // survived the crash
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

std::vector<fs::path> dumpFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) files.push_back(e.path());
    return files;
}

}  // namespace

TEST(CrashDump, FatalSignalLeavesTextDumpAndEndsTheProcess) {
    struct Case {
        Crash crash;
        int signo;
        const char* name;
    } cases[] = {
        {Crash::NullDeref, SIGSEGV, "SIGSEGV"},
        {Crash::Abort, SIGABRT, "SIGABRT"},
        {Crash::ManualDump, SIGTRAP, "SIGTRAP"},
    };
    const std::string program = fs::read_symlink("/proc/self/exe").stem().string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::TempDir dir;
        const fs::path root = dir / "Data Root";  // the Dump folder is created below it
        const int status = crashChild(root, dir / "out.txt", c.crash);
        const std::string out = vxtest::readFile(dir / "out.txt");
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << "\n" << out;
        EXPECT_EQ(WTERMSIG(status), c.signo) << out;

        const auto files = dumpFiles(root / "Dump");
        ASSERT_EQ(files.size(), 1u) << out;
        EXPECT_THAT(files[0].filename().string(), testing::MatchesRegex(program + "_[0-9]{14}\\.dmp"));
        const std::string dump = vxtest::readFile(files[0]);
        EXPECT_NE(dump.find(std::string("signal ") + std::to_string(c.signo) + " " + c.name),
                  std::string::npos)
            << dump.substr(0, 400);
        const size_t bt = dump.find("backtrace:\n");
        const size_t maps = dump.find("maps:\n");
        ASSERT_NE(bt, std::string::npos);
        ASSERT_NE(maps, std::string::npos);
        // At least one frame of this program between the two sections.
        EXPECT_NE(dump.substr(bt, maps - bt).find(program), std::string::npos)
            << dump.substr(bt, maps - bt);
        EXPECT_NE(dump.find("registers:"), std::string::npos);

        // The critical records: "^_^ 1" only for the manual dump, before "^_^ 2".
        const size_t rec2 = out.find("^_^ 2");
        EXPECT_NE(rec2, std::string::npos) << out;
        const size_t rec1 = out.find("^_^ 1");
        if (c.crash == Crash::ManualDump) {
            ASSERT_NE(rec1, std::string::npos) << out;
            EXPECT_LT(rec1, rec2);
        } else {
            EXPECT_EQ(rec1, std::string::npos) << out;
        }
    }
}
