#include <filesystem>

#include <gtest/gtest.h>

#include "PipeFixture.h"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "VXUtility/OS/FileLock.h"
#include "VXUtility/OS/SocketIO.h"

namespace fs = std::filesystem;

namespace {

using vxtest::PipeInstance;
using vxtest::waitUntil;

// The retry pause shortened for the tests; the real one is 5000 ms.
class PipeTest : public ::testing::Test {
protected:
    PipeTest() : saved_(TimingProfile::getInstance()) {
        TimingProfile::getInstance().pipeRetryPause = std::chrono::milliseconds(50);
        fs::create_directories(dir_ / "install" / "bin");
        fs::create_directories(dir_ / "other" / "bin");
    }
    ~PipeTest() override { TimingProfile::getInstance() = saved_; }

    std::wstring exeFolder(const char* install = "install") const { return (dir_ / install / "bin").wstring(); }
    std::string portFile() const { return (dir_ / "port").string(); }
    std::unique_ptr<PipeInstance> instance(const char* install = "install") {
        return std::make_unique<PipeInstance>(exeFolder(install), portFile());
    }

    vxtest::TempDir dir_;

private:
    TimingProfile saved_;
};

TEST_F(PipeTest, FirstIsMasterSecondFromTheSameFolderIsSlave) {
    auto first = instance();
    ASSERT_TRUE(first->start());
    EXPECT_EQ(first->pipe().state(), SocketPipe::Master);
    const uint16_t port = SocketPipe::readPortFile(portFile());
    ASSERT_NE(port, 0);
    EXPECT_EQ(fs::file_size(portFile()), 2u);

    vxtest::LogCapture log;
    auto second = instance();
    ASSERT_TRUE(second->start());
    EXPECT_EQ(second->pipe().state(), SocketPipe::Slave);
    EXPECT_TRUE(log.has(fmt::format("[Pipe] Slave connected to port {}", port)));
    EXPECT_TRUE(waitUntil([&] { return first->pipe().clientCount() == 1; }));
}

// Another installation has its own lock and becomes master too; its port file
// replaces the first one's when both share the data folder.
TEST_F(PipeTest, AnotherInstallationHasItsOwnLock) {
    auto first = instance("install");
    auto other = instance("other");
    ASSERT_TRUE(first->start());
    const uint16_t firstPort = SocketPipe::readPortFile(portFile());
    ASSERT_TRUE(other->start());
    EXPECT_EQ(other->pipe().state(), SocketPipe::Master);
    EXPECT_NE(SocketPipe::readPortFile(portFile()), firstPort);
    auto late = instance("install");
    ASSERT_TRUE(late->start());
    EXPECT_EQ(late->pipe().state(), SocketPipe::Slave);
    EXPECT_TRUE(waitUntil([&] { return other->pipe().clientCount() == 1; }));
}

// Neither role: a lock held elsewhere and a port where nobody listens (or a
// port file that is no port) → the pipe retries at its pause until a role is free.
TEST_F(PipeTest, NoRoleRetriesAtItsPause) {
    for (const bool garbage : {false, true}) {
        SCOPED_TRACE(garbage ? "garbage port file" : "dead port");
        FileLock holder;
        holder.setPath(exeFolder());
        ASSERT_TRUE(holder.trylock());
        if (garbage) {
            vxtest::writeFile(portFile(), "not a port");
        } else {
            auto dead = vxnet::listenLoopback(0, 1);
            ASSERT_TRUE(dead);
            const uint16_t port = dead->port;
            ::close(dead->fd);
            vxtest::writeFile(portFile(), std::string{char(port & 0xFF), char(port >> 8)});
        }
        vxtest::LogCapture log;
        auto inst = instance();
        EXPECT_FALSE(inst->start());
        EXPECT_EQ(inst->pipe().state(), SocketPipe::Idle);
        if (garbage) {
            EXPECT_TRUE(log.has("[Pipe] getPort failed"));
        }
        holder.release();
        ASSERT_TRUE(waitUntil([&] { return inst->pipe().state() == SocketPipe::Master; }));
        // Master by a restart: the application checks the installed version.
        EXPECT_TRUE(waitUntil([&] { return inst->checks.load() == 1; }));
    }
}

TEST_F(PipeTest, RestartWhileMasterChangesNothing) {
    auto inst = instance();
    ASSERT_TRUE(inst->start());
    const uint16_t port = SocketPipe::readPortFile(portFile());
    vxtest::AssertCounter asserts;
    inst->pipe().restart();
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(inst->pipe().state(), SocketPipe::Master);
    EXPECT_EQ(SocketPipe::readPortFile(portFile()), port);
}

// Slave side: a message of the wrong length is an "assert" and ignored, an
// unknown type is ignored silently, a right one takes effect.
TEST_F(PipeTest, SlaveMessagesCheckedByLength) {
    auto master = instance();
    auto slave = instance();
    ASSERT_TRUE(master->start());
    ASSERT_TRUE(slave->start());
    ASSERT_TRUE(waitUntil([&] { return master->pipe().clientCount() == 1; }));
    const auto version = updwire::versionBytes(Version(2, 3, 4, 5).value);
    const struct {
        const char* name;
        uint8_t type;
        uint8_t length;
        uint64_t asserts;
    } cases[] = {
        {"type 4 with L = 7", 4, 7, 1},
        {"type 9", 9, 8, 0},
        {"type 5 with L = 0", 5, 0, 1},
        {"type 6 with L = 8", 6, 8, 1},
        {"type 4 with L = 8", 4, 8, 0},
    };
    size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::AssertCounter asserts;
        const uint8_t head[2] = {c.type, c.length};
        master->pipe().sendToSlaves(head, version.data());
        ASSERT_TRUE(waitUntil([&] {
            std::lock_guard lk(slave->lock);
            return slave->received.size() == seen + 1;
        }));
        ++seen;
        EXPECT_EQ(asserts.delta(), c.asserts);
    }
    EXPECT_EQ(Version(slave->update().version.load()), Version(2, 3, 4, 5));
    std::lock_guard lk(slave->lock);
    EXPECT_TRUE(slave->installedNotices.empty());
}

// The query 6 is answered with 12 bytes: the master's version, then its date.
TEST_F(PipeTest, VersionQueryAnswer) {
    auto master = instance();
    auto slave = instance();
    ASSERT_TRUE(master->start());
    master->update().version = Version(1, 2, 0, 0).value;
    master->update().versionDate = 20261212;
    ASSERT_TRUE(slave->start());
    ASSERT_TRUE(slave->pipe().sendToMaster(AppPipe::kVersion));
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lk(slave->lock);
        return !slave->received.empty();
    }));
    {
        std::lock_guard lk(slave->lock);
        const auto& [type, payload] = slave->received[0];
        EXPECT_EQ(type, 6);
        ASSERT_EQ(payload.size(), 12u);
        EXPECT_EQ(payload, (std::vector<uint8_t>{0, 0, 0, 0, 2, 0, 1, 0, 0x5C, 0x29, 0x35, 0x01}));
    }
    EXPECT_EQ(Version(slave->update().version.load()), Version(1, 2, 0, 0));
    EXPECT_EQ(slave->update().versionDate.load(), 20261212u);
}

// The slave's own installed version newer than its running one: the answer
// to 6 reports that installation.
TEST_F(PipeTest, VersionAnswerReportsANewerInstallation) {
    auto master = instance();
    auto slave = instance();
    slave->installed = Version(1, 5, 0, 0);
    ASSERT_TRUE(master->start());
    ASSERT_TRUE(slave->start());
    slave->pipe().sendToMaster(AppPipe::kVersion);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lk(slave->lock);
        return slave->installedNotices.size() == 1;
    }));
    std::lock_guard lk(slave->lock);
    EXPECT_EQ(slave->installedNotices[0], Version(1, 5, 0, 0));
}

// A downloaded update announced by the master's updater reaches the slave's.
TEST_F(PipeTest, DownloadedAndInstalledVersionsReachTheSlaves) {
    auto master = instance();
    auto slave = instance();
    ASSERT_TRUE(master->start());
    ASSERT_TRUE(slave->start());
    ASSERT_TRUE(waitUntil([&] { return master->pipe().clientCount() == 1; }));
    UpdateHooks hooks;
    master->pipe().fillUpdateHooks(hooks);
    const auto v = updwire::versionBytes(Version(1, 1, 0, 0).value);
    hooks.sendToSlaves(AppPipe::kDownloaded, v.data(), 8);
    hooks.sendToSlaves(AppPipe::kInstalled, v.data(), 8);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lk(slave->lock);
        return slave->installedNotices.size() == 1;
    }));
    EXPECT_EQ(Version(slave->update().version.load()), Version(1, 1, 0, 0));
}

// Once a newer installation is found the instance gives the master role up
// and never takes it again, even with the lock free.
TEST_F(PipeTest, NewerInstallationNeverMasterAgain) {
    auto inst = instance();
    ASSERT_TRUE(inst->start());
    inst->installed = Version(1, 1, 0, 0);
    inst->pipe().checkVersion();
    EXPECT_FALSE(inst->pipe().mayBecomeMaster());
    EXPECT_NE(inst->pipe().state(), SocketPipe::Master);
    {
        std::lock_guard lk(inst->lock);
        ASSERT_EQ(inst->installedNotices.size(), 1u);
    }
    // Retries come and go; none of them makes it master.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_NE(inst->pipe().state(), SocketPipe::Master);
    // Meanwhile another instance takes the free lock.
    auto next = instance();
    ASSERT_TRUE(next->start());
    EXPECT_EQ(next->pipe().state(), SocketPipe::Master);
    EXPECT_TRUE(waitUntil([&] { return inst->pipe().state() == SocketPipe::Slave; }));
}

// An installation on the master reaches its slaves before it gives the master role up.
TEST_F(PipeTest, InstallationReachesTheSlavesBeforeTheMasterLeaves) {
    auto master = instance();
    auto slave = instance();
    ASSERT_TRUE(master->start());
    ASSERT_TRUE(slave->start());
    ASSERT_TRUE(waitUntil([&] { return master->pipe().clientCount() == 1; }));
    VXUpdate& up = master->update();
    vxtest::writeFile(master->updates.updateFolder() / ".update",
                      R"({"Files":[],"Updating":true,"Version":"1.1.0.0","VersionDate":20261212})");
    up.load();
    ASSERT_TRUE(up.resumeUpdate());
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lk(slave->lock);
        return slave->installedNotices.size() == 1;
    }));
    EXPECT_NE(master->pipe().state(), SocketPipe::Master);
    EXPECT_FALSE(master->pipe().mayBecomeMaster());
}

// Check and install requests of a slave reach the master's updater.
TEST_F(PipeTest, SlaveRequestsReachTheMaster) {
    auto master = instance();
    auto slave = instance();
    ASSERT_TRUE(master->start());
    ASSERT_TRUE(slave->start());
    master->update().enabled = true;
    master->update().version = Version(1, 1, 0, 0).value;
    ASSERT_TRUE(slave->pipe().sendToMaster(AppPipe::kInstall));
    EXPECT_TRUE(waitUntil([&] { return master->updates.rec.restarts == 1; }));
    EXPECT_EQ(slave->updates.rec.restarts, 0);
}

// Connections keep arriving while the master stops, their peers still open: a
// client accepted just before the stop is closed with the others, and the stop
// returns instead of waiting on its receive thread.
TEST_F(PipeTest, AStopWhileConnectionsArriveClosesEveryClient) {
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        auto master = instance();
        ASSERT_TRUE(master->start());
        const uint16_t port = SocketPipe::readPortFile(portFile());
        ASSERT_NE(port, 0);
        std::atomic<bool> connecting{true};
        std::vector<int> peers;
        std::thread connector([&] {
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(port);
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            while (connecting && peers.size() < 200) {
                const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (fd < 0) break;
                if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
                    ::close(fd);
                    break;  // the listener is gone
                }
                peers.push_back(fd);
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        });
        waitUntil([&] { return master->pipe().clientCount() >= 2; });
        master->pipe().stop();  // hangs (until the test's time-out) when a client was left open
        EXPECT_EQ(master->pipe().clientCount(), 0u);
        connecting = false;
        connector.join();
        for (int fd : peers) ::close(fd);
    }
}

TEST_F(PipeTest, StopEndsEveryThreadAndTheSlaveKeepsItsState) {
    auto master = instance();
    auto slave = instance();
    ASSERT_TRUE(master->start());
    ASSERT_TRUE(slave->start());
    ASSERT_TRUE(waitUntil([&] { return master->pipe().clientCount() == 1; }));
    master->pipe().stop();
    EXPECT_EQ(master->pipe().clientCount(), 0u);
    // Its master gone, the slave stays a slave until a restart.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(slave->pipe().state(), SocketPipe::Slave);
}

}  // namespace
