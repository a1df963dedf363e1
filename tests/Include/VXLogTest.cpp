#include "Include/VXLog.h"

#include <ctime>
#include <filesystem>
#include <cctype>
#include <sstream>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include "Include/QueuedLogger.h"
#include "Include/VXTiming.h"
#include "ThreadTestSupport.h"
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
// The shutdown drops the default logger too; later tests of the process log
// through a fresh one, as at start.
void finishLogging(vx::log::LoggerHolder& holder) {
    holder.logger.reset();
    spdlog::shutdown();
    spdlog::set_default_logger(
        std::make_shared<spdlog::logger>("", std::make_shared<spdlog::sinks::stdout_color_sink_mt>()));
    vxtest::attachLogFanOut();
}

size_t countLines(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1)) ++n;
    return n;
}

// Polls the file (flushing the logger) until it holds `needle`, within a bound.
bool waitForText(vx::log::LoggerHolder& holder, const std::filesystem::path& file, const std::string& needle) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        holder.logger->flush();
        vx::log::waitForLogWriter();
        if (std::filesystem::exists(file) && vxtest::readFile(file).find(needle) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Sum of the counts that "N log records dropped" records state.
uint64_t droppedCount(const std::string& text) {
    // A plain search: std::regex over a file of 100 MB of records took minutes
    // in the sanitized build.
    static const std::string notice = " log records dropped";
    uint64_t n = 0;
    for (size_t pos = text.find(notice); pos != std::string::npos; pos = text.find(notice, pos + 1)) {
        size_t first = pos;
        while (first > 0 && std::isdigit(static_cast<unsigned char>(text[first - 1]))) --first;
        if (first < pos) n += std::stoull(text.substr(first, pos - first));
    }
    return n;
}

// A log folder "<parent>/logs" that can be made unreachable: a plain file in
// place of its parent, which the writer cannot make a folder of.
struct LostFolder {
    explicit LostFolder(std::filesystem::path p) : parent(std::move(p)), folder(parent / "logs") {
        std::filesystem::create_directories(folder);
    }
    // The writer may make the folder again between the removal and the
    // rename, which then fails: removed again until the file is in place.
    void block() {
        const std::filesystem::path blocker = parent.string() + ".blocker";
        vxtest::writeFile(blocker, "not a folder");
        std::error_code ec;
        do {
            std::filesystem::remove_all(parent);
            std::filesystem::rename(blocker, parent, ec);
        } while (ec);
    }
    void unblock() {
        std::filesystem::remove(parent);
        std::filesystem::create_directories(folder);
    }
    std::filesystem::path parent;
    std::filesystem::path folder;
};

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
    // gmock's regular expressions (POSIX extended): std::regex cost this file
    // most of its compile time.
    EXPECT_THAT(text, testing::ContainsRegex("I [0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} [0-9]+-[0-9]+ "
                                             "VXLogTest\\.cpp:[0-9]+:===== Start App \\.\\.\\."));
    EXPECT_THAT(text, testing::ContainsRegex("W [0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} [0-9]+-[0-9]+ "
                                             "VXLogTest\\.cpp:[0-9]+:assert"));
}

TEST(DiagLog, SecondLoggerOfSameNameFails) {
    vxtest::TempDir dir;
    vx::log::LoggerHolder a, b;
    ASSERT_TRUE(vx::log::createLogger(a, "VXUpdate", dir.str(), false));
    EXPECT_FALSE(vx::log::createLogger(b, "VXUpdate", dir.str(), false));
    EXPECT_NE(b.error.find("already exists"), std::string::npos) << b.error;
    EXPECT_EQ(b.logger, nullptr);
    // The registry keeps a logger past its holder: the next case may take the name.
    spdlog::drop("VXUpdate");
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

// Bursts from 8 threads far past the queue, in slots and in bytes, while the
// file takes them: callers wait for the writer and every record is kept, each
// thread's in the order written. The queue dropped what did not fit before.
TEST(DiagLog, BurstsPastTheQueueKeepEveryRecordInOrder) {
    struct Case {
        const char* name;
        int each;
        size_t pad;
    } cases[] = {
        {"short records, many times the queue's slots", 12500, 0},
        {"long records, past the queue's bytes", 160, 64 << 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::TempDir dir;
        vx::log::LoggerHolder holder;
        ASSERT_TRUE(vx::log::createLogger(holder, "Halvane", dir.str(), true));
        constexpr int kThreads = 8;
        const std::string pad(c.pad, 'p');
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < c.each; ++i) VXLOG_INFO("rec {} {} {}", t, i, pad);
            });
        for (auto& th : threads) th.join();
        finishLogging(holder);
        const std::string text = vxtest::readFile(dir / todayFileName("Halvane"));
        EXPECT_EQ(countLines(text, ":rec "), size_t(kThreads * c.each));
        EXPECT_EQ(countLines(text, "log records dropped"), 0u);
        const std::string rest = pad + "\n";
        for (int t = 0; t < kThreads; ++t) {
            size_t pos = 0;
            for (int i = 0; i < c.each; i += c.each / 20) {
                // Found after the one before, and whole.
                const std::string head = fmt::format(":rec {} {} ", t, i);
                pos = text.find(head, pos);
                ASSERT_NE(pos, std::string::npos) << t << " " << i;
                pos += head.size();
                EXPECT_EQ(text.compare(pos, rest.size(), rest), 0) << t << " " << i;
            }
        }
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

// A call site that fires on every repaint writes a few records a period, the
// next one after it carrying the folded calls; the count still sees every
// call, and another call site is not folded with it.
TEST(DiagLog, RepeatedAssertOfOneSiteWritesAFewRecordsAPeriod) {
    TimingProfile& profile = TimingProfile::getInstance();
    const auto saved = profile.assertRecordPeriod;
    vxtest::TempDir dir;
    vx::log::LoggerHolder holder;
    ASSERT_TRUE(vx::log::createLogger(holder, "Halvane", dir.str(), true)) << holder.error;
    vxtest::AssertCounter counter;
    auto paintSite = [] { VX_ASSERT_FAIL(); };
    profile.assertRecordPeriod = std::chrono::hours(1);
    for (int i = 0; i < 50; ++i) paintSite();  // 8 written, 42 folded
    VX_ASSERT_FAIL();  // a second site writes its own first record
    profile.assertRecordPeriod = std::chrono::milliseconds(0);
    paintSite();  // a new period: one record for itself and the 42 folded
    paintSite();
    profile.assertRecordPeriod = saved;
    finishLogging(holder);
    EXPECT_EQ(counter.delta(), 53u);
    const std::string text = vxtest::readFile(dir / todayFileName("Halvane"));
    EXPECT_EQ(countLines(text, ":assert"), 11u) << text;
    EXPECT_EQ(countLines(text, "assert (42 more since the last record)"), 1u) << text;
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

// A removed folder is made again by the writer: the records written while it
// was gone reach the new file, in order.
TEST(DiagLog, RemovedFolderIsMadeAgainWithTheRecordsInOrder) {
    vxtest::TempDir dir;
    const std::filesystem::path folder = dir / "logs";
    std::filesystem::create_directories(folder);
    vx::log::LoggerHolder holder;
    ASSERT_TRUE(vx::log::createLogger(holder, "Halvane", folder.string(), true));
    VXLOG_INFO("before removal");
    vx::log::waitForLogWriter();
    std::filesystem::remove_all(folder);
    for (int i = 0; i < 100; ++i) VXLOG_INFO("while gone {}", i);
    VXLOG_INFO("last");
    const auto file = folder / todayFileName("Halvane");
    EXPECT_TRUE(waitForText(holder, file, ":last\n"));
    finishLogging(holder);
    const std::string text = vxtest::readFile(file);
    EXPECT_EQ(countLines(text, ":while gone "), 100u);
    EXPECT_LT(text.find("while gone 0\n"), text.find("while gone 99\n"));
    EXPECT_LT(text.find("while gone 99\n"), text.find(":last\n"));
}

// A folder put back with an older copy of the day's file in it (a restore
// from a backup): the records go on into that file, after its copied lines;
// the writer must not keep writing into the removed one it still has open.
TEST(DiagLog, FolderPutBackWithAnOlderCopyGetsTheLaterRecords) {
    vxtest::TempDir dir;
    const std::filesystem::path folder = dir / "logs";
    std::filesystem::create_directories(folder);
    vx::log::LoggerHolder holder;
    ASSERT_TRUE(vx::log::createLogger(holder, "Halvane", folder.string(), true));
    const auto file = folder / todayFileName("Halvane");
    VXLOG_INFO("before removal");
    ASSERT_TRUE(waitForText(holder, file, ":before removal\n"));
    const std::string copy = vxtest::readFile(file);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    vxtest::writeFile(file, copy);
    VXLOG_INFO("after restore");
    EXPECT_TRUE(waitForText(holder, file, ":after restore\n"));
    finishLogging(holder);
    const std::string text = vxtest::readFile(file);
    EXPECT_EQ(text.rfind(copy, 0), 0u);
    EXPECT_EQ(countLines(text, ":before removal\n"), 1u);
}

// The folder cannot be made while a file stands in place of its parent; the
// records are held (up to their bound) and the callers go on. Without the
// bound, 100 MB of records made every caller wait until the folder was back.
TEST(DiagLog, CallersNeverWaitWhileTheFolderCannotBeMade) {
    vxtest::TempDir dir;
    LostFolder lost(dir / "parent");
    vx::log::LoggerHolder holder;
    ASSERT_TRUE(vx::log::createLogger(holder, "Halvane", lost.folder.string(), true));
    VXLOG_INFO("before removal");
    vx::log::waitForLogWriter();
    lost.block();

    constexpr int kThreads = 4, kEach = 25000;
    const std::string pad(1000, 'p');
    vxtest::HitCounter finished;
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t)
        callers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) VXLOG_INFO("rec t{} i{} {}", t, i, pad);
            finished.hit();
        });
    // Every call returns while the folder is still missing; a caller waiting
    // for the disk would only go on once it is back.
    EXPECT_TRUE(finished.waitFor(kThreads, std::chrono::seconds(120)));
    // The tail goes in once the writer has taken the burst: a loaded machine
    // could leave the queue still full, and a full queue refuses the newest
    // records (callers never wait). What is checked below is the writer's
    // own bound, which drops the oldest.
    vx::log::waitForLogWriter();
    for (int i = 0; i < 100; ++i) VXLOG_INFO("rec tail i{} {}", i, pad);
    vx::log::waitForLogWriter();
    lost.unblock();
    for (auto& c : callers) c.join();
    VXLOG_INFO("folder back");
    const auto file = lost.folder / todayFileName("Halvane");
    EXPECT_TRUE(waitForText(holder, file, ":folder back\n"));
    finishLogging(holder);

    const std::string text = vxtest::readFile(file);
    const uint64_t dropped = droppedCount(text);
    EXPECT_GT(dropped, 0u);  // 100 MB is past the bound
    EXPECT_EQ(countLines(text, ":rec t") + dropped, uint64_t(kThreads) * kEach + 100);
    EXPECT_EQ(countLines(text, "log records dropped: the log file was unreachable"), 1u);
    // The newest records are the ones kept.
    for (int i = 0; i < 100; ++i) EXPECT_NE(text.find(fmt::format(":rec tail i{} ", i)), std::string::npos) << i;
    EXPECT_LT(text.find("log records dropped: the log file was unreachable"), text.find(":rec t"));
}

// A folder that goes, comes back and goes again: below the bound nothing is
// lost, a 1 MB line included, and the order holds across both gaps.
TEST(DiagLog, FolderLostTwiceKeepsEveryRecordInOrder) {
    vxtest::TempDir dir;
    LostFolder lost(dir / "parent");
    vx::log::LoggerHolder holder;
    ASSERT_TRUE(vx::log::createLogger(holder, "Halvane", lost.folder.string(), true));
    const auto file = lost.folder / todayFileName("Halvane");
    const std::string big(1 << 20, 'b');
    // Each loss takes the file of the round before with it.
    std::string text;
    for (int round = 0; round < 2; ++round) {
        vx::log::waitForLogWriter();
        lost.block();
        for (int i = 0; i < 50; ++i) VXLOG_INFO("round {} rec {}", round, i);
        VXLOG_INFO("big {} {}", round, big);
        vx::log::waitForLogWriter();
        lost.unblock();
        VXLOG_INFO("back {}", round);
        ASSERT_TRUE(waitForText(holder, file, fmt::format(":back {}\n", round))) << round;
        text += vxtest::readFile(file);
    }
    finishLogging(holder);
    EXPECT_EQ(countLines(text, "log records dropped"), 0u);
    size_t last = 0;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 50; ++i) {
            const size_t pos = text.find(fmt::format(":round {} rec {}\n", round, i));
            ASSERT_NE(pos, std::string::npos) << round << " " << i;
            EXPECT_GT(pos, last);
            last = pos;
        }
        const size_t pos = text.find(fmt::format(":big {} {}\n", round, big));
        ASSERT_NE(pos, std::string::npos) << round;
        EXPECT_GT(pos, last);
        last = pos;
    }
}

// Holds the one log writer thread inside a record of a side logger until
// released, so that records added meanwhile reach it in one batch, as when
// the writer gets no processor for a while on a loaded machine.
class WriterStall {
public:
    explicit WriterStall(const std::filesystem::path& folder) {
        std::string error;
        side_ = vx::log::QueuedLogger::open("Stall", (folder / "Stall_%Y%m%d.log").string(), error);
        if (!side_) return;
        side_->sinks().push_back(std::make_shared<HoldingSink>(entered_, gate_));
        side_->info("stall");
    }
    ~WriterStall() {
        release();
        side_.reset();
    }
    bool waitHeld() const { return side_ && entered_.waitFor(1, std::chrono::seconds(60)); }
    void release() { gate_.open(); }

private:
    class HoldingSink final : public spdlog::sinks::sink {
    public:
        HoldingSink(vxtest::HitCounter& entered, vxtest::Gate& gate) : entered_(entered), gate_(gate) {}
        void log(const spdlog::details::log_msg&) override {
            entered_.hit();
            gate_.pass();
        }
        void flush() override {}
        void set_pattern(const std::string&) override {}
        void set_formatter(std::unique_ptr<spdlog::formatter>) override {}

    private:
        vxtest::HitCounter& entered_;
        vxtest::Gate& gate_;
    };

    vxtest::HitCounter entered_;
    vxtest::Gate gate_;
    std::shared_ptr<vx::log::QueuedLogger> side_;
};

// Writes that fail (a full disk) lose nothing the callers wait for: the
// writer holds the records up to its bound, the callers go on, and once the
// file takes records again one notice counts the dropped ones, the rest
// following in order.
TEST(DiagLog, FailingWritesHoldTheRecordsAndCountTheDropped) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    vxtest::TempDir dir;
    std::string error;
    // A small bound, so that a few thousand records pass it.
    auto lg = vx::log::QueuedLogger::open("Full", (dir / "Full_%Y%m%d.log").string(), error, 64 << 10);
    ASSERT_TRUE(lg) << error;
    lg->set_level(spdlog::level::trace);
    lg->usePattern("%v");
    const auto file = dir / todayFileName("Full");
    lg->info("before");
    vx::log::waitForLogWriter();
    std::filesystem::remove(file);
    std::filesystem::create_symlink("/dev/full", file);
    // The writer learns of the failing writes first: records it takes in the
    // batch that meets the failure stay in that write, beside the bound.
    lg->info("first failing write");
    vx::log::waitForLogWriter();

    constexpr int kRecords = 5000;
    {
        // The worst case: every record reaches the writer in one batch.
        WriterStall stall(dir.path());
        ASSERT_TRUE(stall.waitHeld());
        vxtest::HitCounter finished;
        std::thread caller([&] {
            for (int i = 0; i < kRecords; ++i) lg->info("rec {}", i);
            finished.hit();
        });
        EXPECT_TRUE(finished.waitFor(1, std::chrono::seconds(120)));
        caller.join();
    }
    vx::log::waitForLogWriter();
    std::filesystem::remove(file);  // writes work again, in a new file
    lg->info("after");
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (text.find("after\n") == std::string::npos && std::chrono::steady_clock::now() < end) {
        lg->flush();
        vx::log::waitForLogWriter();
        text = vxtest::readFile(file);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    lg.reset();
    ASSERT_NE(text.find("after\n"), std::string::npos);

    const uint64_t dropped = droppedCount(text);
    EXPECT_GT(dropped, 0u);
    EXPECT_EQ(countLines(text, "log records dropped"), 1u);
    EXPECT_EQ(countLines(text, "rec ") + dropped, uint64_t(kRecords));
    // Whole lines, in order.
    int last = -1;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("rec ", 0) != 0) continue;
        const int i = std::stoi(line.substr(4));
        EXPECT_GT(i, last) << line;
        last = i;
    }
    EXPECT_EQ(last, kRecords - 1);  // the newest are kept
}
