// The reader of market-data capture files on arbitrary bytes. Promises
// checked: every record lies within the bytes read; a block's body is its
// length, a list holds its count of texts; the records read cover exactly the
// bytes counted as consumed; a complete read consumed everything.

#include <cstdint>
#include <string_view>

#include "fuzz/support/FuzzSupport.h"
#include "tools/MdCapture.h"

using vxfuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const mdcapture::ReadResult result = mdcapture::read(bytes);
    require(result.consumed <= size, "no more is consumed than given");
    require(!result.complete || result.consumed == size, "a complete read consumed everything");
    size_t covered = 0;
    for (const mdcapture::Record& r : result.records) {
        covered += 9;
        require(mdcapture::kindOf(r.code) == r.kind, "a record's kind is its code's");
        if (r.kind == mdcapture::Kind::Event) continue;
        covered += 2 + r.body.size();
        require(r.body.data() >= bytes.data() && r.body.data() + r.body.size() <= bytes.data() + bytes.size(),
                "a body lies within the bytes");
        if (r.kind == mdcapture::Kind::Block) require(r.body.size() == r.lengthOrCount, "a block is its length");
        if (r.kind == mdcapture::Kind::List) require(r.texts.size() == r.lengthOrCount, "a list holds its count");
    }
    require(covered == result.consumed, "the records cover the bytes consumed");
    return 0;
}
