// The quote connection's receive side: bytes arrive in pieces into the chunked
// receive buffer, whole frames are cut from it by their header, and each frame
// is decoded (inflated when compressed, the error reply read). The first input
// byte chooses the piece size, so frames and headers straddle chunk borders.

#include <algorithm>
#include <cstring>
#include <vector>

#include "VXQuotation/Vexo/Buffer.h"
#include "VXQuotation/Vexo/QuoteProtocol.h"
#include "VXUtility/Zip/UnZip.h"
#include "fuzz/support/FuzzSupport.h"

using vxfuzz::require;

namespace {

// Small chunks put many borders into one input; the limit of chunks still
// holds the largest frame.
using Chunks = RecvBuffer<4096>;

void decodeFrame(const QuoteFrameHeader& h, const uint8_t* payload) {
    if (isCompressedFrame(h.flags)) {
        UnZip zip;
        if (!zip.init()) return;
        std::vector<uint8_t> out(QuoteFrame::kMaxPayload);
        const UnZip::Result r = zip.unzip(payload, h.length, out.data(), out.size());
        if (r == UnZip::kFailed) return;
        require(r.first >= 0 && static_cast<size_t>(r.first) <= out.size(), "inflation stays in the buffer");
    } else if (h.type == QFT_Error) {
        QuoteErrorReply reply;
        QuoteErrorReply::parse(payload, h.length, reply);
    }
}

// Cuts every whole frame at the head of the buffer; false on a header that
// ends the connection.
bool cutFrames(Chunks& buf) {
    for (;;) {
        QuoteFrameHeader h;
        const FrameCheck check = checkFrame(buf, h);
        if (check == FrameCheck::Invalid) return false;
        if (check == FrameCheck::NeedMore) return true;
        const uint32_t frameSize = QuoteFrame::kHeaderSize + h.length;
        std::vector<uint8_t> frame(frameSize);
        require(buf.getData(frame.data(), frameSize), "a complete frame is all buffered");
        require(QuoteFrameHeader::decode(frame.data()).length == h.length, "the header reads the same copied");
        decodeFrame(h, frame.data() + QuoteFrame::kHeaderSize);
        const uint32_t before = buf.getDataSize();
        for (uint32_t left = frameSize; left > 0;) {
            const uint32_t n = std::min(left, Chunks::kSize);
            buf.erase(n);
            left -= n;
        }
        require(buf.getDataSize() == before - frameSize, "cutting a frame consumes exactly the frame");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t piece = 1 + size_t(data[0]) * 16;
    data += 1;
    size -= 1;
    Chunks buf;
    size_t off = 0;
    while (off < size) {
        auto [room, at] = buf.getEmptyPtr();
        if (room == 0) return 0;  // the consumer fell behind: the connection is dropped
        const size_t n = std::min({piece, size - off, size_t(room)});
        std::memcpy(at, data + off, n);
        buf.addDataLen(static_cast<uint32_t>(n));
        off += n;
        if (!cutFrames(buf)) return 0;
    }
    return 0;
}
