#pragma once
// Column layouts. Every grid and column header takes its columns from one
// HeaderData: which columns exist, in which order they stand, which are
// visible and how wide each is. It is filled from the grid's default field
// list ("Report.json" under the grid's header key, or a list built into the
// program) and then overlaid by what the user left last time, which the grid
// keeps in its panel object of the window layout under "q".
//
// Field list: columns separated by "|", each "caption,id,width,alignment,
// attribute,visible"; a missing trailing field takes its default.
// Stored layout ("q"): "id,width|" per visible column, in display order.
//
// Every change the user makes here (width, order, visibility) tells the main
// window that its layout changed. UI thread only; no locks.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class JObjMut;
class VXFont;

// One column definition, owned by its HeaderData.
struct HeaderField {
    static constexpr size_t kMaxCaption = 31;  // characters; a longer caption stays empty
    static constexpr int32_t kDefaultWidth = 28;
    // Widths outside these bounds are clamped with a record.
    static constexpr int32_t kMinWidth = 8;
    static constexpr int32_t kMaxWidth = 2000;

    std::wstring caption;
    int32_t id = 0;                  // field id; the grid maps it to the value it shows
    int32_t width = kDefaultWidth;   // 96-DPI units
    uint8_t align = 0;               // 1 left, 2 right, any other value centred
    uint8_t attr = 0;                // kept with the column; nothing acts on it
};
using HeaderFieldPtr = std::unique_ptr<HeaderField>;

// The field id shown only when the edition profile's "ShowCommission" is on.
inline constexpr int32_t kCommissionFieldId = 182;

// True when a figure is not a value to show: beyond ±1e18, infinite, not a
// number, or the smallest normal double that the models store for a figure not
// available yet. 0 is valid.
bool isInvalidValue(double value);

class HeaderData {
public:
    HeaderData() = default;
    virtual ~HeaderData() = default;
    HeaderData(const HeaderData&) = delete;
    HeaderData& operator=(const HeaderData&) = delete;

    // Reloads the grid's defaults; only a grid knows them, so the base writes
    // an "assert" record.
    virtual void restoreHeaderData();
    // Shows a hidden column at the end of the visible ones, or hides a visible
    // one at the front of the hidden ones; true when it became visible.
    virtual bool toggleColItemVisible(uint32_t index);

    // The default field list of a header key in the report configuration
    // ("" when it has none); the toolkit's loaders look keys up here.
    static const char* getFieldsStr(const char* headerKey);

    // Replaces all columns by those of a field list, captions read as UTF-8
    // (lists from "Report.json"). Null: no columns, with a record.
    void loadHeaderT(const char* list);
    // The same for lists built into the program, captions in the system code page.
    void loadHeaderTA(const char* list);
    // Merges a stored layout: the columns it names, in its order, with its
    // widths, become the visible ones; the rest follow hidden. Ids that name
    // no column, or one already placed, are skipped. A text that names no
    // column at all changes nothing and returns false with a record: it would
    // leave the grid with nothing to show.
    bool loadHeader(std::string_view stored);
    // The stored layout text of the visible columns.
    std::string toText() const;
    // Adds "q" with toText.
    void save(JObjMut& obj) const;

    // index over all columns.
    void setColWidth(uint32_t index, int32_t width);
    // Moves one column; the target is kept within the moved column's own
    // region (visible or hidden), so a move never changes what is shown.
    bool moveCol(uint32_t from, uint32_t to);
    // Raises widths[i] to the caption width (96-DPI units) of visible column i;
    // a shorter vector is first extended with zeros to the visible count.
    void calcHeadContentMaxWidths(std::vector<int32_t>& widths, const VXFont& font) const;
    void clear();
    // A visible column goes to the end of the visible ones, a hidden one to the
    // end of the list.
    void addCol(HeaderFieldPtr field, bool visible);

    // All columns, hidden ones included (a header's column count is the visible count).
    size_t getItemCount() const { return m_cols.size(); }
    uint32_t getVisibleCount() const { return m_visible; }
    uint32_t getTotalWidth() const { return m_totalWidth; }
    // Null beyond the columns.
    const HeaderField* getCol(size_t index) const { return index < m_cols.size() ? m_cols[index].get() : nullptr; }
    // The index of the first column with the id, or -1.
    int32_t findCol(int32_t id) const;

private:
    void loadList(const char* list, bool utf8);

    std::vector<HeaderFieldPtr> m_cols;  // the visible ones first, in display order
    uint32_t m_visible = 0;
    uint32_t m_totalWidth = 0;           // of the visible columns
};

// A column layout of the option T-quote: one of its four column groups (0 to
// 3), whose defaults restoreHeaderData reloads: the configuration's field list
// of the group, else the program's own.
class THeaderData : public HeaderData {
public:
    // The header keys of the groups, in group order.
    static constexpr const char* kGroupKeys[4] = {"TReportQuote", "TReportIndex", "TReportRisk", "TReportInfo"};

    explicit THeaderData(uint8_t group = 0);
    void restoreHeaderData() override;
    uint8_t group() const { return m_group; }

private:
    uint8_t m_group;
};
