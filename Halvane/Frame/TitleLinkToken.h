#pragma once
// The sign-on token of the web trade-analysis report: the account's identity at
// the broker, its password and the time, enciphered with Triple DES (three keys,
// ECB, PKCS#7 padding) under a 24-character key shared with the report service,
// written as upper-case hexadecimal. Plaintext layout, in order:
//   AppID 0x01 BrokerID 0x01 UserID 0x01     (at most 128 bytes)
//   L, T                                      (one byte each, 2 to 6)
//   L filler bytes, the password, T filler bytes (filler: printable ASCII 32..126)
//   0x01, the time in seconds since 1970 as 32-bit little endian
// The filler comes from the system's random device, so two tokens of one second
// differ. Plaintext buffers are wiped before they are released.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace TitleLinkToken {

constexpr size_t kMaxIdentity = 128;
constexpr size_t kMaxPassword = 40;
constexpr size_t kKeyLength = 24;

struct Identity {
    std::string appId, brokerId, userId;
};

// One random byte per call; the default reads the system's random device.
using RandomByte = std::function<uint8_t()>;

// The plaintext above; none when the identity row passes 128 bytes or the
// password 40.
std::optional<std::string> plaintext(const Identity& id, std::string_view password, uint32_t unixTime,
                                     const RandomByte& random = {});

// Triple DES-ECB of the text under the key as upper-case hex; none when the key
// is not 24 bytes or the cipher fails.
std::optional<std::string> encryptHex(std::string_view text, std::string_view key);

// The other direction (the report service's, and the tests'); none for text that
// is not hex of whole blocks or does not decipher under the key.
std::optional<std::string> decryptHex(std::string_view hex, std::string_view key);

// The key this build was made with.
std::string_view buildKey();

}  // namespace TitleLinkToken
