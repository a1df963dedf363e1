// A grid's column list and the user's stored column layout as arbitrary
// bytes: the list (UTF-8) before the first newline, the stored layout ("q")
// after it. Whatever they hold, the stored layout only reorders, resizes,
// shows and hides the listed columns, leaves them alone when it names none,
// and what it leaves is written back and read again unchanged.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Halvane/Frame/HeaderData.h"
#include "Include/VXFunctions.h"
#include "fuzz/support/FuzzSupport.h"

namespace {

std::vector<int32_t> sortedFields(const std::vector<HeaderData>& columns) {
    std::vector<int32_t> fields;
    for (const auto& c : columns) fields.push_back(c.field);
    std::sort(fields.begin(), fields.end());
    return fields;
}

std::vector<std::pair<int32_t, int32_t>> fieldsAndWidths(const std::vector<HeaderData>& columns) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const auto& c : columns) out.emplace_back(c.field, c.width);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const size_t cut = bytes.find('\n');
    const std::string_view list = bytes.substr(0, cut);
    const std::string_view stored = cut == std::string_view::npos ? std::string_view() : bytes.substr(cut + 1);

    const std::vector<HeaderData> columns = HeaderData::parse(to_wideFromUtf8(list));
    for (const auto& c : columns) vxfuzz::require(c.width >= 0 && c.field >= 0, "list numbers are never negative");

    std::vector<HeaderData> merged = columns;
    const std::optional<size_t> visible = HeaderData::loadHeader(merged, stored);
    if (!visible) {
        vxfuzz::require(fieldsAndWidths(merged) == fieldsAndWidths(columns), "a layout naming no column changes nothing");
        return 0;
    }
    vxfuzz::require(*visible >= 1 && *visible <= merged.size(), "at least one column shows, at most all");
    vxfuzz::require(sortedFields(merged) == sortedFields(columns), "the same columns, only reordered");
    for (const auto& c : merged) vxfuzz::require(c.width >= 0, "stored widths are never negative");

    std::vector<HeaderData> again = merged;
    const std::optional<size_t> reread = HeaderData::loadHeader(again, HeaderData::toText(merged, *visible));
    vxfuzz::require(reread == visible, "the written layout shows the same number of columns");
    vxfuzz::require(fieldsAndWidths(again) == fieldsAndWidths(merged), "the written layout reads back unchanged");
    return 0;
}
