#pragma once
// Compound edits for a time of day and a calendar date: three numeric fields side by
// side with drawn separators. The time edit adds increment and decrement buttons that
// step the focused field. Callers read each field's number; composing HHMMSS or
// yyyymmdd is theirs.

#include "VXCtrl/Controls/ButtonSpin.h"
#include "VXCtrl/Controls/VXEditField.h"

class VXEditTimeBase : public VXUIBase, public VXButtonView::INotify, public VXEditField::IRow {
public:
    class Edit : public VXEditField {
    public:
        Edit(VXEditTimeBase* owner);
        // A click on the own time edit or its buttons keeps the focus here.
        bool shouldKillFocus(VXUIBase* target, uint32_t code) override;

    private:
        VXEditTimeBase* m_owner;
    };

    explicit VXEditTimeBase(VXUIBase* parent);

    // hour = value / 10000 mod 256, minute = value / 100 mod 100, second = value mod 100.
    void setTime(int32_t hhmmss);
    void onButtonClicked(VXButtonView* button) override;
    bool killFocus() override;
    void onPaint(VXDC& dc, const RECT& clip) override;
    void onSize() override;
    SIZE getSize(int32_t width, int32_t height) override;

    VXEditField* nextField(VXEditField* from) override;
    VXEditField* prevField(VXEditField* from) override;

    virtual VXButtonView& incButton() = 0;
    virtual VXButtonView& decButton() = 0;

    Edit hour, minute, second;

protected:
    // Width of the CJK character in the field font, and the field padding.
    int32_t charWidth();
    int32_t padding();

private:
    Edit* focusedField();
};

template <class BI, class BD>
class VXEditTimeT : public VXEditTimeBase {
public:
    explicit VXEditTimeT(VXUIBase* parent) : VXEditTimeBase(parent), m_inc(this, this), m_dec(this, this) {
        hour.setRange(0, 23);
        minute.setRange(0, 59);
        second.setRange(0, 59);
    }
    VXButtonView& incButton() override { return m_inc; }
    VXButtonView& decButton() override { return m_dec; }

private:
    BI m_inc;  // member children
    BD m_dec;
};

using VXEditTime = VXEditTimeT<ButtonIncUp, ButtonDecDown>;

class VXEditDate : public VXUIBase, public VXEditField::IRow {
public:
    using Edit = VXEditField;

    // The fields show the date's parts first and get their ranges afterwards, so a part
    // outside them stays until the field next checks its range.
    VXEditDate(VXUIBase* parent, int32_t yyyymmdd);

    bool setFocus() override { return year.setFocus(); }
    bool killFocus() override;
    void onPaint(VXDC& dc, const RECT& clip) override;
    void onSize() override;
    SIZE getSize(int32_t width, int32_t height) override;

    VXEditField* nextField(VXEditField* from) override;
    VXEditField* prevField(VXEditField* from) override;

    Edit year, month, day;

private:
    int32_t charWidth();
    int32_t padding();
};
