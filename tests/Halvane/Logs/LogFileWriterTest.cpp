#include "Halvane/Logs/LogFileWriter.h"

#include <chrono>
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
