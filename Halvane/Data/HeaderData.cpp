/*
 * Parses column lists into owned column records and keeps them as one vector split in two: visible
 * columns first, hidden ones after. Default lists come in through loadList and parseField; a
 * stored layout is then merged by loadHeader, which regroups the existing columns and creates
 * none, so the defaults must be loaded first. Both paths end in addCol, which keeps m_visible (the
 * split point) and m_totalWidth in step with the vector. The later edits by width, position or
 * visibility must uphold the same two figures, and toText writes the visible part back in the form
 * loadHeader reads.
 */
#include "Halvane/Data/HeaderData.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "Halvane/Configure/Configs.h"
#include "Include/VXBase.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXCtrl/IMainWndNotify.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXUtility/Json/JValueMut.h"

namespace {

// The decimal integer at the front of `text` (an optional minus sign, then
// digits), saturated at the 32-bit bounds; none without a digit.
std::optional<int32_t> leadingNumber(std::string_view text) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++i;
    const size_t first = i;
    int64_t value = 0;
    // The value stops growing at 2147483648, one above the 32-bit maximum, so the 64-bit product
    // cannot overflow on a long digit run and -2147483648 stays reachable after negation. Parsing
    // ends at the first non-digit: "70px" gives 70.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{std::numeric_limits<int32_t>::max()} + 1);
    if (i == first) return std::nullopt;
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// A width within the bounds a header can show; a record when it had to move.
int32_t clampWidth(int32_t width, std::string_view where) {
    // Callers must keep the returned width, not their own; where serves the record alone.
    const int32_t clamped = std::clamp(width, HeaderField::kMinWidth, HeaderField::kMaxWidth);
    if (clamped != width) VXLOG_WARN("column layout: width {} in \"{}\" clamped to {}", width, where, clamped);
    return clamped;
}

// The next "|"-separated segment of `text` from `pos`; pos moves past it.
std::string_view nextSegment(std::string_view text, size_t& pos) {
    size_t end = text.find('|', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view segment = text.substr(pos, end - pos);
    // This may land one past the end, so callers loop while pos is below the size. For "a|b" pos
    // goes 0, 2, 4; for "a|" it stops at 2, and the closing bar yields no empty segment.
    pos = end + 1;
    return segment;
}

struct ListField {
    HeaderFieldPtr field;
    bool visible = true;
};

// One column of a field list; each field read from its own segment, a missing
// one taking its default.
ListField parseField(std::string_view segment, bool utf8) {
    std::string_view parts[6];
    size_t count = 0;
    // At most six parts are cut. The sixth also ends at its comma, so further fields are dropped.
    for (size_t from = 0; count < 6;) {
        const size_t comma = segment.find(',', from);
        parts[count++] = segment.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from);
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    // A present field that is no number takes the default too, with a record.
    auto number = [&](size_t index, int32_t fallback) {
        // Only a missing field is silent. In "x,,60" the second field is present but empty, so the
        // id becomes 0 and a record is written.
        if (index >= count) return fallback;
        if (const std::optional<int32_t> n = leadingNumber(parts[index])) return *n;
        VXLOG_WARN("column layout: field {} of \"{}\" is no number", index + 1, segment);
        return fallback;
    };
    auto byte = [&](size_t index) {
        const int32_t n = number(index, 0);
        if (n >= 0 && n <= 255) return static_cast<uint8_t>(n);
        VXLOG_WARN("column layout: field {} of \"{}\" is beyond a byte", index + 1, segment);
        return uint8_t{0};
    };

    ListField out{std::make_unique<HeaderField>(), true};
    HeaderField& f = *out.field;
    std::wstring caption = utf8 ? to_wideFromUtf8(parts[0]) : to_wide(parts[0]);
    // The caption is dropped whole rather than cut; the column itself is still created.
    if (caption.size() <= HeaderField::kMaxCaption) f.caption = std::move(caption);
    f.id = number(1, 0);
    // The default of 28 already lies within 8 and 2000, so a missing width needs no clamp.
    f.width = count > 2 ? clampWidth(number(2, HeaderField::kDefaultWidth), segment) : HeaderField::kDefaultWidth;
    f.align = byte(3);
    f.attr = byte(4);
    // Any number but 0 shows the column, and so does a missing field.
    out.visible = number(5, 1) != 0;
    return out;
}

}  // namespace

bool isInvalidValue(double value) { return !isValidNumber(value); }

void HeaderData::restoreHeaderData() { VX_ASSERT_FAIL(); }

const char* HeaderData::getFieldsStr(const char* headerKey) { return Configs::getInstance().getFieldsStr(headerKey); }

void HeaderData::loadHeaderT(const char* list) { loadList(list, true); }

void HeaderData::loadHeaderTA(const char* list) { loadList(list, false); }

void HeaderData::loadList(const char* list, bool utf8) {
    // Clearing comes before the null check, so a null list leaves an empty layout, not the
    // previous one.
    clear();
    if (!list) {
        VX_ASSERT_FAIL();
        return;
    }
    const std::string_view text(list);
    const bool showCommission = Configs::getInstance().showCommission;
    for (size_t pos = 0; pos < text.size();) {
        const std::string_view segment = nextSegment(text, pos);
        if (segment.empty()) break;  // two bars in a row end the list
        ListField parsed = parseField(segment, utf8);
        // The column is left out altogether rather than hidden, so neither a stored layout nor a
        // toggle can bring it back until the list is loaded again.
        if (parsed.field->id == kCommissionFieldId && !showCommission) continue;
        addCol(std::move(parsed.field), parsed.visible);
    }
}

bool HeaderData::loadHeader(std::string_view stored) {
    if (m_cols.empty()) VX_ASSERT_FAIL();  // nothing can match
    // The columns move into a pool while m_visible and m_totalWidth keep their old values; the
    // failure path below relies on that to put everything back by returning the pool alone.
    std::vector<HeaderFieldPtr> pool = std::move(m_cols);
    m_cols.clear();
    std::vector<HeaderFieldPtr> shown;
    for (size_t pos = 0; pos < stored.size();) {
        const std::string_view segment = nextSegment(stored, pos);
        if (segment.empty()) break;
        const size_t comma = segment.find(',');
        // Without a comma the substring is the whole segment, so "138" still names a column and
        // then gets the default width of 28.
        const std::optional<int32_t> id = leadingNumber(segment.substr(0, comma));
        if (!id) continue;
        // The null test is needed because columns already taken leave empty pointers behind. An id
        // named twice therefore finds nothing the second time, unless the defaults hold another
        // column with that id.
        const auto it = std::find_if(pool.begin(), pool.end(), [&](const HeaderFieldPtr& f) { return f && f->id == *id; });
        if (it == pool.end()) continue;
        const std::optional<int32_t> width =
            comma == std::string_view::npos ? std::nullopt : leadingNumber(segment.substr(comma + 1));
        (*it)->width = width ? clampWidth(*width, segment) : HeaderField::kDefaultWidth;
        shown.push_back(std::move(*it));  // leaves a hole in the pool, skipped by later ids
    }
    // Nothing was taken here, so the pool has no holes and no width was changed.
    if (shown.empty()) {
        VXLOG_WARN("column layout: the stored layout \"{}\" names no column; the defaults stay", stored);
        m_cols = std::move(pool);
        return false;
    }
    // addCol counts from these figures and inserts at m_visible, so both must be zero before the
    // columns return.
    m_visible = 0;
    m_totalWidth = 0;
    for (HeaderFieldPtr& f : shown) addCol(std::move(f), true);
    for (HeaderFieldPtr& f : pool)
        if (f) addCol(std::move(f), false);
    return true;
}

std::string HeaderData::toText() const {
    std::string text;
    // Two visible columns give "138,80|8201,60|". Hidden columns are not written, so their widths
    // and order come from the defaults at the next load.
    for (uint32_t i = 0; i < m_visible; ++i) fmt::format_to(std::back_inserter(text), "{},{}|", m_cols[i]->id, m_cols[i]->width);
    return text;
}

void HeaderData::save(JObjMut& obj) const { obj.addStr("q", toText()); }

void HeaderData::setColWidth(uint32_t index, int32_t width) {
    if (index >= m_cols.size()) {
        VX_ASSERT_FAIL();
        return;
    }
    HeaderField& f = *m_cols[index];
    width = clampWidth(width, "setColWidth");
    if (index < m_visible) {
        // The sum runs in 64 bits because the change may be negative: 200 in total with a column
        // going from 70 to 50 gives 180. The column must still hold its old width here, so it is
        // assigned afterwards.
        m_totalWidth = static_cast<uint32_t>(static_cast<int64_t>(m_totalWidth) + width - f.width);
    } else {
        VX_ASSERT_FAIL();  // a hidden column has no border to drag
    }
    f.width = width;
    IMainWndNotify::layoutChanged();
}

bool HeaderData::moveCol(uint32_t from, uint32_t to) {
    if (from == to || from >= m_cols.size() || to >= m_cols.size()) return false;
    // Crossing into the other region would show or hide a column without
    // counting it: keep the target within the moved column's own region.
    if (from < m_visible) {
        // m_visible is at least 1 in this branch, so the subtraction cannot wrap. With three
        // visible columns of five, a move from 1 to 4 becomes 1 to 2.
        to = std::min(to, m_visible - 1);
    } else {
        to = std::max(to, m_visible);
    }
    // The clamp can bring the target back to the start, as 2 to 4 becomes 2 to 2 with three
    // visible columns; nothing moves and no notice is sent.
    if (from == to) return false;
    HeaderFieldPtr moved = std::move(m_cols[from]);
    m_cols.erase(m_cols.begin() + from);
    // to is the final index, counted after the removal: moving 0 to 2 in A, B, C gives B, C, A.
    m_cols.insert(m_cols.begin() + to, std::move(moved));
    IMainWndNotify::layoutChanged();
    return true;
}

bool HeaderData::toggleColItemVisible(uint32_t index) {
    if (index >= m_cols.size()) {
        VX_ASSERT_FAIL();
        return false;
    }
    HeaderFieldPtr col = std::move(m_cols[index]);
    m_cols.erase(m_cols.begin() + index);
    const bool show = index >= m_visible;
    if (show) {
        // The total follows the column in both branches, since it covers visible columns only.
        m_totalWidth += static_cast<uint32_t>(col->width);
        m_cols.insert(m_cols.begin() + m_visible, std::move(col));
        ++m_visible;
    } else {
        m_totalWidth -= static_cast<uint32_t>(col->width);
        // The count drops before the insertion, because after the erase the first hidden slot is
        // one lower. Inserting at the old count would put the column second among the hidden ones.
        --m_visible;
        m_cols.insert(m_cols.begin() + m_visible, std::move(col));
    }
    IMainWndNotify::layoutChanged();
    return show;
}

void HeaderData::calcHeadContentMaxWidths(std::vector<int32_t>& widths, const VXFont& font) const {
    if (widths.size() < m_visible) widths.resize(m_visible, 0);
    // Measured at 96 DPI to match the unit of the column widths. Without a font the caption counts
    // as 0 and the caller's width stands.
    const VXFontRes* res = font.getFont(96);
    for (uint32_t i = 0; i < m_visible; ++i) {
        const std::wstring& caption = m_cols[i]->caption;
        const int32_t w = caption.empty() || !res ? 0 : res->getTextSize(caption.c_str()).cx;
        widths[i] = std::max(widths[i], w);
    }
}

void HeaderData::clear() {
    m_cols.clear();
    m_visible = 0;
    m_totalWidth = 0;
}

void HeaderData::addCol(HeaderFieldPtr field, bool visible) {
    if (!field) {
        VX_ASSERT_FAIL();
        return;
    }
    if (visible) {
        m_totalWidth += static_cast<uint32_t>(field->width);
        // m_visible is the index of the first hidden column, so inserting there appends to the
        // visible ones and shifts the hidden ones back.
        m_cols.insert(m_cols.begin() + m_visible, std::move(field));
        ++m_visible;
    } else {
        m_cols.push_back(std::move(field));
    }
}

int32_t HeaderData::findCol(int32_t id) const {
    for (size_t i = 0; i < m_cols.size(); ++i)
        if (m_cols[i]->id == id) return static_cast<int32_t>(i);
    return -1;
}

THeaderData::THeaderData(uint8_t group) : m_group(group) {
    // The group indexes both the key table and the built-in lists, so a value beyond them falls
    // back to group 0.
    if (m_group >= std::size(kGroupKeys)) {
        VX_ASSERT_FAIL();
        m_group = 0;
    }
}

void THeaderData::restoreHeaderData() {
    // The columns a configuration without the T-quote's field lists still shows.
    static constexpr const char* kBuiltIn[4] = {
        ("最新价,138,70,2,0,1|涨跌,8201,60,2,0,1|买价,2015,70,2,0,1|买量,2016,50,2,0,1|卖价,2025,70,2,0,1|"
         "卖量,2026,50,2,0,1|成交量,113,60,2,0,1|持仓量,2008,60,2,0,1|"),
        "涨幅,8200,60,2,0,1|昨结,499,70,2,0,1|今开,2003,70,2,0,1|最高,2004,70,2,0,1|最低,2005,70,2,0,1|",
        "波动率%,8142,70,2,0,1|合约单位,8154,60,2,0,1|",
        "代码,63,110,1,0,1|名称,64,130,1,0,1|行权方式,8155,60,2,0,1|",
    };
    loadHeaderT(getFieldsStr(kGroupKeys[m_group]));
    // The test counts hidden columns too: a configured list whose columns are all hidden is kept,
    // and the built-in list steps in only when no column was loaded.
    if (getItemCount() == 0) loadHeaderT(kBuiltIn[m_group]);
}
