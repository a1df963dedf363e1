#pragma once
// One field of a compound edit (hours, minutes, seconds; year, month, day): a numeric
// edit whose typing restarts the field when the value would pass its maximum, and
// whose separator key and Left/Right arrows move the focus along its row of fields.

#include <vector>

#include "VXCtrl/Controls/VXEditNumeric.h"

class VXEditField : public VXEditNumeric {
public:
    // The compound edit the field belongs to; it answers which field comes next.
    class IRow {
    public:
        virtual VXEditField* nextField(VXEditField* from) = 0;
        virtual VXEditField* prevField(VXEditField* from) = 0;

    protected:
        ~IRow() = default;
    };

    // The row is not owned: the field is a member of it. sep is the key that moves on.
    VXEditField(VXUIBase* parent, IRow* row, wchar_t sep);

    bool insertChar(wchar_t ch) override;
    void onChar(wchar_t ch) override;
    void onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) override;

    // Writes a two-digit value without notice, caret or scroll update.
    void setTwoDigits(int32_t value);

protected:
    IRow* row() const { return m_row; }

private:
    IRow* m_row;
    wchar_t m_sep;
};

// Lays views out left to right inside rect: each at its preferred width for the rect's
// height (width -1) or at the given width, gap pixels apart.
void layoutRow(const std::vector<VXUIBase*>& views, const RECT& rect, int32_t width, int32_t gap);
