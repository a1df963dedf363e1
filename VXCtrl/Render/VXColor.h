#pragma once
// The toolkit's colour: bytes red, green, blue, alpha in memory order (0xAABBGGRR read
// as a little-endian number). The all-zero value means no colour and draws nothing.

#include <cstdint>

struct VXColor {
    uint8_t r = 0, g = 0, b = 0, a = 0;

    constexpr VXColor() = default;
    constexpr VXColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255)
        : r(red), g(green), b(blue), a(alpha) {}
    static constexpr VXColor fromUInt(uint32_t v) {
        return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    }
    constexpr uint32_t toUInt() const {
        return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
    }
    constexpr bool isNone() const { return toUInt() == 0; }
    constexpr bool operator==(const VXColor&) const = default;
};
