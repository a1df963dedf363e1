/*
 * Converts column layouts between text and HeaderData lists. The full definition is read strictly:
 * an item with any bad part is dropped whole. The stored user layout is read leniently, taking the
 * digits at the front of each part, and is then laid over a list of columns that already exists.
 * Columns therefore have to be parsed before loadHeader can reorder them, and toText writes the
 * form that loadHeader reads.
 */
#include "Halvane/Frame/HeaderData.h"

#include <fmt/format.h>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"

namespace {

// A whole non-negative decimal number of at most nine digits.
bool readNumber(std::wstring_view text, int32_t& out) {
    // Nine digits give at most 999999999, which fits int32_t; a tenth could overflow the sum
    // below.
    if (text.empty() || text.size() > 9) return false;
    int32_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        value = value * 10 + (c - L'0');
    }
    out = value;
    return true;
}

// The decimal digits at the front of `text` (at most nine); none when it
// does not start with a digit.
std::optional<int32_t> leadingNumber(std::string_view text) {
    // Reading stops at the first other character: "120px" gives 120, "-5" gives no value.
    size_t digits = 0;
    int32_t value = 0;
    for (; digits < text.size() && digits < 9 && text[digits] >= '0' && text[digits] <= '9'; ++digits)
        value = value * 10 + (text[digits] - '0');
    if (digits == 0) return std::nullopt;
    return value;
}

constexpr int32_t kStoredWidthDefault = 28;

}  // namespace

std::vector<HeaderData> HeaderData::parse(std::wstring_view text) {
    std::vector<HeaderData> items;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find(L'|', start);
        if (end == std::wstring_view::npos) {
            VXLOG_WARN("column layout: unended item \"{}\"", to_utf8String(text.substr(start)));
            break;
        }
        const std::wstring_view item = text.substr(start, end - start);
        start = end + 1;
        std::wstring_view parts[6];
        size_t count = 0, from = 0;
        for (;;) {
            const size_t comma = item.find(L',', from);
            // Counting goes on past six while only six parts are kept, so a title containing a
            // comma makes seven parts and the item is refused.
            if (count < 6) parts[count] = item.substr(from, comma == std::wstring_view::npos ? item.npos : comma - from);
            ++count;
            if (comma == std::wstring_view::npos) break;
            from = comma + 1;
        }
        HeaderData h;
        int32_t numbers[5] = {};
        bool ok = count == 6;
        for (size_t i = 0; ok && i < 5; ++i) ok = readNumber(parts[i + 1], numbers[i]);
        // The three flags are stored as bytes; a larger number would be cut by the cast.
        if (!ok || numbers[2] > 255 || numbers[3] > 255 || numbers[4] > 255) {
            VXLOG_WARN("column layout: bad item \"{}\"", to_utf8String(item));
            continue;
        }
        h.title = std::wstring(parts[0]);
        h.field = numbers[0];
        h.width = numbers[1];
        for (int i = 0; i < 3; ++i) h.flags[i] = static_cast<uint8_t>(numbers[2 + i]);
        items.push_back(std::move(h));
    }
    return items;
}

std::string HeaderData::toText(const std::vector<HeaderData>& columns, size_t visible) {
    std::string text;
    for (size_t i = 0; i < visible && i < columns.size(); ++i)
        text += fmt::format("{},{}|", columns[i].field, columns[i].width);
    return text;
}

std::optional<size_t> HeaderData::loadHeader(std::vector<HeaderData>& columns, std::string_view stored) {
    // Marks go by position, not by field id: if two columns share an id, a second stored item with
    // that id takes the second column.
    std::vector<bool> placed(columns.size(), false);
    std::vector<HeaderData> shown;
    size_t start = 0;
    while (start < stored.size()) {
        size_t end = stored.find('|', start);
        // Unlike in parse, a last item without its bar still counts.
        if (end == std::string_view::npos) end = stored.size();
        const std::string_view item = stored.substr(start, end - start);
        start = end + 1;
        if (item.empty()) break;  // two bars in a row end the text
        const size_t comma = item.find(',');
        const std::optional<int32_t> field = leadingNumber(item.substr(0, comma));
        if (!field) continue;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (placed[i] || columns[i].field != *field) continue;
            placed[i] = true;
            HeaderData column = columns[i];
            const std::optional<int32_t> width =
                comma == std::string_view::npos ? std::nullopt : leadingNumber(item.substr(comma + 1));
            // With columns 1, 2, 3 and the text "3,50|1|", column 3 gets width 50 and column 1
            // gets 28; column 2 is appended below with its own width, and the result is 2.
            column.width = width.value_or(kStoredWidthDefault);
            shown.push_back(std::move(column));
            break;
        }
    }
    if (shown.empty()) {
        VXLOG_WARN("column layout: the stored layout \"{}\" names no column; the defaults stay", stored);
        return std::nullopt;
    }
    const size_t visible = shown.size();
    for (size_t i = 0; i < columns.size(); ++i)
        if (!placed[i]) shown.push_back(columns[i]);
    // The caller's list is replaced only here, after the last failing return.
    columns = std::move(shown);
    return visible;
}
