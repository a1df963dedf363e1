#pragma once
// An updater against the simulated update server on a free port, with the
// time constants shortened and a releases folder the test fills.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXTiming.h"
#include "UpdateFixture.h"
#include "tools/sim/update/SimUpdateServer.h"

namespace vxtest {

// Shortened time constants for the duration of a test.
class ShortUpdateTimes {
public:
    ShortUpdateTimes() : saved_(TimingProfile::getInstance()) {
        auto& p = TimingProfile::getInstance();
        p.updateRetryDelay = std::chrono::milliseconds(50);
        p.updateConnectRetryPause = std::chrono::milliseconds(50);
        p.updateConnectTimeout = std::chrono::milliseconds(1000);
        p.updateHeartbeatPeriod = std::chrono::milliseconds(40);
        p.updateSaveDelay = std::chrono::milliseconds(50);
    }
    ~ShortUpdateTimes() { TimingProfile::getInstance() = saved_; }

private:
    TimingProfile saved_;
};

class UpdateSimFixture {
public:
    UpdateSimFixture() {
        std::filesystem::create_directories(releases());
        CompanyMsgCenter::getInstance().takePending();
    }
    ~UpdateSimFixture() {
        if (fx_) fx_->update().stop();
        server_.stop();
    }

    std::filesystem::path releases() const { return dir_ / "releases"; }
    void publish(const std::string& version, const std::string& path, const std::string& bytes) {
        const auto file = releases() / version / path;
        std::filesystem::create_directories(file.parent_path());
        writeFile(file, bytes);
    }

    vxsim::SimUpdateServer& server() { return server_; }
    // Starts the server and builds the updater pointing at it.
    UpdateFixture& start(int32_t requestTimeoutMs = 400) {
        EXPECT_TRUE(server_.start());
        UpdateConfigs configs;
        auto info = std::make_shared<UpdateServerInfo>();
        info->host = "127.0.0.1";
        info->port = server_.port();
        configs.servers.push_back(info);
        configs.appName = "KTW";
        configs.timeOutMs = requestTimeoutMs;
        fx_ = std::make_unique<UpdateFixture>(configs);
        return *fx_;
    }
    UpdateFixture& fx() { return *fx_; }
    VXUpdate& update() { return fx_->update(); }

    // Runs one check as the master would and waits for its end: the check
    // has finished and its connection is closed (the receive thread has
    // handled its last package, so everything it saves is saved).
    bool check() {
        const size_t asked = server_.log().versionLists.size();
        update().enabled = true;
        update().startConnect();
        return waitUntil([&] {
            return server_.log().versionLists.size() > asked && update().state() == Finished &&
                   update().getState() == SocketThread::StateClosed && !update().isRecvLoopRunning();
        });
    }
    // Stops the updater and returns its log.
    std::string finishLog() {
        fx_->update().stop();
        fx_->reset();
        return fx_->updateLog();
    }

    static bool posted(uint32_t id) {
        bool found = false;
        for (const MsgDelivery& d : CompanyMsgCenter::getInstance().takePending()) found |= d.id == id;
        return found;
    }

private:
    ShortUpdateTimes times_;
    TempDir dir_;
    vxsim::SimUpdateServer server_{(dir_.path() / "releases").string()};
    std::unique_ptr<UpdateFixture> fx_;
};

}  // namespace vxtest
