// The reply templates "vxtransclnt.xml" as the quote server sends them (a
// server file, stored and loaded in place of the one before), then template
// blocks walked along whatever the file said, by the parser classes the
// connection uses. The input is the file's text up to its first NUL byte,
// then blocks, each a flags byte (bit 0: the push connection's parser), a
// 16-bit little-endian length and the block (package number first); a block
// cut by the input's end is given as far as it goes.
// Promises checked: the file loads exactly when its text reads as a
// template table; a loaded package has its template; no template nests
// deeper than the reader's guard; a parser refuses every block of a package
// without a template; an option block's infos and a bar list stay bounded.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "VXQuotation/Vexo/Parser/KLineDPParser.h"
#include "VXQuotation/Vexo/Parser/OptionsInfoDPParser.h"
#include "VXQuotation/Vexo/Parser/VexoProtocolParsers.h"
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/QuoteFuzzCatalogue.h"

using vxfuzz::require;

namespace {

using Items = DynPackageParser::Items;

// The reader stops nesting at 8 rows deep (an array there becomes an end item).
void checkNesting(const Items& items, int depth) {
    require(depth <= 8, "templates nest no deeper than the reader's guard");
    for (const DynPackageParser::Item& item : items.items) {
        const bool array = item.type == DynPackageParser::IT_Array || item.type == DynPackageParser::IT_BigArray;
        require(array == (item.row != nullptr), "arrays, and only arrays, have a row template");
        if (item.row) checkNesting(*item.row, depth + 1);
    }
}

const std::string& folder() {
    static const std::string dir = [] {
        vxfuzz::setUpQuoteCatalogue();
        const std::string d = vxfuzz::tempFolder() + "/templates";
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = folder();
    const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t textSize = nul ? static_cast<size_t>(nul - data) : size;
    const std::string text(reinterpret_cast<const char*>(data), textSize);
    {
        FILE* f = std::fopen((dir + "/" + VexoProtocolParsers::kFileName).c_str(), "wb");
        require(f != nullptr, "the template file can be written");
        if (!text.empty()) require(std::fwrite(text.data(), 1, text.size(), f) == text.size(), "written whole");
        std::fclose(f);
    }
    VexoProtocolParsers& parsers = VexoProtocolParsers::getInstance();
    // Each input stands alone: a file that does not load leaves no table.
    parsers.release();
    const bool loaded = parsers.load(true, dir, dir);
    const VexoProtocolParsers::TablePtr table = VexoProtocolParsers::readTemplateText(text, "fuzz");
    require(loaded == (table != nullptr) && loaded == parsers.isLoaded(),
            "the file loads exactly when its text reads as a template table");
    if (table) {
        for (const auto& [package, items] : *table) {
            require(items != nullptr && parsers.hasTemplate(package), "a loaded package has its template");
            checkNesting(*items, 0);
        }
    }

    size_t at = textSize + (nul ? 1 : 0);
    while (size - at >= 3) {
        const bool push = (data[at] & 1) != 0;
        const size_t length = std::min<size_t>(data[at + 1] | data[at + 2] << 8, size - at - 3);
        const uint8_t* block = data + at + 3;
        at += 3 + length;
        if (length < 2) continue;
        const int package = block[0] | block[1] << 8;
        std::unique_ptr<DynPackageParser> parser = parsers.getParser(package, push);
        if (!parser) continue;
        const bool parsed = parser->ParsePackage(block, static_cast<uint32_t>(length));
        if (!parsers.hasTemplate(package)) require(!parsed, "no block is read without its template");
        if (auto* options = dynamic_cast<OptionsInfoDPParserBase*>(parser.get())) {
            require(options->takeInfos().size() <= 1, "an option block gives at most one info");
        } else if (auto* bars = dynamic_cast<KLineDPParser*>(parser.get())) {
            require(bars->getBars().size() <= KLineDPParser::kMaxKept, "the bar list stays capped");
        }
    }
    return 0;
}
