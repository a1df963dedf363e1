#pragma once
// The framing of the trade_codes fuzz input: a sequence of answers, each a
// kind byte (0 exchange, 1 product, 2 instrument), a little-endian 16-bit
// length and that many bytes of the record as the front sends it; a short
// record leaves the rest zero, a long one is cut.

#include <cstdint>
#include <cstring>
#include <string>

namespace trade_codes_frames {

enum Kind : uint8_t { kExchange = 0, kProduct = 1, kInstrument = 2, kKinds = 3 };

template <class Rec>
void append(std::string& out, Kind kind, const Rec& rec) {
    const uint16_t size = sizeof rec;
    out.push_back(static_cast<char>(kind));
    out.push_back(static_cast<char>(size & 0xFF));
    out.push_back(static_cast<char>(size >> 8));
    out.append(reinterpret_cast<const char*>(&rec), sizeof rec);
}

}  // namespace trade_codes_frames
