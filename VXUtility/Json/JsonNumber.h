#pragma once
// Reading a JSON number from its text. The reader hands numbers over as text
// and this gives each the value it denotes: an integer that fits 64 bits
// exactly, otherwise the nearest double, correctly rounded. A value beyond the
// double's range is refused, never read as infinity (a document holding one
// could not be saved again); one too small for a double reads as zero.

#include <cstdint>
#include <string>
#include <string_view>

namespace vxjson {

enum class NumberKind : uint8_t { UInt, SInt, Real, Refused };

struct Number {
    NumberKind kind = NumberKind::Refused;
    union {
        uint64_t u;
        int64_t i;
        double d;
    } value{};
    std::string error;  // why it was refused
};

// text is one number as the JSON grammar has it (the reader checked that).
// Non-negative integers read unsigned, negative ones signed ("-0" is the
// signed zero integer); texts with a fraction or an exponent read as reals.
Number readNumber(std::string_view text);

}  // namespace vxjson
