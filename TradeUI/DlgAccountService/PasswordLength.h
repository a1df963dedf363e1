#pragma once
// The one length rule of every password a dialog sends to the broker: the
// broker's field holds 40 bytes, so the text is measured as it goes out (in
// the system code page), not in characters: 13 Chinese characters fit, 14 do
// not. A longer password is refused, never cut, since a cut one would set or
// test a password the user never typed.

#include <cstddef>
#include <string>
#include <string_view>

namespace password_length {

inline constexpr size_t kMaxBytes = 40;
inline constexpr const wchar_t* kTooLong = L"密码长度不能超过40！";

// True when the converted text is over 40 bytes.
bool tooLong(std::wstring_view text);

}  // namespace password_length
