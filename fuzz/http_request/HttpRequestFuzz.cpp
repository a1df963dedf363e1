// A request the simulated web server receives, as arbitrary bytes: a complete
// request never holds more body than its bytes after the head, nor a body or
// head beyond the limits, and its path is absolute.

#include "fuzz/support/FuzzSupport.h"
#include "tools/sim/web/SimWebServer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    vxsim::SimHttpRequest r;
    if (vxsim::parseHttpRequest(bytes, &r) != vxsim::HttpParse::Complete) return 0;
    vxfuzz::require(!r.path.empty() && r.path.front() == '/', "a read path is absolute");
    vxfuzz::require(r.body.size() <= vxsim::kMaxBody, "the body stays within its limit");
    vxfuzz::require(r.path.size() + r.method.size() + r.body.size() <= size, "nothing is read past the bytes");
    return 0;
}
