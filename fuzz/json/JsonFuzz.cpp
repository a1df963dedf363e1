// The JSON reader on arbitrary bytes, in both parse modes (copying, as for
// texts held in memory, and in place, as for files). Promises checked: both
// modes accept the same texts and read the same values; every document that
// loads can be saved; saved text reads back to itself.

#include <cstring>
#include <memory>
#include <string>

#include "VXUtility/Json/JsonNode.h"
#include "fuzz/support/FuzzSupport.h"

using vxfuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    vxjson::Store copied;
    const vxjson::ParseOutcome a = vxjson::parse(copied, text, size);

    std::unique_ptr<char[]> own(new char[size + vxjson::kInsituSpare]);
    if (size > 0) std::memcpy(own.get(), data, size);
    std::memset(own.get() + size, 0, vxjson::kInsituSpare);
    vxjson::Store inPlace;
    const vxjson::ParseOutcome b = vxjson::parseInsitu(inPlace, own.get(), size);

    require((a.root != nullptr) == (b.root != nullptr), "both parse modes accept the same texts");
    if (!a.root) return 0;

    std::string savedA;
    std::string savedB;
    require(vxjson::write(a.root, savedA), "a document that loads (copying) can be saved");
    require(vxjson::write(b.root, savedB), "a document that loads (in place) can be saved");
    require(savedA == savedB, "both parse modes read the same values");

    vxjson::Store again;
    const vxjson::ParseOutcome c = vxjson::parse(again, savedA.data(), savedA.size());
    require(c.root != nullptr, "saved text parses");
    std::string savedC;
    require(vxjson::write(c.root, savedC) && savedC == savedA, "saved text reads back to itself");
    return 0;
}
