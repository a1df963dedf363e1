#include "Halvane/Logs/LogFileWriter.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

int openAppend(const std::filesystem::path& p) {
    return ::open(p.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

// Waits (in short steps, at most a few seconds) until the file holds `want`.
std::string waitForText(LogFileWriter& w, const std::filesystem::path& p, const std::string& want) {
    std::string text;
    for (int i = 0; i < 300; ++i) {
        w.flush();
        if (std::filesystem::exists(p)) text = vxtest::readFile(p);
        if (text == want) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return text;
}

}  // namespace

// Bytes queued after the file was removed go to the file opened again, not
// into the removed one.
TEST(LogFileWriter, RemovedFileIsMadeAgainWithTheLaterBytes) {
    vxtest::TempDir dir;
    const auto path = dir / "day.log";
    LogFileWriter w;
    w.attach(openAppend(path), [path] { return openAppend(path); });
    w.push("a");
    w.flush();
    std::filesystem::remove(path);
    w.push("b");
    w.push("c");
    EXPECT_EQ(waitForText(w, path, "bc"), "bc");
}

// While the folder is gone the bytes are kept; they arrive in order when it
// is back.
TEST(LogFileWriter, BytesWaitForTheirFolderToReturn) {
    vxtest::TempDir dir;
    const auto folder = dir / "acc";
    std::filesystem::create_directories(folder);
    const auto path = folder / "day.log";
    int failures = 0;
    LogFileWriter w;
    w.setFailureHandler([&failures] { ++failures; });
    w.attach(openAppend(path), [path] { return openAppend(path); });
    w.push("1");
    w.flush();
    std::filesystem::remove_all(folder);
    for (char c = 'a'; c <= 'e'; ++c) w.push(std::string(1, c));
    w.flush();
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_GT(failures, 0);
    std::filesystem::create_directories(folder);
    w.push("f");
    EXPECT_EQ(waitForText(w, path, "abcdef"), "abcdef");
}

// While the folder is gone, 70 MB of lines (past the hand-over queue's cap)
// are taken without a caller waiting: kept lines have a bound of their own,
// past which the oldest go. The newest reach the file when the folder is back
// and one record says how many went.
TEST(LogFileWriter, CallersNeverWaitWhileTheFolderIsGone) {
    vxtest::TempDir dir;
    const auto folder = dir / "acc";
    std::filesystem::create_directories(folder);
    const auto path = folder / "day.log";
    vxtest::LogCapture log;
    LogFileWriter w(size_t(4) << 20);
    w.attach(openAppend(path), [path] { return openAppend(path); });
    w.push("1");
    w.flush();
    std::filesystem::remove_all(folder);

    constexpr int kPieces = 70;
    auto piece = [](int i) { return std::string(1 << 20, char('A' + i % 26)); };
    std::mutex m;
    std::condition_variable cv;
    bool pushed = false;
    std::thread caller([&] {
        for (int i = 0; i < kPieces; ++i) w.push(piece(i));
        std::lock_guard<std::mutex> g(m);
        pushed = true;
        cv.notify_all();
    });
    {
        std::unique_lock<std::mutex> g(m);
        // A caller waiting for the disk would go on only once the folder is back.
        EXPECT_TRUE(cv.wait_for(g, std::chrono::seconds(60), [&] { return pushed; }));
    }
    w.flush();
    EXPECT_FALSE(std::filesystem::exists(folder));
    std::filesystem::create_directories(folder);
    caller.join();
    w.push("end");
    // 4 MB hold the newest three pieces with their overhead.
    const std::string want = piece(kPieces - 3) + piece(kPieces - 2) + piece(kPieces - 1) + "end";
    EXPECT_TRUE(waitForText(w, path, want) == want);
    w.flush();
    EXPECT_EQ(log.count("log file lines dropped"), 1u) << log.text();
    EXPECT_TRUE(log.has(std::to_string(kPieces - 3) + " log file lines dropped")) << log.text();
}
