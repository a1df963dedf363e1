/*
 * Turns raw bytes into a Datagram and builds the outgoing LOG, ASR and COD messages. read() picks
 * the kind by tag, then checks the exact size before it touches a field. The functions share no
 * state, so calls need no order.
 */
#include "Halvane/HVClientLink/LinkDatagram.h"

#include <cstring>

namespace link_datagram {

namespace {

// Reads four bytes unconditionally, so read() rejects shorter input first.
bool hasTag(const uint8_t* bytes, const char* tag) { return std::memcmp(bytes, tag, kTagSize) == 0; }

uint32_t readU32(const uint8_t* p) {
    // Widening before the shift keeps a high top byte out of int's sign bit; bytes 01 02 00 00
    // give 513.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

std::string fieldText(const uint8_t* p, size_t size) {
    const auto* text = reinterpret_cast<const char*>(p);
    return std::string(text, strnlen(text, size));
}

}  // namespace

Datagram read(const uint8_t* bytes, size_t size) {
    Datagram d;
    // Here kind stays Short while rightLength stays true, so callers must test kind too.
    if (!bytes || size < kTagSize) return d;
    if (hasTag(bytes, "COD|")) {
        d.kind = Kind::Cod;
        d.rightLength = size == kCodInSize;
        if (d.rightLength) {
            d.first = fieldText(bytes + kCodInFirstOffset, kCodInFirstSize);
            d.second = fieldText(bytes + kCodInSecondOffset, kCodInSecondSize);
        }
    } else if (hasTag(bytes, "QTE|")) {
        d.kind = Kind::Qte;
        d.rightLength = size == kQteSize;
    } else if (hasTag(bytes, "CHK|") || hasTag(bytes, "ACP|")) {
        d.kind = bytes[0] == 'C' ? Kind::Chk : Kind::Acp;
        d.rightLength = size == kIdSize;
        if (d.rightLength) d.id = readU32(bytes + kTagSize);
    } else if (hasTag(bytes, "ERR|")) {
        // Any length is accepted, and rightLength keeps its default true.
        d.kind = Kind::Err;
    } else {
        d.kind = Kind::Unknown;
    }
    return d;
}

std::array<uint8_t, kLogSize> makeLog(uint32_t ownId) {
    std::array<uint8_t, kLogSize> out{'L', 'O', 'G', '|'};
    // Bits 24 to 31 are dropped: 0x01020304 goes out as 04 03 02.
    out[4] = static_cast<uint8_t>(ownId);
    out[5] = static_cast<uint8_t>(ownId >> 8);
    out[6] = static_cast<uint8_t>(ownId >> 16);
    return out;
}

std::array<uint8_t, kAsrSize> makeAsr() { return {'A', 'S', 'R', '|'}; }

std::array<uint8_t, kCodOutSize> makeCod(std::string_view tradeCode) {
    std::array<uint8_t, kCodOutSize> out{};
    std::memcpy(out.data(), "COD|", kTagSize);
    const size_t n = std::min(tradeCode.size(), kCodOutCodeMax);
    std::memcpy(out.data() + kCodCodeOffset, tradeCode.data(), n);
    return out;
}

}  // namespace link_datagram
