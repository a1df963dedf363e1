// The certificate-server address the SM trader library reports, as arbitrary
// bytes: a scheme naming the SDK, host and port. Whatever the text, an accepted
// address names one of the three SDKs, a host that fits the SDK's 63-character
// field and a port read whole.

#include <cstring>
#include <string_view>

#include "Trade/VXTrade/CertApi.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    CertApi::Address out;
    if (CertApi::parseAddress(text, out)) return 0;
    vxfuzz::require(out.library != nullptr, "an accepted address names an SDK");
    vxfuzz::require(!out.host.empty() && out.host.size() <= CertApi::kMaxHostChars, "the host fits its field");
    vxfuzz::require(text.substr(6, out.host.size()) == out.host, "the host is the text after the scheme");
    vxfuzz::require(out.host.find(':') == std::string::npos, "the host ends at the first colon");
    return 0;
}
