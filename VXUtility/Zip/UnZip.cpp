#include "VXUtility/Zip/UnZip.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Include/VXLog.h"

UnZip::UnZip() { std::memset(&m_stream, 0, sizeof m_stream); }

UnZip::~UnZip() { end(); }

bool UnZip::init() {
    end();
    std::memset(&m_stream, 0, sizeof m_stream);
    // The zlib format with its header and the default window.
    m_result = inflateInit_(&m_stream, "1.2.13", static_cast<int>(sizeof(z_stream)));
    if (m_result != Z_OK) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("UnZip: inflateInit failed: {}", m_result);
        std::memset(&m_stream, 0, sizeof m_stream);
        return false;
    }
    m_started = true;
    return true;
}

void UnZip::end() {
    if (!m_started) return;
    inflateEnd(&m_stream);
    std::memset(&m_stream, 0, sizeof m_stream);
    m_started = false;
}

UnZip::Result UnZip::unzip(const void* input, size_t inputLength, void* output,
                           size_t outputCapacity) {
    if (!VX_ASSERT(m_started)) {
        m_result = Z_STREAM_ERROR;
        return {0, 0};
    }
    if ((!input && inputLength) || (!output && outputCapacity)) {
        VX_ASSERT_FAIL();
        m_result = Z_STREAM_ERROR;
        return {0, 0};
    }
    // zlib counts in 32 bits: a larger piece is taken in part, and the caller
    // sees from the consumed count that input is left.
    const uInt inLen = static_cast<uInt>(std::min<size_t>(inputLength, UINT_MAX));
    const uInt outCap = static_cast<uInt>(std::min<size_t>(outputCapacity, UINT_MAX));

    const uLong totalOutBefore = m_stream.total_out;
    m_stream.next_in = static_cast<Bytef*>(const_cast<void*>(input));
    m_stream.avail_in = inLen;
    m_stream.next_out = static_cast<Bytef*>(output);
    m_stream.avail_out = outCap;
    m_result = inflate(&m_stream, Z_NO_FLUSH);

    const uInt inLeft = m_stream.avail_in;
    // No pointers into the caller's buffers stay behind in the stream.
    m_stream.next_in = nullptr;
    m_stream.avail_in = 0;
    m_stream.next_out = nullptr;
    m_stream.avail_out = 0;

    if (m_result > Z_STREAM_END) {
        // A preset dictionary is needed: this protocol never uses one.
        VX_ASSERT_FAIL();
        return kFailed;
    }
    if (m_result == Z_DATA_ERROR || m_result == Z_MEM_ERROR) {
        VXLOG_WARN("UnZip: inflate failed: {}", m_result);
        return kFailed;
    }
    return {static_cast<int64_t>(m_stream.total_out - totalOutBefore),
            static_cast<int64_t>(inLen - inLeft)};
}
