/*
 * Measures a password by its converted byte count, then wipes the temporary copy before returning
 * the verdict.
 */
#include "TradeUI/DlgAccountService/PasswordLength.h"

#include <string.h>

#include "Include/VXFunctions.h"

namespace password_length {

bool tooLong(std::wstring_view text) {
    std::string narrow = to_narrowString(text);
    const bool over = narrow.size() > kMaxBytes;
    explicit_bzero(narrow.data(), narrow.size());
    return over;
}

}  // namespace password_length
