/*
 * Packs an identity, a password and a time into one byte string, and converts such strings to and
 * from hexadecimal triple-DES text. plaintext() builds the string, which encryptHex() then
 * encrypts; decryptHex() undoes only the encryption and leaves the fields packed. Both directions
 * share run(), and a failure comes back as an empty optional that the callers pass on.
 */
#include "Halvane/Frame/TitleLinkToken.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <string.h>

#include <memory>

#ifndef VX_TITLE_LINK_KEY
#define VX_TITLE_LINK_KEY "0123456789ABCDEF01234567"
#endif

namespace TitleLinkToken {
namespace {

uint8_t deviceByte() {
    uint8_t b = 0;
    // The system random device; RAND_bytes fails only without entropy, and the
    // filler is then a run of spaces rather than a predictable sequence of our own.
    if (RAND_bytes(&b, 1) != 1) b = 0;
    return b;
}

// A value in [0, n) without the bias of a plain modulo.
uint8_t uniform(const RandomByte& random, uint8_t n) {
    // Bytes from the limit up are drawn again, as they would favour small results: n = 5 gives a
    // limit of 255, n = 95 gives 190.
    const uint8_t limit = static_cast<uint8_t>(256 - 256 % n);
    // The bound keeps a source that repeats a rejected byte from looping forever; the result is
    // then 0.
    for (int tries = 0; tries < 64; ++tries) {
        const uint8_t b = random();
        if (b < limit) return static_cast<uint8_t>(b % n);
    }
    return 0;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::optional<std::string> run(std::string_view in, std::string_view key, bool encrypt) {
    // OpenSSL gets only a pointer to the key and reads 24 bytes from it, so the length must be
    // checked here.
    if (key.size() != kKeyLength) return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) return std::nullopt;
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    const int ok = encrypt ? EVP_EncryptInit_ex2(ctx.get(), EVP_des_ede3_ecb(), k, nullptr, nullptr)
                           : EVP_DecryptInit_ex2(ctx.get(), EVP_des_ede3_ecb(), k, nullptr, nullptr);
    if (ok != 1) return std::nullopt;
    // Padding adds at most one 8-byte block, so the 16 spare bytes are enough.
    std::string out(in.size() + 16, '\0');
    int n = 0, tail = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    const auto* i = reinterpret_cast<const unsigned char*>(in.data());
    const int len = static_cast<int>(in.size());
    if (encrypt ? EVP_EncryptUpdate(ctx.get(), o, &n, i, len) != 1 : EVP_DecryptUpdate(ctx.get(), o, &n, i, len) != 1)
        return std::nullopt;
    // The final call writes the padded last block when encrypting and checks the padding when
    // decrypting. On failure the buffer is wiped, as it may already hold decrypted text.
    if (encrypt ? EVP_EncryptFinal_ex(ctx.get(), o + n, &tail) != 1 : EVP_DecryptFinal_ex(ctx.get(), o + n, &tail) != 1) {
        explicit_bzero(out.data(), out.size());
        return std::nullopt;
    }
    out.resize(static_cast<size_t>(n + tail));
    return out;
}

}  // namespace

std::optional<std::string> plaintext(const Identity& id, std::string_view password, uint32_t unixTime,
                                     const RandomByte& random) {
    const RandomByte next = random ? random : RandomByte(deviceByte);
    std::string row;
    for (const std::string* field : {&id.appId, &id.brokerId, &id.userId}) {
        row += *field;
        row += '\x01';
    }
    if (row.size() > kMaxIdentity || password.size() > kMaxPassword) return std::nullopt;
    // uniform gives 0 to 4, so each filler is 2 to 6 characters long. Both lengths are stored
    // ahead of the filler, which lets a reader locate the password.
    const uint8_t lead = static_cast<uint8_t>(uniform(next, 5) + 2), trail = static_cast<uint8_t>(uniform(next, 5) + 2);
    std::string text;
    text.reserve(row.size() + 2 + lead + password.size() + trail + 5);
    text = row;
    text += static_cast<char>(lead);
    text += static_cast<char>(trail);
    // The filler is printable ASCII, 32 to 126, so it never contains the \x01 separator.
    for (int k = 0; k < lead; ++k) text += static_cast<char>(uniform(next, 95) + 32);
    text.append(password);
    for (int k = 0; k < trail; ++k) text += static_cast<char>(uniform(next, 95) + 32);
    text += '\x01';
    // The time goes in lowest byte first: 0x12345678 is stored as 78 56 34 12.
    for (int shift = 0; shift < 32; shift += 8) text += static_cast<char>((unixTime >> shift) & 0xFF);
    return text;
}

std::optional<std::string> encryptHex(std::string_view text, std::string_view key) {
    std::optional<std::string> cipher = run(text, key, true);
    if (!cipher) return std::nullopt;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(cipher->size() * 2);
    for (unsigned char c : *cipher) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 0xF];
    }
    return hex;
}

std::optional<std::string> decryptHex(std::string_view hex, std::string_view key) {
    // Sixteen hex digits make one 8-byte cipher block, so any other multiple cannot be a whole
    // ciphertext.
    if (hex.empty() || hex.size() % 16 != 0) return std::nullopt;
    std::string cipher;
    cipher.reserve(hex.size() / 2);
    // Accepts upper-case digits only, the form encryptHex writes.
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        cipher += static_cast<char>(hi << 4 | lo);
    }
    return run(cipher, key, false);
}

std::string_view buildKey() {
    // The array is static, so the returned view stays valid after the call; its size includes the
    // terminator, hence the - 1 below.
    static constexpr char kKey[] = VX_TITLE_LINK_KEY;
    static_assert(sizeof(kKey) - 1 == kKeyLength, "the report key is 24 characters");
    return std::string_view(kKey, kKeyLength);
}

}  // namespace TitleLinkToken
