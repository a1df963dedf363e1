/*
 * Rebuilds packages from a stream of frames. Both read() overloads cut complete frames off their
 * input and pass each header, with a function that feeds the payload, to takeFrame(). That appends
 * the payload to the package under construction, inflating it where flagged, and reports the
 * package through onPackage or onDropped after its last frame. The unfinished package and the skip
 * state live in the reader between calls, so one reader must see the frames of one stream in
 * order.
 */
#include "VXQuotation/Vexo/QuotePackage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Include/VXLog.h"

// Moves the collected bytes into a new block of the given capacity, which must not be below
// m_used. Either failure marks the package broken and frees its memory.
bool QuotePackage::reserve(uint32_t capacity) {
    if (capacity > kMaxSize) {
        VXLOG_ERR("quote package {} (type {}): more than {} bytes, dropped", m_header.requestNo, m_header.type,
                  kMaxSize);
        setBroken();
        return false;
    }
    // Allocation without exceptions lets a shortage of memory cost this one package instead of
    // unwinding through the reader.
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[capacity]);
    if (!grown) {
        VXLOG_ERR("quote package {}: {} bytes not available, dropped", m_header.requestNo, capacity);
        setBroken();
        return false;
    }
    if (m_used) std::memcpy(grown.get(), m_data.get(), m_used);
    m_data = std::move(grown);
    m_capacity = capacity;
    return true;
}

// The state is final: later addData() calls return at once, while takeFrame() goes on counting the
// frames, so the stream stays aligned until the package is reported as dropped.
void QuotePackage::setBroken() {
    m_broken = true;
    m_data.reset();
    m_capacity = 0;
    m_used = 0;
}

bool QuotePackage::addData(const uint8_t* bytes, uint32_t count, uint8_t flags, UnZip& unzip) {
    if (m_broken) return false;
    // The first estimate is one granule per announced frame; a total of 0 counts as 1, so the
    // buffer is never empty.
    if (!m_data && !reserve(std::max<uint32_t>(m_header.total, 1) * kFrameGranule)) return false;
    const bool compressed = isCompressedFrame(flags);
    while (count > 0) {
        uint32_t produced = 0;
        uint32_t consumed = 0;
        const uint32_t room = m_capacity - m_used;
        if (compressed) {
            // Without room nothing is inflated; both counts stay 0 and control falls through to
            // the growth step below.
            if (room > 0) {
                UnZip::Result r = unzip.unzip(bytes, count, m_data.get() + m_used, room);
                if (r == UnZip::kFailed) {
                    VX_ASSERT_FAIL();
                    VXLOG_ERR("quote package {}: a frame does not inflate, dropped", m_header.requestNo);
                    setBroken();
                    return false;
                }
                produced = static_cast<uint32_t>(r.first);
                consumed = static_cast<uint32_t>(r.second);
            }
            // A finished stream with input left over: the rest is not zlib data.
            if (unzip.isFinished() && consumed < count && produced == 0) {
                VX_ASSERT_FAIL();
                consumed = count;
            }
        } else {
            consumed = produced = std::min(room, count);
            if (produced) std::memcpy(m_data.get() + m_used, bytes, produced);
        }
        m_used += produced;
        bytes += consumed;
        count -= consumed;
        if (count == 0) break;
        if (produced == 0 && consumed == 0 && m_used < m_capacity) {
            // zlib makes no progress with room left: the stream is unusable.
            VX_ASSERT_FAIL();
            setBroken();
            return false;
        }
        if (m_used == m_capacity) {
            // Data beyond the first estimate: grow, within the cap. Inflated
            // data grows by doubling, so a large stream costs few copies.
            VX_ASSERT_FAIL();
            const uint32_t step = compressed ? std::max(m_capacity, kFrameGranule)
                                  : count <= kFrameGranule ? kFrameGranule
                                                           : count;
            // The sum is formed in 64 bits so it cannot wrap. Anything above the cap becomes
            // kMaxSize + 1, which reserve() refuses, breaking the package.
            if (!reserve(static_cast<uint32_t>(std::min<uint64_t>(uint64_t(m_capacity) + step, kMaxSize + 1ull))))
                return false;
        }
    }
    return true;
}

template <typename Source>
void QuotePackageReader::takeFrame(const QuoteFrameHeader& h, Source&& source, const OnPackage& onPackage,
                                   const OnDropped& onDropped) {
    // Drains the remaining frames of a package refused for its frame count. A frame with another
    // request number or total, or with index 0, ends the skipping and is handled normally.
    if (m_skip.active) {
        if (h.requestNo == m_skip.requestNo && h.total == m_skip.total && h.index > 0) {
            // The payload must be consumed even when unwanted, or the next header would be read
            // from the middle of it.
            source([](const uint8_t*, uint32_t) {});
            if (h.index + 1u >= h.total) m_skip.active = false;
            return;
        }
        m_skip.active = false;
    }
    if (m_package) {
        QuoteFrameHeader& ph = m_package->header();
        if (ph.total != h.total) VX_ASSERT_FAIL();
        if (ph.index + 1u != h.index) VX_ASSERT_FAIL();
        // The stored header's index serves as the counter of frames taken. A frame with an
        // unexpected index is recorded, but the counter alone decides when the package is
        // complete.
        ph.index = static_cast<uint16_t>(ph.index + 1);
    } else {
        // Checked before the package exists, because the announced total sets the size of its
        // first allocation.
        if (h.total > QuotePackage::kMaxFrames) {
            VXLOG_ERR("quote package {} (type {}) announces {} frames, dropped", h.requestNo, h.type, h.total);
            source([](const uint8_t*, uint32_t) {});
            if (h.index + 1u < h.total) m_skip = {true, h.requestNo, h.total};
            onDropped(h.requestNo);
            return;
        }
        m_package = std::make_unique<QuotePackage>(h);
    }
    QuotePackage& pkg = *m_package;
    const bool compressed = (h.flags & QFF_Zlib) != 0;
    // Each compressed frame is a zlib stream of its own, so the inflater is started and ended
    // around every one.
    if (compressed) m_unzip.init();
    source([&](const uint8_t* p, uint32_t n) { pkg.addData(p, n, h.flags, m_unzip); });
    if (compressed) m_unzip.end();

    const uint32_t last = pkg.header().index;
    // With a total of 3 the index runs 0, 1, 2: the first two frames return here and the third
    // completes the package.
    if (last + 1u < pkg.header().total) return;
    if (last + 1u > pkg.header().total) VX_ASSERT_FAIL();
    // Taken out of the member before the callbacks run, so the reader is already free for the next
    // package.
    std::unique_ptr<QuotePackage> done = std::move(m_package);
    if (done->isBroken()) {
        onDropped(done->header().requestNo);
        return;
    }
    onPackage(*done);
}

bool QuotePackageReader::read(RecvChunks& buf, const OnPackage& onPackage, const OnDropped& onDropped) {
    for (;;) {
        QuoteFrameHeader h;
        switch (checkFrame(buf, h)) {
        case FrameCheck::NeedMore: return true;
        case FrameCheck::Invalid: return false;
        case FrameCheck::Complete: break;
        }
        buf.erase(QuoteFrame::kHeaderSize);
        takeFrame(
            h,
            [&](auto&& feed) {
                uint32_t left = h.length;
                while (left > 0) {
                    // A payload may be spread over several chunks, so it is fed piece by piece,
                    // and each piece is erased only after it was used.
                    auto [len, ptr] = buf.data();
                    const uint32_t take = std::min(left, len);
                    if (take == 0) {
                        VX_ASSERT_FAIL();
                        return;
                    }
                    feed(ptr, take);
                    buf.erase(take);
                    left -= take;
                }
            },
            onPackage, onDropped);
    }
}

// On return, consumed covers the frames handled; the caller must present the bytes behind it
// again, followed by newer data.
bool QuotePackageReader::read(const uint8_t* bytes, size_t size, size_t& consumed, const OnPackage& onPackage,
                              const OnDropped& onDropped) {
    consumed = 0;
    for (;;) {
        QuoteFrameHeader h;
        switch (checkFrame(bytes + consumed, size - consumed, h)) {
        case FrameCheck::NeedMore: return true;
        case FrameCheck::Invalid: return false;
        case FrameCheck::Complete: break;
        }
        const uint8_t* payload = bytes + consumed + QuoteFrame::kHeaderSize;
        consumed += QuoteFrame::kHeaderSize + h.length;
        takeFrame(h, [&](auto&& feed) { if (h.length) feed(payload, h.length); }, onPackage, onDropped);
    }
}

// Discards a half-built package without calling onDropped.
void QuotePackageReader::reset() {
    m_package.reset();
    m_skip = {};
    m_unzip.end();
}
