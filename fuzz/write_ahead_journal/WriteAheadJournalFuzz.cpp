// A journal file of the local store as the start-up replay reads it: the
// records of its valid prefix, where the reading stopped and why. The records
// read must write back to exactly the bytes of that prefix, and a reading
// without a problem must have taken the whole file.

#include <string>
#include <string_view>

#include "Halvane/LocalData/WriteAheadJournal.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const WriteAheadJournal::Parsed parsed = WriteAheadJournal::parse(bytes);
    vxfuzz::require(parsed.validBytes <= size, "the valid prefix lies inside the file");
    if (parsed.problem.empty()) vxfuzz::require(parsed.validBytes == size, "a file read without a problem is whole");
    if (parsed.validBytes == 0) {
        vxfuzz::require(parsed.records.empty(), "no records without a header");
        return 0;
    }
    std::string again(WriteAheadJournal::kHeader);
    for (const WriteAheadJournal::Record& record : parsed.records) WriteAheadJournal::encode(record, again);
    vxfuzz::require(again == bytes.substr(0, parsed.validBytes), "the records write back to their bytes");
    const WriteAheadJournal::Parsed back = WriteAheadJournal::parse(again);
    vxfuzz::require(back.problem.empty() && back.records.size() == parsed.records.size(),
                    "the written records read back whole");
    return 0;
}
