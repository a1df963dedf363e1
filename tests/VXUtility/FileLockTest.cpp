#include "VXUtility/OS/FileLock.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

// Lock files go to a private folder for the length of one test.
class FileLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) m_oldRuntime = old, m_hadRuntime = true;
        setenv("XDG_RUNTIME_DIR", m_dir.str().c_str(), 1);
    }
    void TearDown() override {
        if (m_hadRuntime) setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
    }

    // Runs `probe` in a child process and gives its exit code.
    template <typename F>
    int inChild(F probe) {
        pid_t pid = fork();
        if (pid == 0) _exit(probe());
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    vxtest::TempDir m_dir;
    std::string m_oldRuntime;
    bool m_hadRuntime = false;
};

constexpr int kTaken = 10;
constexpr int kHeld = 11;
constexpr int kNoHandle = 12;

}  // namespace

TEST_F(FileLockTest, LockHeldByOneProcessIsSeenByAnother) {
    const std::wstring path = L"/opt/halvane/bin";
    FileLock lock;
    lock.setPath(path);
    ASSERT_TRUE(lock.hasHandle());
    ASSERT_TRUE(lock.trylock());
    EXPECT_TRUE(std::filesystem::exists(m_dir / FileLock::lockName(path)));

    auto probe = [&path] {
        FileLock other;
        other.setPath(path);
        if (!other.hasHandle()) return kNoHandle;
        return other.trylock() ? kTaken : kHeld;
    };
    EXPECT_EQ(inChild(probe), kHeld);

    // Given back (also from another thread's point of view: the lock is the
    // open file's), the second process takes it.
    lock.unlock();
    EXPECT_EQ(inChild(probe), kTaken);

    // A lock whose holder ended is free again: nothing is left abandoned.
    EXPECT_EQ(inChild([&path] {
                  FileLock held;
                  held.setPath(path);
                  return held.trylock() ? 0 : 1;
              }),
              0);
    EXPECT_TRUE(lock.trylock());
}

TEST_F(FileLockTest, TwoHoldersInOneProcessExcludeEachOther) {
    FileLock a, b;
    a.setPath(L"/data/x");
    b.setPath(L"/data/x");
    EXPECT_TRUE(a.trylock());
    EXPECT_FALSE(b.trylock());
    a.release();
    EXPECT_TRUE(a.path().empty());
    EXPECT_FALSE(a.hasHandle());
    EXPECT_TRUE(b.trylock());
}

TEST_F(FileLockTest, SamePathKeepsTheHandleOtherPathTakesANewOne) {
    struct Case {
        const wchar_t* second;
        bool keepsHandle;
    };
    const Case cases[] = {
        {L"C:\\A\\B", true},
        {L"C:/A//B", true},
        {L"C:\\\\A/B", true},
        {L"C:\\a\\b", false},  // case-sensitive
        {L"C:\\A\\C", false},
    };
    for (const auto& c : cases) {
        FileLock lock;
        lock.setPath(L"C:\\A\\B");
        ASSERT_TRUE(lock.trylock());
        lock.setPath(c.second);
        // A kept handle keeps the lock taken; a new one starts untaken.
        EXPECT_EQ(lock.isLocked(), c.keepsHandle) << "second path index " << (&c - cases);
        EXPECT_EQ(lock.path() == L"C:\\A\\B", c.keepsHandle);
    }
}

TEST_F(FileLockTest, LockNamesAreDigestsOfThePath) {
    // UTF-16LE bytes of "a": 61 00.
    EXPECT_EQ(FileLock::lockName(L"a"), "4144E195F46DE78A3623DA7364D04F11");
    EXPECT_NE(FileLock::lockName(L"/opt/app1"), FileLock::lockName(L"/opt/app2"));
    EXPECT_EQ(FileLock::lockName(L"/x").size(), 32u);
}

TEST_F(FileLockTest, EmptyPathHoldsNothingAndLockingItIsRecorded) {
    FileLock lock;
    lock.setPath(L"/some/path");
    lock.setPath(L"");
    EXPECT_FALSE(lock.hasHandle());
    vxtest::AssertCounter asserts;
    EXPECT_FALSE(lock.trylock());
    lock.unlock();
    EXPECT_EQ(asserts.delta(), 2u);
}

TEST_F(FileLockTest, UnopenableLockFolderIsRecorded) {
    setenv("XDG_RUNTIME_DIR", (m_dir.str() + "/missing").c_str(), 1);
    FileLock lock;
    vxtest::AssertCounter asserts;
    lock.setPath(L"/p");
    EXPECT_FALSE(lock.hasHandle());
    EXPECT_EQ(asserts.delta(), 1u);
}
