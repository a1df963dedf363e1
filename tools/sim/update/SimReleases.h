#pragma once
// The releases a simulated update server offers: one sub-folder per release,
// named by its version text ("1.2.0.0"), holding the release's files under
// their paths relative to the installation root. Read once when the server
// starts (and again on reload).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Include/VXFunctions.h"
#include "VXUpdate/UpdateFrames.h"

namespace vxsim {

struct SimReleaseFile {
    std::string path;  // '/'-separated, relative
    std::string bytes;
    updwire::Digest md5{};
    uint64_t fileTime = 0;  // Windows file time of the file's modification time
};

struct SimRelease {
    Version version;
    std::string text;
    uint32_t date = 0;  // yyyymmdd of the folder's modification time
    uint32_t echo = 0;
    std::vector<SimReleaseFile> files;  // sorted by path
};

// Releases by version, lowest first; a folder whose name is no version is skipped.
std::map<Version, SimRelease> readReleases(const std::string& folder);

// Windows file time from Unix seconds.
uint64_t windowsFileTime(int64_t unixSeconds);

}  // namespace vxsim
