/*
 * Gives the update tests a real VXUpdate that works in a temporary folder, while its effects on
 * the program end in an UpdateRecorder. UpdateFixture builds the updater on first use and connects
 * it to the recorder's hooks. Tests set the recorder's inputs, such as app and master, and
 * afterwards read its lists and counters. State files have to be written before the test calls
 * load() or checkPendingUpdate(), since the fixture loads nothing itself.
 */
#pragma once
// An updater over temporary folders with recording hooks: the application's
// versions, pipe and restart as the tests set them.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "VXUpdate/VXUpdate.h"
#include "support/TestSupport.h"

namespace vxtest {

// Polls until pred holds; false when the time is up first.
inline bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so it gets one more look after the last sleep even
    // if the deadline has passed meanwhile.
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

struct UpdateRecorder {
    std::mutex lock;
    Version app{1, 0, 0, 0};
    bool master = true;
    bool versionWriteFails = false;
    std::vector<Version> exeVersions;       // setExeVersion calls
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> toSlaves;
    std::vector<uint8_t> toMaster;
    int newVersionFlags = 0;
    int leftMaster = 0;
    int restarts = 0;
    std::vector<std::wstring> errors;

    UpdateHooks hooks() {
        // The lambdas hold this and read the fields when called, so a test may still change app or
        // master after the updater exists. The recorder must outlive every copy of the hooks.
        UpdateHooks h;
        h.appVersion = [this] { return app; };
        h.setExeVersion = [this](Version v) {
            std::lock_guard lk(lock);
            if (versionWriteFails) return false;
            exeVersions.push_back(v);
            return true;
        };
        h.markNewVersionInstalled = [this] { ++newVersionFlags; };
        h.isPipeMaster = [this] { return master; };
        h.sendToSlaves = [this](uint8_t type, const uint8_t* p, uint8_t n) {
            std::lock_guard lk(lock);
            // The bytes are copied because the pointer is only known to be good during the call.
            toSlaves.emplace_back(type, std::vector<uint8_t>(p, p + n));
        };
        h.sendToMaster = [this](uint8_t type) {
            toMaster.push_back(type);
            return true;
        };
        h.leavePipeMaster = [this] { ++leftMaster; };
        h.restartProgram = [this] { ++restarts; };
        h.showError = [this](const std::wstring& text) { errors.push_back(text); };
        return h;
    }
};

class UpdateFixture {
public:
    explicit UpdateFixture(UpdateConfigs configs = {}) : configs_(std::move(configs)) {
        // Only the install root is created; a test that needs the update folder before the updater
        // runs makes it itself.
        std::filesystem::create_directories(installRoot());
    }

    std::filesystem::path updateFolder() const { return dir_ / "data" / "update"; }
    std::filesystem::path installRoot() const { return dir_ / "install"; }

    VXUpdate& update() {
        if (!update_) {
            update_ = std::make_unique<VXUpdate>(
                configs_, VXUpdate::Folders{updateFolder().string(), installRoot().string()});
            update_->setHooks(rec.hooks());
        }
        return *update_;
    }
    // Destroys the updater: its log file is complete afterwards.
    void reset() { update_.reset(); }
    // The updater's log of today, read after reset().
    std::string updateLog() const {
        // Throws if the ".log" folder doesn't exist. Several files are joined in the iterator's
        // unspecified order.
        std::string all;
        for (const auto& e : std::filesystem::directory_iterator(updateFolder() / ".log")) all += readFile(e.path());
        return all;
    }

    UpdateRecorder rec;
    UpdateConfigs configs_;

private:
    TempDir dir_;
    // Declared last and so destroyed first: the updater goes while the folder, the configs and the
    // recorder its hooks point to still exist.
    std::unique_ptr<VXUpdate> update_;
};

}  // namespace vxtest
