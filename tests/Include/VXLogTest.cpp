#include "Include/VXLog.h"

#include <ctime>
#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Include/QueuedLogger.h"
#include "Include/VXTiming.h"
#include "support/TestSupport.h"

namespace {

std::string todayFileName(const std::string& name) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
    return name + "_" + buf + ".log";
}

// Ends the writer thread and closes the file: the records are all on disk afterwards.
void finishLogging(vx::log::LoggerHolder& holder) {
    holder.logger.reset();
    spdlog::shutdown();
}

size_t countLines(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1)) ++n;
    return n;
}

}  // namespace

TEST(DiagLog, MainLoggerWritesDailyFileWithLocationPattern) {
    vxtest::TempDir dir;
    vx::log::LoggerHolder holder;
    ASSERT_TRUE(vx::log::createLogger(holder, "Halvane", dir.str(), true)) << holder.error;
    VXLOG_INFO("===== Start App ...");
    VX_ASSERT_FAIL();
    finishLogging(holder);

    std::string text = vxtest::readFile(dir / todayFileName("Halvane"));
    // Level letter, month-day, time with milliseconds, pid-tid, file:line:message.
    std::regex line(R"(I \d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \d+-\d+ VXLogTest\.cpp:\d+:===== Start App \.\.\.)");
    EXPECT_TRUE(std::regex_search(text, line)) << text;
    std::regex assertLine(R"(W \d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \d+-\d+ VXLogTest\.cpp:\d+:assert)");
    EXPECT_TRUE(std::regex_search(text, assertLine)) << text;
}

TEST(DiagLog, SecondLoggerOfSameNameFails) {
    vxtest::TempDir dir;
    vx::log::LoggerHolder a, b;
    ASSERT_TRUE(vx::log::createLogger(a, "VXUpdate", dir.str(), false));
    EXPECT_FALSE(vx::log::createLogger(b, "VXUpdate", dir.str(), false));
    EXPECT_NE(b.error.find("already exists"), std::string::npos) << b.error;
    EXPECT_EQ(b.logger, nullptr);
}

TEST(DiagLog, OverlongFolderFails) {
    vx::log::LoggerHolder holder;
    std::string folder = "/tmp/" + std::string(260, 'x');
    EXPECT_FALSE(vx::log::createLogger(holder, "Halvane", folder, true));
    EXPECT_FALSE(holder.error.empty());
}

TEST(DiagLog, SameDayRestartAppends) {
    vxtest::TempDir dir;
    vxtest::writeFile(dir / todayFileName("Halvane"), "earlier line\n");
    vx::log::LoggerHolder holder;
    ASSERT_TRUE(vx::log::createLogger(holder, "Halvane", dir.str(), true));
    VXLOG_INFO("later line");
    finishLogging(holder);
    std::string text = vxtest::readFile(dir / todayFileName("Halvane"));
    EXPECT_EQ(text.rfind("earlier line\n", 0), 0u);
    EXPECT_NE(text.find("later line"), std::string::npos);
}

TEST(DiagLog, RecordsFromManyThreadsAreAllWritten) {
    vxtest::TempDir dir;
    vx::log::LoggerHolder holder;
    ASSERT_TRUE(vx::log::createLogger(holder, "Halvane", dir.str(), true));
    constexpr int kThreads = 8, kEach = 12500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) VXLOG_INFO("rec {} {}", t, i);
        });
    for (auto& th : threads) th.join();
    finishLogging(holder);
    std::string text = vxtest::readFile(dir / todayFileName("Halvane"));
    EXPECT_EQ(countLines(text, ":rec "), size_t(kThreads * kEach));
    // Each thread's records appear in the order written.
    size_t last = 0;
    for (int i = 0; i < kEach; i += 1000) {
        size_t pos = text.find(fmt::format(":rec 3 {}\n", i));
        ASSERT_NE(pos, std::string::npos);
        EXPECT_GT(pos, last);
        last = pos;
    }
}

TEST(DiagLog, QualifiedNameDropsReturnTypeAndParameters) {
    struct Case {
        const char* pretty;
        const char* expected;
    } cases[] = {
        {"bool Logs::LogFile::loadNoShared(int)", "Logs::LogFile::loadNoShared"},
        {"void f()", "f"},
        {"std::map<int, int> A::B<x, y>::get(const char*) const", "A::B<x, y>::get"},
        {"Ctor::Ctor()", "Ctor::Ctor"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(vx::log::qualifiedName(c.pretty), c.expected) << c.pretty;
}

TEST(DiagLog, AssertMacroCountsOnlyFailures) {
    vxtest::AssertCounter counter;
    EXPECT_TRUE(VX_ASSERT(1 + 1 == 2));
    EXPECT_FALSE(VX_ASSERT(1 + 1 == 3));
    EXPECT_EQ(counter.delta(), 1u);
}

// The flush period comes from the timing profile: with a short period a
// record reaches the file without any explicit flush or shutdown.
TEST(DiagLog, RecordsReachTheFileWithinTheProfilesFlushPeriod) {
    TimingProfile& profile = TimingProfile::getInstance();
    const auto saved = profile.logFlushPeriod;
    profile.logFlushPeriod = std::chrono::milliseconds(20);
    vxtest::TempDir dir;
    vx::log::LoggerHolder holder;
    ASSERT_TRUE(vx::log::createLogger(holder, "FlushPeriod", dir.str(), false)) << holder.error;
    holder.logger->info("flushed by the period");
    // Well below the real 5 s period, far above 20 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    std::string text;
    while (std::chrono::steady_clock::now() < deadline) {
        text = vxtest::readFile(dir / todayFileName("FlushPeriod"));
        if (text.find("flushed by the period") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(text.find("flushed by the period"), std::string::npos);
    spdlog::drop("FlushPeriod");
    holder.logger.reset();
    profile.logFlushPeriod = saved;
    vx::log::initLogging();
}

TEST(DiagLog, OneMegabyteLineIsWrittenWhole) {
    vxtest::TempDir dir;
    vx::log::LoggerHolder holder;
    ASSERT_TRUE(vx::log::createLogger(holder, "Halvane", dir.str(), true));
    const std::string big(1 << 20, 'x');
    VXLOG_INFO("big {} end", big);
    VXLOG_INFO("after big");
    finishLogging(holder);
    const std::string text = vxtest::readFile(dir / todayFileName("Halvane"));
    const size_t pos = text.find("big " + big + " end\n");
    ASSERT_NE(pos, std::string::npos);
    EXPECT_GT(text.find("after big"), pos);
}

// Records added while the folder is gone are kept, and reach the file, in
// order, once the folder is back.
TEST(DiagLog, RecordsOutliveTheirFolderAndArriveWhenItReturns) {
    vxtest::TempDir dir;
    const std::filesystem::path folder = dir / "logs";
    std::filesystem::create_directories(folder);
    vx::log::LoggerHolder holder;
    ASSERT_TRUE(vx::log::createLogger(holder, "Halvane", folder.string(), true));
    VXLOG_INFO("before removal");
    vx::log::waitForLogWriter();
    std::filesystem::remove_all(folder);
    for (int i = 0; i < 100; ++i) VXLOG_INFO("while gone {}", i);
    vx::log::waitForLogWriter();
    EXPECT_FALSE(std::filesystem::exists(folder));  // the writer does not make it

    std::filesystem::create_directories(folder);
    VXLOG_INFO("folder back");
    const auto file = folder / todayFileName("Halvane");
    std::string text;
    for (int i = 0; i < 500 && text.find("folder back") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        holder.logger->flush();
        vx::log::waitForLogWriter();
        if (std::filesystem::exists(file)) text = vxtest::readFile(file);
    }
    finishLogging(holder);
    text = vxtest::readFile(file);
    EXPECT_EQ(countLines(text, ":while gone "), 100u);
    EXPECT_LT(text.find("while gone 0\n"), text.find("while gone 99\n"));
    EXPECT_LT(text.find("while gone 99\n"), text.find("folder back"));
}
