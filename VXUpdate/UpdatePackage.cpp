/*
 * Cuts one reply out of the receive buffer over as many calls as its bytes need. onReceived reads
 * the header once, then passes each call to takePlain or takeCompressed until m_taken reaches the
 * package's full length. The progress lives in the object, so after NeedMore the same object must
 * be called again with the same inflation stream, and the next package needs a fresh one of each.
 */
#include "VXUpdate/UpdatePackage.h"

#include <algorithm>
#include <cstring>

#include "Include/VXLog.h"
#include "VXUtility/Zip/UnZip.h"

UpdatePackage::Result UpdatePackage::onReceived(RecvChunks& buf, UnZip& unzip) {
    if (!m_haveHeader) {
        // A partial header stays in the buffer until the rest arrives.
        if (buf.getDataSize() < updwire::kHeaderSize) return Result::NeedMore;
        uint8_t head[updwire::kHeaderSize];
        buf.getData(head, sizeof(head));
        buf.erase(sizeof(head));
        m_header = updwire::Header::read(head);
        m_haveHeader = true;
        m_taken = updwire::kHeaderSize;
        // For a compressed package length counts the compressed bytes, so its inflated size can
        // only be checked while it grows, in takeCompressed.
        if (!(m_header.flags & updwire::kFlagCompressed) && m_header.length > updwire::kDataArea) {
            VXLOG_ERR("[update] package type {} of {} bytes refused", m_header.type, m_header.length);
            return Result::Refused;
        }
    }
    const uint32_t want = updwire::kHeaderSize + m_header.length;
    if (m_header.flags & updwire::kFlagCompressed) return takeCompressed(buf, unzip, want);
    return takePlain(buf, want);
}

UpdatePackage::Result UpdatePackage::takePlain(RecvChunks& buf, uint32_t want) {
    while (m_taken < want) {
        auto [len, ptr] = buf.data();
        if (len == 0) return Result::NeedMore;
        // The limit keeps the next package's bytes in the buffer: with want 107, m_taken 57 and a
        // piece of 80 bytes, 50 are taken and 30 stay. The copy needs no bounds check, as
        // onReceived has refused a longer plain payload.
        const uint32_t n = std::min(len, want - m_taken);
        std::memcpy(m_data.data() + m_dataLength, ptr, n);
        m_dataLength += n;
        m_taken += n;
        buf.erase(n);
    }
    return Result::Complete;
}

UpdatePackage::Result UpdatePackage::takeCompressed(RecvChunks& buf, UnZip& unzip, uint32_t want) {
    if (!unzip.isStarted() && !unzip.init()) return Result::Refused;
    while (m_taken < want) {
        auto [len, ptr] = buf.data();
        if (len == 0) return Result::NeedMore;
        const uint32_t n = std::min(len, want - m_taken);
        // The output room includes the extra byte, so a payload of exactly 8192 bytes passes and
        // one more is noticed.
        const auto [produced, used] =
            unzip.unzip(ptr, n, m_data.data() + m_dataLength, m_data.size() - m_dataLength);
        if (used < 0) {
            VXLOG_ERR("[update] package type {} does not inflate", m_header.type);
            return Result::Refused;
        }
        m_dataLength += static_cast<uint32_t>(produced);
        if (m_dataLength > updwire::kDataArea) {
            VXLOG_ERR("[update] package type {} inflates beyond {} bytes", m_header.type, updwire::kDataArea);
            return Result::Refused;
        }
        // Without this exit the loop would spin for ever, as m_taken no longer grows.
        if (used == 0 && produced == 0) {
            // The stream has ended (or cannot move) with payload bytes left.
            VXLOG_ERR("[update] package type {} has bytes after its compressed stream", m_header.type);
            return Result::Refused;
        }
        m_taken += static_cast<uint32_t>(used);
        buf.erase(static_cast<uint32_t>(used));
    }
    // All payload bytes are used up, yet the stream has not reached its end: the data is
    // incomplete.
    if (!unzip.isFinished()) {
        VXLOG_ERR("[update] package type {} ends inside its compressed stream", m_header.type);
        return Result::Refused;
    }
    return Result::Complete;
}

const uint8_t* UpdatePackage::getData() const {
    if (m_dataLength < updwire::minimumPayload(m_header.type)) VX_ASSERT_FAIL();
    return m_data.data();
}
