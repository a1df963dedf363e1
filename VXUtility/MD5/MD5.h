#pragma once
// MD5 digest (RFC 1321) over OpenSSL's EVP interface: the quote-server login,
// the updater's file checks and the names of cross-process file locks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct evp_md_ctx_st;

class MD5 {
public:
    static constexpr size_t kDigestSize = 16;
    using Digest = std::array<uint8_t, kDigestSize>;

    MD5();
    ~MD5();
    MD5(const MD5&) = delete;
    MD5& operator=(const MD5&) = delete;

    // Adds bytes; ignored (with an assertion record) after final().
    void update(const void* data, size_t length);
    // Pads, appends the bit count and keeps the digest; later calls return it again.
    const Digest& final();

    const Digest& digest() const { return m_digest; }
    // 32 upper-case hexadecimal digits, first byte first; valid after final().
    std::string hex() const;

    // One-shot helpers.
    static Digest of(const void* data, size_t length);
    static std::string hexOf(const void* data, size_t length);
    static std::string hexOf(const std::string& bytes) { return hexOf(bytes.data(), bytes.size()); }
    static std::string toHex(const Digest& digest);

private:
    evp_md_ctx_st* m_ctx = nullptr;
    bool m_final = false;
    Digest m_digest{};
};
