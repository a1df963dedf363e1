#pragma once
// One reply package of the update protocol, cut off the receive buffer as its
// bytes arrive: the 7-byte header, then the payload, inflated as a stream
// when the header's flag bit 0 says so. The payload never outgrows the
// 8192-byte data area: a package whose plain or inflated payload is larger,
// or whose compressed bytes do not inflate, is refused and the connection
// must be closed (nothing after it can be framed with confidence).

#include <array>
#include <cstdint>

#include "VXQuotation/Vexo/Buffer.h"
#include "VXUpdate/UpdateFrames.h"

class UnZip;

class UpdatePackage {
public:
    enum class Result { NeedMore, Complete, Refused };

    // Takes bytes from the front of buf; the caller starts a fresh inflation
    // stream for every package.
    Result onReceived(RecvChunks& buf, UnZip& unzip);

    const updwire::Header& header() const { return m_header; }
    uint8_t type() const { return m_header.type; }
    uint32_t dataLength() const { return m_dataLength; }
    // Bytes taken from the receive buffer, header included.
    uint32_t taken() const { return m_taken; }
    // The payload; a payload below its type's minimum is an "assert" (the
    // bytes are still returned for the caller to handle as far as they go).
    const uint8_t* getData() const;
    const uint8_t* data() const { return m_data.data(); }

private:
    Result takePlain(RecvChunks& buf, uint32_t want);
    Result takeCompressed(RecvChunks& buf, UnZip& unzip, uint32_t want);

    bool m_haveHeader = false;
    updwire::Header m_header;
    uint32_t m_dataLength = 0;
    uint32_t m_taken = 0;
    // One byte beyond the area: output reaching it proves an oversize payload.
    std::array<uint8_t, updwire::kDataArea + 1> m_data{};
};
