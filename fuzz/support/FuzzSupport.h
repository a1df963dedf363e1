#pragma once
// Shared by the fuzz targets: a check whose failure is a finding, and files
// for parsers that only read from a path.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vxfuzz {

// A broken promise of the code under test: prints what and aborts, which
// libFuzzer and the replayer both report as a failure with the input kept.
void require(bool ok, const char* what);

// A private folder of this process, removed at exit.
const std::string& tempFolder();

// Writes bytes to "<tempFolder>/<name>" (replacing it) and returns the path.
std::string writeTempFile(std::string_view name, const uint8_t* data, size_t size);

// The next record of a trivially copyable type from the input, zero-filled
// where the input ends; the input moves past what was read.
template <class Rec>
Rec take(const uint8_t*& data, size_t& size) {
    Rec rec;
    std::memset(&rec, 0, sizeof rec);
    const size_t n = std::min(size, sizeof rec);
    std::memcpy(&rec, data, n);
    data += n;
    size -= n;
    return rec;
}

}  // namespace vxfuzz
