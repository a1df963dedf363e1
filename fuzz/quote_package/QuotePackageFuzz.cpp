// Reassembly of reply packages on the quote connection's receive thread:
// bytes arrive in pieces into the receive buffer, frames are cut, joined into
// packages and inflated frame by frame. The first input byte chooses the
// piece size, so frames straddle reads. Whatever the headers announce, a
// finished package stays within the size cap.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "VXQuotation/Vexo/QuotePackage.h"
#include "fuzz/support/FuzzSupport.h"

using vxfuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t piece = 1 + data[0] * 64;
    ++data;
    --size;
    static auto buf = std::make_unique<RecvChunks>();
    // Emptied, not reset: a reset frees the 1 MB chunk, and allocating it
    // again for every input cost more than the reading.
    while (const uint32_t left = buf->getDataSize()) buf->erase(std::min(left, RecvChunks::kSize));
    QuotePackageReader reader;
    size_t packages = 0;
    const auto onPackage = [&](QuotePackage& p) {
        require(p.size() <= QuotePackage::kMaxSize, "a package stays within its cap");
        require(p.size() <= p.capacity(), "a package's bytes lie in its buffer");
        require(!p.isBroken(), "a broken package is never handed over");
        ++packages;
    };
    const auto onDropped = [](uint16_t) {};
    for (size_t at = 0; at < size;) {
        size_t n = std::min(piece, size - at);
        while (n > 0) {
            auto [room, ptr] = buf->getEmptyPtr();
            if (room == 0) return 0;  // the receive side refuses more: the connection would end
            const size_t take = std::min<size_t>(room, n);
            std::memcpy(ptr, data + at, take);
            buf->addDataLen(static_cast<uint32_t>(take));
            at += take;
            n -= take;
        }
        if (!reader.read(*buf, onPackage, onDropped)) return 0;  // framing lost: the connection closes
        require(buf->getDataSize() < QuoteFrame::kHeaderSize + QuoteFrame::kMaxPayload,
                "only a partial frame stays buffered");
    }
    return 0;
}
