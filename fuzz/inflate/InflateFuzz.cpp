// zlib inflation as the quote connection drives it: the stream arrives in
// pieces and is inflated into a small output buffer. The first input byte
// chooses the piece size, so the fuzzer also explores how data is split.

#include <algorithm>
#include <vector>

#include "VXUtility/Zip/UnZip.h"
#include "fuzz/support/FuzzSupport.h"

using vxfuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t piece = 1 + data[0];
    data += 1;
    size -= 1;
    // A bomb of a few bytes may inflate to gigabytes: stop after a bound, as a
    // reader of a frame stops at the frame's size.
    constexpr int64_t kMaxOut = 1 << 20;
    UnZip zip;
    if (!zip.init()) return 0;
    std::vector<uint8_t> out(4096);
    int64_t produced = 0;
    size_t off = 0;
    while (off < size && produced < kMaxOut && !zip.isFinished()) {
        const size_t n = std::min(piece, size - off);
        const UnZip::Result r = zip.unzip(data + off, n, out.data(), out.size());
        if (r == UnZip::kFailed) return 0;
        require(r.first >= 0 && static_cast<size_t>(r.first) <= out.size(), "output stays in the buffer");
        require(r.second >= 0 && static_cast<size_t>(r.second) <= n, "consumed stays in the piece");
        if (r.first == 0 && r.second == 0) break;  // needs more than this piece gives
        produced += r.first;
        off += static_cast<size_t>(r.second);
    }
    return 0;
}
