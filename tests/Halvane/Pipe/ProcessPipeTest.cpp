// Separate processes from one installation: the lock and the port file work
// across processes, as between two running programs.
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Halvane/Pipe/SocketPipe.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A started pipe_instance process with its output.
class InstanceProcess {
public:
    InstanceProcess(const fs::path& exeFolder, const fs::path& portFile, const fs::path& stopFile) : stop_(stopFile) {
        const std::string cmd = std::string(PIPE_INSTANCE) + " '" + exeFolder.string() + "' '" + portFile.string() +
                                "' '" + stopFile.string() + "' 2>&1";
        pipe_ = ::popen(cmd.c_str(), "r");
    }
    // Tells the process to stop (also after a failed check) and waits for it.
    ~InstanceProcess() {
        vxtest::writeFile(stop_, "");
        if (pipe_) ::pclose(pipe_);
    }
    // Lines up to and including the first that starts with a role.
    std::string readUntilRole() {
        std::string all;
        char line[512];
        while (pipe_ && std::fgets(line, sizeof(line), pipe_)) {
            all += line;
            const std::string l(line);
            if (l.rfind("master ", 0) == 0 || l.rfind("slave ", 0) == 0 || l.rfind("idle", 0) == 0) break;
        }
        return all;
    }

private:
    fs::path stop_;
    FILE* pipe_ = nullptr;
};

TEST(ProcessPipeTest, SecondProgramOfAnInstallationIsSlaveOfTheFirst) {
    vxtest::TempDir dir;
    fs::create_directories(dir / "install" / "bin");
    const fs::path exe = dir / "install" / "bin";
    const fs::path port = dir / "port";
    const fs::path stop = dir / "stop";
    InstanceProcess first(exe, port, stop);
    const std::string firstOut = first.readUntilRole();
    const uint16_t masterPort = SocketPipe::readPortFile(port.string());
    ASSERT_NE(masterPort, 0);
    EXPECT_NE(firstOut.find("master " + std::to_string(masterPort)), std::string::npos) << firstOut;

    InstanceProcess second(exe, port, stop);
    const std::string secondOut = second.readUntilRole();
    EXPECT_NE(secondOut.find("[Pipe] Slave connected to port " + std::to_string(masterPort)), std::string::npos)
        << secondOut;
    EXPECT_NE(secondOut.find("slave " + std::to_string(masterPort)), std::string::npos) << secondOut;
    vxtest::writeFile(stop, "");
}

}  // namespace
