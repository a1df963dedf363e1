#pragma once
// What the updater asks of the application object and its instance pipe,
// which sit above it: the running and installed versions, the pipe's role and
// messages, the restart, the error box. The application fills every member
// when it starts the pipe (before the start-up check); a member left empty
// makes its step a no-op with a record in the updater's log.

#include <cstdint>
#include <functional>
#include <string>

#include "Include/VXFunctions.h"

struct UpdateHooks {
    // HalvaneApp::getAppVersion: the version this process started as.
    std::function<Version()> appVersion;
    // HalvaneApp::setExeVersion: writes the "version" file.
    std::function<bool(Version)> setExeVersion;
    // Sets HalvaneApp's new-version-installed flag.
    std::function<void()> markNewVersionInstalled;
    // True while this instance is the master of the instance pipe.
    std::function<bool()> isPipeMaster;
    // SocketPipe::sendToSlaves with the 2 header bytes and the payload.
    std::function<void(uint8_t type, const uint8_t* payload, uint8_t length)> sendToSlaves;
    // SocketPipe::sendToMaster; false when this instance is no slave.
    std::function<bool(uint8_t type)> sendToMaster;
    // SocketPipe::stopMaster, then a pipe restart queued on the event worker.
    std::function<void()> leavePipeMaster;
    // HalvaneApp::restart: closes this program and starts the installed one.
    std::function<void()> restartProgram;
    // The toolkit's error box without an owner.
    std::function<void(const std::wstring& text)> showError;
};
