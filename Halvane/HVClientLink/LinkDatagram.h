#pragma once
// The datagrams between the terminal and the sibling quote program on the
// same machine: a four-character tag, then little-endian integers and
// zero-padded texts at fixed offsets. read() takes any bytes from the socket:
// a datagram whose length is not its tag's is reported as such and no field
// of it is read; texts are read only within their fields, so a text without
// its terminator ends at the field's end.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace link_datagram {

constexpr size_t kTagSize = 4;
constexpr size_t kLogSize = 7;   // "LOG|" and the three low bytes of the own id
constexpr size_t kIdSize = 8;    // "ACP|", "CHK|": the tag and an id
constexpr size_t kAsrSize = 4;
constexpr size_t kCodOutSize = 65;
constexpr size_t kCodInSize = 66;
constexpr size_t kQteSize = 188;
constexpr size_t kMaxDatagram = 4096;

constexpr size_t kCodCodeOffset = 16;
constexpr size_t kCodOutCodeMax = 31;  // bytes 16 to 46, then a zero
constexpr size_t kCodInFirstOffset = 16, kCodInFirstSize = 32;
constexpr size_t kCodInSecondOffset = 48, kCodInSecondSize = 18;

enum class Kind { Short, Cod, Qte, Chk, Acp, Err, Unknown };

struct Datagram {
    Kind kind = Kind::Short;
    bool rightLength = true;  // false: the tag's length differs; no field was read
    uint32_t id = 0;          // ACP and CHK
    std::string first;        // COD: the first code text
    std::string second;       // COD: the second code text
};

Datagram read(const uint8_t* bytes, size_t size);

std::array<uint8_t, kLogSize> makeLog(uint32_t ownId);
std::array<uint8_t, kAsrSize> makeAsr();
// The code is cut to 31 bytes.
std::array<uint8_t, kCodOutSize> makeCod(std::string_view tradeCode);

}  // namespace link_datagram
