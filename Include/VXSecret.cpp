/*
 * Scrambles and unscrambles bytes by chained XOR and loads whole scrambled files. Both directions
 * walk one table built at compile time, driven by the object's position and previous stored byte,
 * so pieces must be passed in stream order. load() checks the file and reads it raw, then decodes
 * it in place with a fresh state.
 */
#include "Include/VXSecret.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include <sys/stat.h>

#include "Include/VXLog.h"

namespace {

// The 256 table bytes come from a fixed xorshift sequence. They are part of the
// stored format: changing the seed or the formula makes every existing
// scrambled file unreadable.
constexpr std::array<uint8_t, 256> makeTable() {
    std::array<uint8_t, 256> t{};
    uint32_t x = 0x48A1F00Du;
    for (auto& b : t) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x >> 24);
    }
    return t;
}

// Exactly 256 entries, so every uint8_t index is in range and needs no check.
constexpr std::array<uint8_t, 256> kTable = makeTable();

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

uint8_t VXSecret::tableByte(uint8_t pos) { return kTable[pos]; }

void VXSecret::decode(const uint8_t* in, size_t count, uint8_t* out) {
    if (count == 0) return;
    if (!VX_ASSERT(in && out)) return;
    for (size_t i = 0; i < count; ++i) {
        // Kept before the write: when in and out are one buffer, out[i] replaces the byte the next
        // step chains to.
        const uint8_t stored = in[i];
        out[i] = static_cast<uint8_t>(stored ^ kTable[m_pos] ^ m_prev);
        m_prev = stored;
        ++m_pos;  // uint8_t wraps from 255 to 0
    }
}

void VXSecret::encode(const uint8_t* in, size_t count, uint8_t* out) {
    if (count == 0) return;
    if (!VX_ASSERT(in && out)) return;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t stored = static_cast<uint8_t>(in[i] ^ kTable[m_pos] ^ m_prev);
        out[i] = stored;
        // The chain carries the output here and the input in decode(): both are the stored byte,
        // so the two states stay in step.
        m_prev = stored;
        ++m_pos;
    }
}

std::unique_ptr<char[]> VXSecret::load(const char* path, size_t& length) {
    length = 0;
    if (!path || !*path) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("cannot open scrambled file {}: {}", path, std::strerror(errno));
        return nullptr;
    }
    struct stat st {};
    // Asked of the open handle, not the path, so the checks apply to the very file read below.
    if (fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<unsigned long long>(st.st_size) > kMaxFileBytes) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("scrambled file {} is not a regular file of a usable length", path);
        return nullptr;
    }
    const size_t len = static_cast<size_t>(st.st_size);
    std::unique_ptr<char[]> buf(new (std::nothrow) char[len + kSpareBytes]);
    if (!buf) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    // An empty file is a success: nothing is read, and the caller gets a non-null buffer of zero
    // bytes with length 0.
    if (len > 0 && std::fread(buf.get(), 1, len, file.get()) != len) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("scrambled file {} could not be read whole", path);
        return nullptr;
    }
    std::memset(buf.get() + len, 0, kSpareBytes);
    auto* bytes = reinterpret_cast<uint8_t*>(buf.get());
    VXSecret().decode(bytes, len, bytes);
    length = len;
    return buf;
}
