#pragma once
// One account the user logged in with before, as the login form offers it.

#include <cstdint>
#include <memory>
#include <string>

#include "Include/SecretChars.h"

struct SaveAccInfo {
    // At most 40 characters, as trading passwords are held.
    using Secret = SecretChars<41>;

    std::wstring serverName;  // trade server chosen at that login
    std::wstring accountId;
    // The login form's second text; kept in memory only, never written.
    Secret secret;
    uint16_t number = 0;  // 0 for a record added or updated at login
    bool flag = false;    // one check box of the login form
};

using SaveAccInfoPtr = std::shared_ptr<SaveAccInfo>;
