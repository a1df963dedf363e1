#pragma once
// Little-endian byte strings as the quote protocol lays them out: blocks,
// frames and payloads of the simulated quote server, and test input.

#include <cstdint>
#include <cstring>
#include <string>

namespace vxsim {

struct Bytes {
    std::string b;
    template <typename T>
    Bytes& put(T v) {
        char raw[sizeof(T)];
        std::memcpy(raw, &v, sizeof(T));
        b.append(raw, sizeof(T));
        return *this;
    }
    Bytes& u8(uint8_t v) { return put(v); }
    Bytes& u16(uint16_t v) { return put(v); }
    Bytes& i16(int16_t v) { return put(v); }
    Bytes& u32(uint32_t v) { return put(v); }
    Bytes& i32(int32_t v) { return put(v); }
    Bytes& i64(int64_t v) { return put(v); }
    Bytes& f32(float v) { return put(v); }
    Bytes& f64(double v) { return put(v); }
    Bytes& raw(const std::string& s) {
        b += s;
        return *this;
    }
    Bytes& str(const std::string& s) {
        b += s;
        b.push_back('\0');
        return *this;
    }
    Bytes& ustr(const std::u16string& s) {
        for (char16_t c : s) u16(c);
        return u16(0);
    }
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(b.data()); }
    uint32_t size() const { return static_cast<uint32_t>(b.size()); }
};

}  // namespace vxsim
