// A grid's field list and the user's stored column layout as arbitrary
// bytes: the list (UTF-8) before the first newline, the stored layout ("q")
// after it, and after a second newline a few column moves and toggles (two
// bytes each). Whatever they hold, every width stays within the header's
// bounds, the visible count and total width agree with the columns, the
// stored layout only reorders, resizes, shows and hides the listed columns
// (leaving them alone when it names none), and what it leaves is written
// back and read again unchanged.

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Halvane/Data/HeaderData.h"
#include "fuzz/support/FuzzSupport.h"

namespace {

std::vector<int32_t> sortedIds(const HeaderData& h) {
    std::vector<int32_t> ids;
    for (size_t i = 0; i < h.getItemCount(); ++i) ids.push_back(h.getCol(i)->id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<std::pair<int32_t, int32_t>> idsAndWidths(const HeaderData& h) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (size_t i = 0; i < h.getItemCount(); ++i) out.emplace_back(h.getCol(i)->id, h.getCol(i)->width);
    return out;
}

void requireConsistent(const HeaderData& h) {
    vxfuzz::require(h.getVisibleCount() <= h.getItemCount(), "no more visible columns than columns");
    uint32_t total = 0;
    for (size_t i = 0; i < h.getItemCount(); ++i) {
        const HeaderField* f = h.getCol(i);
        vxfuzz::require(f->width >= HeaderField::kMinWidth && f->width <= HeaderField::kMaxWidth, "widths within bounds");
        vxfuzz::require(f->caption.size() <= HeaderField::kMaxCaption, "captions within bounds");
        if (i < h.getVisibleCount()) total += static_cast<uint32_t>(f->width);
    }
    vxfuzz::require(total == h.getTotalWidth(), "the total width is the visible columns' sum");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const size_t cut = bytes.find('\n');
    const std::string list(bytes.substr(0, cut));
    std::string_view rest = cut == std::string_view::npos ? std::string_view() : bytes.substr(cut + 1);
    const size_t cut2 = rest.find('\n');
    const std::string_view stored = rest.substr(0, cut2);
    const std::string_view ops = cut2 == std::string_view::npos ? std::string_view() : rest.substr(cut2 + 1);

    HeaderData h;
    h.loadHeaderT(list.c_str());
    requireConsistent(h);
    const auto before = idsAndWidths(h);
    const uint32_t visibleBefore = h.getVisibleCount();

    if (!h.loadHeader(stored)) {
        vxfuzz::require(idsAndWidths(h) == before && h.getVisibleCount() == visibleBefore,
                        "a layout naming no column changes nothing");
    } else {
        vxfuzz::require(h.getVisibleCount() >= 1, "at least one column shows");
        HeaderData again;
        again.loadHeaderT(list.c_str());
        vxfuzz::require(again.loadHeader(h.toText()), "the written layout names its columns");
        vxfuzz::require(idsAndWidths(again) == idsAndWidths(h) && again.getVisibleCount() == h.getVisibleCount(),
                        "the written layout reads back unchanged");
    }
    requireConsistent(h);
    const std::vector<int32_t> ids = sortedIds(h);

    for (size_t i = 0; i + 1 < ops.size(); i += 2) {
        const uint32_t a = static_cast<uint8_t>(ops[i]) & 0x3f, b = static_cast<uint8_t>(ops[i + 1]);
        const uint32_t visible = h.getVisibleCount();
        if (ops[i] & 0x40) {
            h.toggleColItemVisible(a);
        } else {
            h.moveCol(a, b);
            vxfuzz::require(h.getVisibleCount() == visible, "a move never shows or hides a column");
        }
        requireConsistent(h);
    }
    vxfuzz::require(sortedIds(h) == ids, "the same columns, only reordered");
    return 0;
}
