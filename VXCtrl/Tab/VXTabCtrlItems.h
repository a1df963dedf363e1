#pragma once
// The item list of a tab strip: text, width in 96-DPI units and an untyped data pointer
// per tab, in tab order, with the sum of all widths kept for the arrow test. The data
// pointers belong to the list's user (the tab proxy stores each tab's view there).
// Out-of-range indexes write one "assert" record and change nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class VXTabCtrlItems {
public:
    // A tab text holds at most 31 characters (32 units with the terminator).
    static constexpr size_t kMaxText = 31;

    struct Item {
        std::wstring text;
        int32_t width = 0;
        void* data = nullptr;
    };

    // Appends a tab with no data; a negative width counts as 0.
    void addItem(std::wstring_view text, int32_t width);
    void setItemText(int index, std::wstring_view text);
    void setItemData(int index, void* data);
    // Removes a tab. `cur` (the strip's current index) moves to the last tab when it is
    // now past the end, -1 when no tab is left. False for an index past the list.
    bool delItem(int index, int32_t& cur);
    // Moves a tab to another place, the others keeping their order; `cur` keeps pointing
    // at the same tab.
    void moveItem(int from, int to, int32_t& cur);
    // Empties the list: sum 0, current index -1.
    void clearItems(int32_t& cur);

    int32_t getItemWidth(int index) const;  // 0 out of range
    void* getItemData(int index) const;     // null out of range
    std::wstring getItemText(int index) const;
    int getItemCount() const { return static_cast<int>(m_items.size()); }
    int64_t getWidthSum() const { return m_widthSum; }
    // Widths in pixels at a scale, in tab order (the drag cache).
    std::vector<int32_t> pixelWidths(double scale) const;

private:
    bool inRange(int index) const { return index >= 0 && index < getItemCount(); }

    std::vector<Item> m_items;
    int64_t m_widthSum = 0;
};
