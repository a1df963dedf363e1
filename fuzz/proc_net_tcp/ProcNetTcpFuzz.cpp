// A socket table of /proc/net/tcp as arbitrary bytes, read for the sockets
// listening on a port: never read past the bytes, never more inodes than lines.

#include <algorithm>
#include <string_view>

#include "TradeUI/WebView/AmsDataProgram.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint16_t port = static_cast<uint16_t>(data[0] << 8 | data[1]);
    const std::string_view table(reinterpret_cast<const char*>(data) + 2, size - 2);
    const auto inodes = AmsDataProgram::listeningInodes(table, port);
    vxfuzz::require(inodes.size() <= static_cast<size_t>(std::count(table.begin(), table.end(), '\n')),
                    "at most one socket a line");
    return 0;
}
