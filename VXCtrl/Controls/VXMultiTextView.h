#pragma once
// A read-only block of text split into lines at line feeds, drawn top-down without
// wrapping. The view does not copy the text: the string given to setText must stay
// alive and unchanged while the view shows it. The scrolling form adds a vertical and
// a horizontal bar that appear only when the text does not fit.

#include <cstdint>
#include <vector>

#include "VXCtrl/Scroll/VXScrollBarVert.h"
#include "VXCtrl/VXUIBase.h"

struct TextStyle;

class VXMultiTextView : public VXUIBase {
public:
    explicit VXMultiTextView(VXUIBase* parent = nullptr);

    // Splits the text (null: none) and answers the widest line's width in pixels.
    virtual int32_t setText(const wchar_t* text);

    virtual RECT getTextRect() { return getRect(); }
    virtual int32_t getFirstLine() { return 0; }
    virtual int32_t getOffsetY() { return 0; }
    virtual int32_t getOffsetX() { return 0; }

    void onPaint(VXDC& dc, const RECT& clip) override;

    struct Line {
        const wchar_t* text;  // inside the caller's string
        int32_t length;
    };
    const std::vector<Line>& lines() const { return m_lines; }
    const TextStyle* textStyle() const { return m_textStyle; }
    // Another style of the theme (the monospace one, for statements).
    void setTextStyle(const TextStyle* style);

protected:
    int dpi() const;
    // The height of one line: the extent of "中" in the style font.
    int32_t lineHeight() const;

private:
    std::vector<Line> m_lines;
    const TextStyle* m_textStyle = nullptr;  // in the theme
};

class VXMultiTextViewScroll : public VXMultiTextView, public VXScrollBarBase::INotify {
public:
    explicit VXMultiTextViewScroll(VXUIBase* parent = nullptr);

    int32_t setText(const wchar_t* text) override;
    void layoutScrollBars();

    RECT getTextRect() override;
    int32_t getFirstLine() override;
    int32_t getOffsetY() override;
    int32_t getOffsetX() override;
    void onSize() override { layoutScrollBars(); }
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;
    void onScrollChanged(VXScrollBarBase* bar, int32_t pos) override;

    VXScrollBarVert& vertBar() { return m_vert; }
    VXScrollBarHorz& horzBar() { return m_horz; }

private:
    int32_t barThickness() const;

    VXScrollBarVert m_vert;  // member children
    VXScrollBarHorz m_horz;
    int32_t m_textWidth = 0;
};
