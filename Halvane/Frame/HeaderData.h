#pragma once
// The stored column layout text of a grid: one item per column, "title,
// field id, width, flag, flag, flag", each item ended by "|". Grids whose
// columns come from such a text read it here.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct HeaderData {
    std::wstring title;
    int32_t field = 0;
    int32_t width = 0;  // 96-DPI units
    uint8_t flags[3] = {};

    // The columns of a layout text. An item without its six parts, or with
    // a number that does not read, is left out with a record; an unended
    // last item too.
    static std::vector<HeaderData> parse(std::wstring_view text);
};
