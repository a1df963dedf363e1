#pragma once
// The margin-monitoring centre's pages on the simulated web server: "/" a home
// page, "/loginByKey.do" (POST only) a page naming the account id of the posted
// login form, or a refusal page when its key id is unknown. The centre's real
// pages are outside the system; these only show which login arrived.

#include <string>
#include <utility>
#include <vector>

#include "tools/sim/web/SimWebServer.h"

namespace vxsim {

inline constexpr const char* kCentreLoginPath = "/loginByKey.do";
inline constexpr int kCentreKeyId = 1;  // the key id the simulated trade front hands out

// "a=1&b=x+y%26" → {{"a","1"},{"b","x y&"}}; a pair without '=' has an empty value.
std::vector<std::pair<std::string, std::string>> decodeForm(const std::string& body);

void addCentrePages(SimWebServer& server);

}  // namespace vxsim
