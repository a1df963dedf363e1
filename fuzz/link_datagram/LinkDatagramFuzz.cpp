// A datagram the sibling link receives, as arbitrary bytes: whatever they
// hold, a datagram of the wrong length for its tag yields no field, and the
// selection texts never reach past their fields.

#include "Halvane/HVClientLink/LinkDatagram.h"
#include "fuzz/support/FuzzSupport.h"

namespace ld = link_datagram;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > ld::kMaxDatagram) return 0;  // the link reads at most this much
    const ld::Datagram d = ld::read(data, size);
    if (size < ld::kTagSize) vxfuzz::require(d.kind == ld::Kind::Short, "fewer than 4 bytes are short");
    if (!d.rightLength) {
        vxfuzz::require(d.first.empty() && d.second.empty() && d.id == 0, "a wrong length reads no field");
    }
    vxfuzz::require(d.first.size() <= ld::kCodInFirstSize, "the first text stays in its field");
    vxfuzz::require(d.second.size() <= ld::kCodInSecondSize, "the second text stays in its field");
    if (d.kind == ld::Kind::Cod && d.rightLength) vxfuzz::require(size == ld::kCodInSize, "a read COD is 66 bytes");
    return 0;
}
