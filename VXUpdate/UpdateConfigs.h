#pragma once
// The update settings of "Update.json" in the installation's configuration
// folder. Filled once at start-up, before the updater is built, and read-only
// afterwards.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class JValue;

// One update server.
struct UpdateServerInfo {
    std::string host;
    uint16_t port = 0;

    // [host string, port unsigned integer]; false for anything else.
    bool fromJson(const JValue& value);
};

using UpdateServerInfoPtr = std::shared_ptr<UpdateServerInfo>;

class UpdateConfigs {
public:
    static UpdateConfigs& getInstance();

    // Reads the file; false leaves the initial values (an unreadable or
    // unparsable file is also an "assert" record).
    bool load(const char* path);
    // The root object of the file: the "UpdateServer" object's keys, each
    // falling back to its default when missing or of another type.
    void fromJson(const JValue& root);

    std::vector<UpdateServerInfoPtr> servers;
    // Goes into the login record.
    int32_t brokerId = 1888;
    // Kept by the updater; no message carries it.
    std::string updateName;
    // Application code of the version-list, file-list and report requests.
    std::string appName;
    // Request time-out of the update check.
    int32_t timeOutMs = 1000;
};
