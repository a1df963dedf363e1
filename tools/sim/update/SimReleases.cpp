/*
 * Turns a folder of releases into an in-memory map, reading each file whole together with its
 * digest and modification time, so serving never goes back to disk. Each call builds a fresh map
 * and keeps no state between calls. Errors opening a folder go to an error code, so a missing
 * folder gives an empty map.
 */
#include "tools/sim/update/SimReleases.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <time.h>

#include "VXUtility/MD5/MD5.h"

namespace fs = std::filesystem;

namespace vxsim {

// Shifts the start from 1970 to 1601, then scales seconds to 100-nanosecond units: Unix time 0
// gives 116444736000000000.
uint64_t windowsFileTime(int64_t unixSeconds) {
    return static_cast<uint64_t>(unixSeconds + 11644473600LL) * 10000000ULL;
}

namespace {

int64_t modifiedSeconds(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// Uses the machine's local time zone. A tm_year of 124, tm_mon 0 and tm_mday 5 give 20240105.
uint32_t yyyymmdd(int64_t seconds) {
    time_t t = static_cast<time_t>(seconds);
    tm local{};
    localtime_r(&t, &local);
    return static_cast<uint32_t>((local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday);
}

}  // namespace

std::map<Version, SimRelease> readReleases(const std::string& folder) {
    std::map<Version, SimRelease> releases;
    std::error_code ec;
    for (const fs::directory_entry& dir : fs::directory_iterator(folder, ec)) {
        if (!dir.is_directory()) continue;
        const std::string name = dir.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        SimRelease release;
        release.text = name;
        release.version = Version::fromString(name);
        release.date = yyyymmdd(modifiedSeconds(dir.path()));
        // Numbers follow the order the directory is walked in, which need not be version order.
        release.echo = static_cast<uint32_t>(releases.size() + 1);
        for (const fs::directory_entry& f : fs::recursive_directory_iterator(dir.path(), ec)) {
            if (!f.is_regular_file()) continue;
            SimReleaseFile file;
            file.path = fs::relative(f.path(), dir.path()).generic_string();
            std::ifstream in(f.path(), std::ios::binary);
            file.bytes.assign(std::istreambuf_iterator<char>(in), {});
            file.md5 = MD5::of(file.bytes.data(), file.bytes.size());
            file.fileTime = windowsFileTime(modifiedSeconds(f.path()));
            release.files.push_back(std::move(file));
        }
        // Directory order is unspecified; sorting keeps file lists the same from one read to the
        // next.
        std::sort(release.files.begin(), release.files.end(),
                  [](const SimReleaseFile& a, const SimReleaseFile& b) { return a.path < b.path; });
        releases[release.version] = std::move(release);
    }
    return releases;
}

}  // namespace vxsim
