#pragma once
// The column layout text of a grid: one item per column, "title, field id,
// width, flag, flag, flag", each item ended by "|". Grids whose columns come
// from such a text read it here. The user's adjustments are kept apart from
// it in the grid's layout object under "q": "field id,width|" per visible
// column, in display order.

#include <cstdint>
#include <optional>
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

    // The stored layout text ("q") of the first `visible` columns.
    static std::string toText(const std::vector<HeaderData>& columns, size_t visible);

    // Applies a stored layout text to `columns`: the columns it names become
    // the visible ones, in its order, with its widths (28 when an item has
    // none); the others follow, hidden. Items naming no column, or one
    // already placed, are skipped. Returns the visible count. A text that
    // names none of the columns changes nothing and returns no value with a
    // record: it would leave a grid with nothing to show.
    static std::optional<size_t> loadHeader(std::vector<HeaderData>& columns, std::string_view stored);
};
