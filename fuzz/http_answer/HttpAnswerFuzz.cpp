// An answer of a local program to the loopback HTTP client, as arbitrary
// bytes, read as still arriving and as closed: a complete answer never holds
// more body than its bytes after the head, and a status of three digits.

#include "VXUtility/OS/LoopbackHttp.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (bool closed : {false, true}) {
        vxnet::HttpAnswer a;
        if (vxnet::parseHttpAnswer(bytes, closed, &a) != vxnet::HttpAnswerParse::Complete) continue;
        vxfuzz::require(a.status >= 0 && a.status <= 999, "a status has three digits");
        vxfuzz::require(a.body.size() + a.contentType.size() <= size, "nothing is read past the bytes");
        vxfuzz::require(a.body.size() <= vxnet::kMaxAnswerBody, "the body stays within its limit");
    }
    return 0;
}
