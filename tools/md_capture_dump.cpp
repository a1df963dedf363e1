// Prints a market-data capture file (written in the diagnostics mode) one
// record a line: instance, event, and what the body holds.
// Usage: md_capture_dump <file>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "VXQuotation/CTP/ThostFtdcMdApi.h"
#include "tools/MdCapture.h"

namespace {

// Code 9 stands for two events, so the length decides: 584 gives "depth" and every other length
// gives "unsubscribed". An unlisted code becomes "?", so its record still gets a line.
const char* eventName(uint8_t code, size_t length) {
    switch (code) {
    case 2: return "connect";
    case 3: return "release";
    case 4: return "front connected";
    case 5: return "front disconnected";
    case 6: return "subscribe";
    case 7: return "unsubscribe";
    case 8: return "subscribed";
    case 9: return length == 584 ? "depth" : "unsubscribed";
    default: return "?";
    }
}

// The text at the start of a block, up to its first zero byte.
std::string leadingText(std::string_view body, size_t offset) {
    // Needed before remove_prefix, which is undefined for a count beyond the view's size; a body
    // too short to reach the field gives empty text.
    if (offset >= body.size()) return {};
    body.remove_prefix(offset);
    // Without a zero byte, find returns npos and substr takes the whole rest.
    return std::string(body.substr(0, body.find('\0')));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: md_capture_dump <file>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot open\n", argv[1]);
        return 1;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const mdcapture::ReadResult result = mdcapture::read(bytes);
    for (const mdcapture::Record& r : result.records) {
        std::string detail;
        if (r.kind == mdcapture::Kind::List) {
            for (std::string_view t : r.texts) detail.append(t).append(" ");
        } else if (r.code == 2) {
            detail = leadingText(r.body, 0);
        } else if (r.code == 8 || (r.code == 9 && r.lengthOrCount == 112)) {
            // The 112-byte form of code 9 must be matched before the general code 9 branch, which
            // takes the ID at the depth structure's offset.
            detail = leadingText(r.body, offsetof(CThostFtdcSpecificInstrumentField, InstrumentID));
        } else if (r.code == 9) {
            detail = leadingText(r.body, offsetof(CTP_677::CThostFtdcDepthMarketDataField, InstrumentID));
        }
        std::printf("%016llx %u %s %s\n", static_cast<unsigned long long>(r.instance), r.code,
                    eventName(r.code, r.lengthOrCount), detail.c_str());
    }
    // Records read before the stop are already printed; the exit status 1 marks the dump as
    // partial.
    if (!result.complete) {
        std::fprintf(stderr, "%s: unreadable from byte %zu\n", argv[1], result.consumed);
        return 1;
    }
    return 0;
}
