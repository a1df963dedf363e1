// A journal file of the local store as the start-up replay reads it: the
// records of its valid prefix, where the reading stopped and why. The records
// read must write back to exactly the bytes of that prefix, and a reading
// without a problem must have taken the whole file or stopped where the rest
// is not the file's own (never written, or written under another generation).

#include <algorithm>
#include <string>
#include <string_view>

#include "Halvane/LocalData/WriteAheadJournal.h"
#include "fuzz/support/FuzzSupport.h"

namespace {

// A little-endian number of `width` bytes.
uint64_t numberAt(std::string_view bytes, size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return v;
}

bool allZero(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using J = WriteAheadJournal;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const J::Parsed parsed = J::parse(bytes);
    vxfuzz::require(parsed.validBytes <= size, "the valid prefix lies inside the file");
    if (parsed.validBytes == 0) {
        vxfuzz::require(parsed.records.empty(), "no records without a header");
        if (parsed.problem.empty()) vxfuzz::require(allZero(bytes.substr(0, J::kHeaderSize)), "an empty header");
        return 0;
    }
    const uint64_t generation = numberAt(bytes.substr(J::kMagic.size()), 8);
    if (parsed.problem.empty() && parsed.validBytes < size) {
        const std::string_view rest = bytes.substr(parsed.validBytes);
        const bool unused = rest.size() < J::kFrameSize
                                ? allZero(rest)
                                : allZero(rest.substr(0, J::kFrameSize)) ||
                                      numberAt(rest.substr(4), 4) != (generation & 0xffffffffu);
        vxfuzz::require(unused, "a reading without a problem stops only where the file's own records end");
    }
    std::string again = J::header(generation);
    for (const J::Record& record : parsed.records) J::encode(record, again, generation);
    vxfuzz::require(again == bytes.substr(0, parsed.validBytes), "the records write back to their bytes");
    const J::Parsed back = J::parse(again);
    vxfuzz::require(back.problem.empty() && back.records.size() == parsed.records.size(),
                    "the written records read back whole");
    return 0;
}
