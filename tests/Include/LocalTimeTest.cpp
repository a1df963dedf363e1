/*
 * Checks local time conversion by running the same calls against the C library's localtime_r and
 * mktime. The LocalTime tests only start children: runChildren spawns this program once per zone,
 * with a gtest filter naming one LocalTimeChild test and an environment carrying the zone and a
 * role. The child makes the comparisons, and its exit status and captured output go back to the
 * parent, which reports them. In an ordinary run the child tests skip themselves because the role
 * variable is not set.
 */
#include "Include/VXLocalTime.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Include/VXLog.h"
#include "support/TestSupport.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

// The conversions are compared with glibc in child processes: each child has
// its own TZ (or none, reading /etc/localtime as a desktop does), which a
// process cannot change safely while other threads may read it.

namespace {

// Its presence tells a test that it runs in a child; its value, the role, lets the test pick what
// to expect there.
constexpr const char* kChildVar = "VX_LOCALTIME_CHILD";

bool isChild(const char* role) {
    const char* v = std::getenv(kChildVar);
    return v && std::strcmp(v, role) == 0;
}

// The role is also the name of the child's output file, so roles within one runChildren call must
// differ.
struct Child {
    std::string role;
    const char* tz;  // null: TZ unset
};

// Runs this test program's child test `test` with the environment of `c`;
// returns its exit status and leaves its output in `out`.
int runChild(const Child& c, const std::string& test, const std::string& out) {
    std::vector<std::string> env;
    // An inherited TZ or role is left out, so the values added below are not second entries under
    // the same name.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TZ=", 3) != 0 && std::strncmp(*e, kChildVar, std::strlen(kChildVar)) != 0)
            env.emplace_back(*e);
    // An empty string still adds "TZ=", which is a different case from a null that leaves TZ out.
    if (c.tz) env.push_back(std::string("TZ=") + c.tz);
    env.push_back(std::string(kChildVar) + "=" + c.role);
    // The pointers are taken only once env is complete: a later push_back could move the strings
    // and leave them dangling.
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=" + test;
    // Names the running program whatever the working directory or argv[0]. It is an array because
    // argv needs writable char pointers.
    char exe[] = "/proc/self/exe";
    char* argv[] = {exe, filter.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Output is opened first and then duplicated to descriptor 2, so both streams share one file
    // position and do not overwrite each other.
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, exe, &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives 128 plus its number, such as 134 for SIGABRT (6). That and
    // the -1 of a failed spawn are both nonzero, so the parent's check fails.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The test name goes unchanged into the filter, so renaming a child test means changing the string
// its parent passes.
void runChildren(const std::vector<Child>& children, const std::string& test) {
    vxtest::TempDir dir;
    // One thread per child keeps them in parallel: a year of seconds each.
    std::vector<int> results(children.size());
    // results already has its full size, so each thread writes its own element and nothing
    // reallocates. They are read after the joins.
    std::vector<std::thread> threads;
    for (size_t i = 0; i < children.size(); ++i)
        threads.emplace_back([&, i] { results[i] = runChild(children[i], test, (dir / children[i].role).string()); });
    for (auto& t : threads) t.join();
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(results[i], 0) << children[i].role << ":\n" << vxtest::readFile(dir / children[i].role);
}

// Epoch seconds of midnight UTC on that date: 1970-01-02 gives 1 * 86400.
int64_t utc(int y, int m, int d) { return daysFromCivil(y, m, d) * 86400; }

std::string describe(const std::tm& t) {
    return fmt::format("{}-{}-{} {}:{}:{} wd{} yd{} dst{} off{} {}", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                       t.tm_hour, t.tm_min, t.tm_sec, t.tm_wday, t.tm_yday, t.tm_isdst, t.tm_gmtoff,
                       t.tm_zone ? t.tm_zone : "");
}

// Offset and zone name count too, which tells apart the two passes of a repeated hour. The
// daylight flag is compared as positive or not, and a null zone name equals an empty one.
bool sameTm(const std::tm& a, const std::tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
           a.tm_min == b.tm_min && a.tm_sec == b.tm_sec && a.tm_wday == b.tm_wday && a.tm_yday == b.tm_yday &&
           (a.tm_isdst > 0) == (b.tm_isdst > 0) && a.tm_gmtoff == b.tm_gmtoff &&
           std::strcmp(a.tm_zone ? a.tm_zone : "", b.tm_zone ? b.tm_zone : "") == 0;
}

// Works on a copy because mktime normalizes the struct it is given. An isdst of -1 makes the
// library decide whether daylight time applies.
int64_t cMktime(const std::tm& fields) {
    std::tm t = fields;
    t.tm_isdst = -1;
    return int64_t(std::mktime(&t));
}

}  // namespace

TEST(LocalTime, EverySecondOf2026EqualsTheCLibrary) {
    runChildren({{"shanghai", "Asia/Shanghai"}, {"newyork", "America/New_York"}, {"unset", nullptr}},
                "LocalTimeChild.EverySecondOf2026");
}

// Each second of the local year 2026 and the seconds around it: the fields
// and the way back. A second that occurs twice must come back as the earlier
// one; each second the clocks skip is compared with mktime.
TEST(LocalTimeChild, EverySecondOf2026) {
    if (!std::getenv(kChildVar)) GTEST_SKIP() << "runs in a child of LocalTime.EverySecondOf2026EqualsTheCLibrary";
    // Fourteen hours on both sides cover the local year for zones ahead of and behind UTC:
    // Shanghai's 2026 begins at 16:00 UTC on 31 December, New York's ends at 05:00 UTC on 1
    // January.
    const int64_t from = utc(2026, 1, 1) - 14 * 3600;
    const int64_t to = utc(2027, 1, 1) + 14 * 3600;
    uint64_t fieldErrors = 0, backErrors = 0, repeated = 0, skipped = 0;
    // Marks that there is no previous second yet, so the first pass cannot look like a clock
    // change.
    int32_t prevOffset = INT32_MIN;
    for (int64_t t = from; t < to; ++t) {
        const time_t tt = time_t(t);
        std::tm ref{};
        ASSERT_NE(localtime_r(&tt, &ref), nullptr);
        std::tm ours{};
        ASSERT_TRUE(toLocalTm(t, ours));
        // The counter grows on every mismatch, but only the first five are printed; the total is
        // checked after the loop.
        if (!sameTm(ref, ours) && fieldErrors++ < 5)
            ADD_FAILURE() << t << ": C " << describe(ref) << " ours " << describe(ours);

        // Uses the C library's fields, not ours, so an error in toLocalTm cannot hide or cause one
        // here.
        const int64_t back = localToEpoch(ref.tm_year + 1900, ref.tm_mon + 1, ref.tm_mday, ref.tm_hour,
                                          ref.tm_min, ref.tm_sec);
        if (back != t) {
            std::tm earlier{};
            const time_t b = time_t(back);
            localtime_r(&b, &earlier);
            // A different instant is accepted only if it is earlier, at most three hours back, and
            // shows the same day and clock time with some other field differing. In New York 01:30
            // standard time comes back as 01:30 daylight time, 3600 seconds before.
            if (back < t && t - back <= 3 * 3600 && sameTm(earlier, ref) == false &&
                earlier.tm_hour == ref.tm_hour && earlier.tm_min == ref.tm_min && earlier.tm_sec == ref.tm_sec &&
                earlier.tm_mday == ref.tm_mday) {
                ++repeated;  // same local time, earlier instant
            } else if (backErrors++ < 5) {
                ADD_FAILURE() << t << " " << describe(ref) << " came back as " << back;
            }
        }
        // Clocks went forward: every local second skipped, as mktime reads it.
        if (prevOffset != INT32_MIN && ref.tm_gmtoff > prevOffset) {
            // When New York goes from -18000 to -14400, t + prevOffset is 02:00:00 and t +
            // tm_gmtoff is 03:00:00, so the loop visits the 3600 missing seconds.
            for (int64_t local = t + prevOffset; local < t + ref.tm_gmtoff; ++local) {
                int64_t y;
                int m, d;
                // Plain division and remainder split the day correctly because local is positive
                // here; negative values would round toward zero.
                civilFromDays(local / 86400, y, m, d);
                std::tm f{};
                f.tm_year = int(y - 1900);
                f.tm_mon = m - 1;
                f.tm_mday = d;
                f.tm_hour = int(local % 86400 / 3600);
                f.tm_min = int(local % 3600 / 60);
                f.tm_sec = int(local % 60);
                const int64_t c = cMktime(f);
                const int64_t o = localToEpoch(y, m, d, f.tm_hour, f.tm_min, f.tm_sec);
                if (c != o && backErrors++ < 5) ADD_FAILURE() << "skipped " << describe(f) << ": C " << c << " ours " << o;
                ++skipped;
            }
        }
        prevOffset = int32_t(ref.tm_gmtoff);
    }
    EXPECT_EQ(fieldErrors, 0u);
    EXPECT_EQ(backErrors, 0u);
    // New York sets clocks forward and back one hour each; Shanghai and UTC never.
    const uint64_t changeHour = isChild("newyork") ? 3600 : 0;
    EXPECT_EQ(repeated, changeHour);
    EXPECT_EQ(skipped, changeHour);
}

TEST(LocalTime, FarInstantsAndCarriedFieldsEqualTheCLibrary) {
    runChildren({{"shanghai", "Asia/Shanghai"}, {"newyork", "America/New_York"}, {"unset", nullptr}},
                "LocalTimeChild.FarInstantsAndCarriedFields");
}

TEST(LocalTimeChild, FarInstantsAndCarriedFields) {
    if (!std::getenv(kChildVar)) GTEST_SKIP() << "runs in a child of LocalTime.FarInstantsAndCarriedFields...";
    // Before 1970 (local mean time before 1901), past 2038 (the zone's rule,
    // not its table), and the edges of the 32-bit range.
    const int64_t instants[] = {-5000000000LL, -2208988800LL, -1, 0, 2147483647LL, 2147483648LL,
                                4102444800LL + 180 * 86400, 10000000000LL, 32503680000LL};
    for (int64_t t : instants) {
        const time_t tt = time_t(t);
        std::tm ref{}, ours{};
        ASSERT_NE(localtime_r(&tt, &ref), nullptr);
        ASSERT_TRUE(toLocalTm(t, ours));
        EXPECT_TRUE(sameTm(ref, ours)) << t << ": C " << describe(ref) << " ours " << describe(ours);
    }
    // Fields past their range carry over as in mktime.
    struct Fields {
        int y, mo, d, h, mi, s;
    };
    // Some carries: hour 25 becomes 01:00 the next day, month 0 is December 2025, month -13 is
    // November 2024, day 0 of March is 28 February, and 9:75:70 is 10:16:10. In New York, 01:30 on
    // 2100-11-07 occurs twice under the zone's continuing rule.
    const Fields cases[] = {{2026, 1, 1, 25, 0, 0},   {2026, 12, 31, 24, 0, 0}, {2026, 13, 1, 0, 0, 0},
                            {2026, 0, 1, 0, 0, 0},    {2026, 3, 0, 0, 0, 0},    {2026, 2, 29, 0, 0, 0},
                            {2026, 1, 1, 0, 0, -1},   {2026, 6, 15, 9, 75, 70}, {2026, -13, 1, 0, 0, 0},
                            {1900, 6, 1, 12, 0, 0},   {1969, 12, 31, 23, 59, 59}, {2050, 7, 1, 9, 30, 0},
                            {2100, 11, 7, 1, 30, 0}};
    for (const Fields& f : cases) {
        std::tm t{};
        t.tm_year = f.y - 1900;
        t.tm_mon = f.mo - 1;
        t.tm_mday = f.d;
        t.tm_hour = f.h;
        t.tm_min = f.mi;
        t.tm_sec = f.s;
        EXPECT_EQ(localToEpoch(f.y, f.mo, f.d, f.h, f.mi, f.s), cMktime(t))
            << f.y << "-" << f.mo << "-" << f.d << " " << f.h << ":" << f.mi << ":" << f.s;
    }
}

TEST(LocalTime, MissingZoneFileIsUtcWithOneRecord) {
    // POSIX rules count offsets westward, so "CST-8" means eight hours ahead of UTC.
    runChildren({{"missing", "Nowhere/Land"}, {"rule", "CST-8"}, {"empty", ""}},
                "LocalTimeChild.MissingZoneFile");
}

TEST(LocalTimeChild, MissingZoneFile) {
    if (!std::getenv(kChildVar)) GTEST_SKIP() << "runs in a child of LocalTime.MissingZoneFileIsUtcWithOneRecord";
    vxtest::TempDir dir;
    vx::log::LoggerHolder holder;
    ASSERT_TRUE(vx::log::createLogger(holder, "Halvane", dir.str(), true)) << holder.error;
    int32_t offset = 0;
    // A thousand lookups, a day apart, show that the record is written once and not per call.
    for (int i = 0; i < 1000; ++i) offset = localUtcOffset(1780000000 + i * 86400LL);
    // The logger is let go and spdlog shut down before the directory is read, so that the files
    // hold the records.
    holder.logger.reset();
    spdlog::shutdown();
    std::string text;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) text += vxtest::readFile(e.path());
    size_t records = 0;
    for (size_t p = text.find("missing or unreadable"); p != std::string::npos;
         p = text.find("missing or unreadable", p + 1))
        ++records;
    // A rule needs no file and says so; an empty TZ is UTC by definition.
    if (isChild("rule")) {
        EXPECT_EQ(offset, 8 * 3600);
        EXPECT_EQ(records, 0u) << text;
    } else {
        EXPECT_EQ(offset, 0);
        EXPECT_EQ(records, isChild("missing") ? 1u : 0u) << text;
    }
}

TEST(LocalTime, ProgramChangingTheZoneIsFollowed) {
    runChildren({{"change", "Asia/Shanghai"}}, "LocalTimeChild.ZoneChange");
}

TEST(LocalTimeChild, ZoneChange) {
    if (!std::getenv(kChildVar)) GTEST_SKIP() << "runs in a child of LocalTime.ProgramChangingTheZoneIsFollowed";
    // July tells the zones' summer offsets: New York must give -4 hours, not its winter -5. The
    // first lookup also puts Shanghai in use before the change.
    const int64_t july = utc(2026, 7, 1);
    EXPECT_EQ(localUtcOffset(july), 8 * 3600);
    setenv("TZ", "America/New_York", 1);
    // Has to follow setenv, since it is meant to pick up the new value.
    reloadLocalZone();
    EXPECT_EQ(localUtcOffset(july), -4 * 3600);
    // Midnight in New York is 04:00 UTC in July, so the way back must follow the new zone too.
    EXPECT_EQ(localToEpoch(2026, 7, 1, 0, 0, 0), july + 4 * 3600);
}
