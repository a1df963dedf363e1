#pragma once
// The drop-down lists of the shortcut grid: the action of a row, and for the
// action that sends an order its direction and open/close flag. Each row of a
// list stands for one stored value; the row's current value carries the mark.

#include <cstdint>
#include <span>
#include <string>

#include "VXCtrl/List/VXComboBoxListCheck.h"

class ListKeyboardChoices : public VXComboBoxListCheck {
public:
    struct Choice {
        const wchar_t* text;
        uint8_t value;
    };

    ListKeyboardChoices(VXUIBase* parent, VXListView::INotify* listener, std::span<const Choice> choices)
        : VXComboBoxListCheck(parent, listener), m_choices(choices) {}

    // The value of a row; false for a row beyond the list.
    bool valueAt(int32_t row, uint8_t& value) const {
        if (row < 0 || static_cast<size_t>(row) >= m_choices.size()) return false;
        value = m_choices[static_cast<size_t>(row)].value;
        return true;
    }
    void setCurValue(uint8_t value) { m_cur = value; }

    int32_t getRowCount() override { return static_cast<int32_t>(m_choices.size()); }
    std::wstring getRowText(int32_t row) override {
        return row >= 0 && static_cast<size_t>(row) < m_choices.size() ? m_choices[static_cast<size_t>(row)].text
                                                                       : L"";
    }
    bool isRowChecked(int32_t row) override {
        uint8_t v = 0;
        return valueAt(row, v) && v == m_cur;
    }
    int32_t getCurRow() override {
        for (int32_t r = 0; r < getRowCount(); ++r)
            if (isRowChecked(r)) return r;
        return -1;
    }

private:
    std::span<const Choice> m_choices;
    uint8_t m_cur = 0;
};

// Actions 1 to 13 ("无" is not offered: a row without an action is only ever new).
class ListTradeKeyboardActions : public ListKeyboardChoices {
public:
    ListTradeKeyboardActions(VXUIBase* parent, VXListView::INotify* listener);
};

class ListDirTypes : public ListKeyboardChoices {
public:
    static constexpr Choice kChoices[] = {{L"买", '0'}, {L"卖", '1'}};
    ListDirTypes(VXUIBase* parent, VXListView::INotify* listener) : ListKeyboardChoices(parent, listener, kChoices) {}
};

class ListOCTypes : public ListKeyboardChoices {
public:
    static constexpr Choice kChoices[] = {{L"开仓", '0'}, {L"平仓", '1'}};
    ListOCTypes(VXUIBase* parent, VXListView::INotify* listener) : ListKeyboardChoices(parent, listener, kChoices) {}
};
