// The fake report program's side of a request, as arbitrary bytes: the page
// made from a posted body (the body is JSON from a socket) and a request file
// read back, which written again gives the same bytes.

#include <string>

#include "fuzz/support/FuzzSupport.h"
#include "tools/sim/amsdata/SimAmsData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const vxsim::SimWebPage page = vxsim::amsReportPage(bytes);
    vxfuzz::require(page.status == 200 || page.status == 400, "a page or a refusal");
    if (const auto r = vxsim::parseAmsRequest(bytes)) {
        vxsim::SimHttpRequest again;
        again.method = r->method;
        again.path = r->path;
        again.contentType = r->contentType;
        again.body = r->body;
        vxfuzz::require(vxsim::formatAmsRequest(again) == bytes, "a request file reads back to its bytes");
    }
    return 0;
}
