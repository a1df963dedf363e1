// The template-driven block parser on arbitrary blocks. The first input byte
// picks one of the test templates (every item type, masks, arrays and big
// arrays); the rest is the block. The handler reserves the announced rows as
// a real one may, so a row count that is not checked against the block shows
// as an allocation beyond the memory limit.

#include <string>
#include <vector>

#include "VXQuotation/Vexo/Parser/VexoProtocolParsers.h"
#include "fuzz/support/FuzzSupport.h"
#include "tests/VXQuotation/Vexo/Parser/ParserTestSupport.h"

namespace {

class ReservingParser : public vxtest::RecordingParser {
public:
    void OnArrayBegin(uint32_t count) override {
        rows.clear();
        rows.reserve(count);
        RecordingParser::OnArrayBegin(count);
    }
    void OnArrayRowBegin(uint32_t row) override {
        rows.push_back(row);
        RecordingParser::OnArrayRowBegin(row);
    }
    std::vector<uint64_t> rows;
};

const VexoProtocolParsers::Table& templates() {
    static const VexoProtocolParsers::TablePtr table = [] {
        const std::string text = vxtest::kTestTemplates;
        const std::string path = vxfuzz::writeTempFile(VexoProtocolParsers::kFileName,
                                                       reinterpret_cast<const uint8_t*>(text.data()), text.size());
        return VexoProtocolParsers::readTemplateFile(path);
    }();
    vxfuzz::require(table && !table->empty(), "the test templates load");
    return *table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& table = templates();
    if (size < 1) return 0;
    auto it = table.begin();
    std::advance(it, data[0] % table.size());
    ReservingParser parser;
    parser.setItems(it->second);
    parser.ParsePackage(data + 1, static_cast<uint32_t>(size - 1));
    return 0;
}
