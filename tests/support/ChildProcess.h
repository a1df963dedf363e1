#pragma once
// Tests that kill a process: the code under test runs in a child, the test
// (with the simulated broker and its control) stays in the parent and may end
// the child with SIGKILL at any step, then start another to see what survived.
//
// The child is this test program itself, started fresh (posix_spawn, never a
// fork of a process that already runs threads) with a gtest filter naming one
// child test. A child test starts with CHILD_ONLY(): outside a child it skips.
// Its suite's name ends in "Child": ctest never lists such a suite as a test
// (cmake/VXSuiteTests.cmake, cmake/VX.cmake), so it runs only as a child.
// Arguments pass as environment variables; the child reports its steps as
// lines on a pipe the parent reads. Its output goes to a file the parent
// prints when a wait fails.
//
// A test that needs many children and whose process runs one thread may fork
// instead: the child then runs a function of the test, costs milliseconds
// where a fresh start of a sanitized program costs seconds, and ends without
// the parent's exit handlers.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vxtest {

class ChildProcess {
public:
    // Starts this program running only `testName` ("Suite.Name") with the
    // given variables added to the environment.
    ChildProcess(const std::string& testName, const std::map<std::string, std::string>& env);
    // Runs `body` in a fork of this process; the child ends with _exit(0)
    // when it returns. Only a process running one thread forks (a lock held
    // by another thread would stay locked in the child): otherwise nothing
    // starts and output() says why.
    explicit ChildProcess(const std::function<void()>& body);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }
    // The next line the child reported, waiting at most `timeout`; none when
    // the child ended or the time ran out.
    std::optional<std::string> nextLine(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Waits for a line equal to `line`, passing over others.
    bool waitFor(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // SIGKILL, then reaps it.
    void kill9();
    // Waits for the end; the exit status (-signal when killed), none on time-out.
    std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // What the child wrote to stdout and stderr so far.
    std::string output() const;

private:
    // The report pipe and the output file; the write end of the pipe, or -1.
    int openChannels(int& outFd);

    pid_t m_pid = -1;
    int m_readFd = -1;
    std::string m_pending;
    std::string m_outputPath;
    std::string m_failure;
    std::optional<int> m_status;
};

// The child's side.
namespace child {
// True inside a child started by ChildProcess.
bool isChild();
// A variable the parent passed; empty when absent.
std::string arg(const std::string& name);
// Reports one step to the parent (a line without newlines).
void report(const std::string& line);
}  // namespace child

}  // namespace vxtest

// First statement of a child test body.
#define CHILD_ONLY() \
    if (!::vxtest::child::isChild()) GTEST_SKIP() << "runs in a child process only"
