#pragma once
// Labels: a text drawn in a label style with a fixed text format. Formats in use:
// 0x824 (one line, vertically centred, no prefix), 0x826 (the same, right-aligned),
// 0x2010 (word-wrapped, edit-control line breaking), 0.

#include <string>

#include "VXCtrl/Controls/VXButtonView.h"

class VXLabelView : public VXUIBase {
public:
    // The theme's label slot.
    explicit VXLabelView(VXUIBase* parent = nullptr);

    void onPaint(VXDC& dc, const RECT& clip) override;
    // The extent of the text in the label's font.
    SIZE getSize(int32_t width, int32_t height) override;

    const LabelStyle* labelStyle() const { return m_labelStyle; }
    void setLabelStyle(const LabelStyle* style);

protected:
    virtual const wchar_t* text() const = 0;
    virtual int textLength() const = 0;
    virtual UINT format() const = 0;

    const LabelStyle* m_labelStyle = nullptr;  // in the theme
};

template <UINT Format>
class VXLabelText : public VXLabelView {
public:
    using VXLabelView::VXLabelView;
    void setText(std::wstring text) {
        m_text = std::move(text);
        repaint();
    }
    const std::wstring& getText() const { return m_text; }

protected:
    const wchar_t* text() const override { return m_text.c_str(); }
    int textLength() const override { return static_cast<int>(m_text.size()); }
    UINT format() const override { return Format; }

private:
    std::wstring m_text;
};

template <FixedStringT Text, UINT Format>
class VXLabelConstT : public VXLabelView {
public:
    using VXLabelView::VXLabelView;

protected:
    const wchar_t* text() const override { return Text.text; }
    int textLength() const override { return static_cast<int>(sizeof(Text.text) / sizeof(wchar_t)) - 1; }
    UINT format() const override { return Format; }
};

// A constant unit or caption beside a control, as wide as its text (getSize), single
// line, vertically centred, no prefix processing.
template <FixedStringT Text>
class VXLabelContentConstT : public VXLabelConstT<Text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX> {
public:
    using VXLabelConstT<Text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX>::VXLabelConstT;
};

// A compile-time text given at construction.
template <UINT Format>
class VXLabelConstTextT : public VXLabelView {
public:
    VXLabelConstTextT(const wchar_t* text, VXUIBase* parent = nullptr)
        : VXLabelView(parent), m_text(text ? text : L"") {}

protected:
    const wchar_t* text() const override { return m_text; }
    int textLength() const override { return -1; }
    UINT format() const override { return Format; }

private:
    const wchar_t* m_text;
};
