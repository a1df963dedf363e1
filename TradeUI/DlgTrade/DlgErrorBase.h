#pragma once
// The body shared by the order boxes (the confirmation and the risk refusal): coloured
// lines wrapped to the box, the warning icon beside them, the box's text and warning
// colours. Drawn in the toolkit's confirmation window like the message boxes; the lines
// wrap once the window's DPI is known (when the window asks for its size).

#include <memory>

#include "TradeUI/DlgTrade/MsgColorLines.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"

// Sizes of the order boxes in 96-DPI units: the box width, its side margins, the icon's
// column with the gap after it, and the gap between lines.
namespace OrderBoxLayout {
constexpr int kBoxWidth = 440, kMargin = 20, kIconColumn = 25, kIconGap = 10, kLineGap = 8;
}

// Close codes of the order boxes. Only Ok confirms; the window's close box gives Closed,
// which no caller takes for either button.
namespace OrderBoxResult {
constexpr int Ok = DlgResult::Yes, Cancel = DlgResult::Dismiss, Closed = 8;
}

// The order boxes' window: as the message boxes', but its close box answers Closed.
class DlgOrderBoxWnd : public VXDlgWndModal<VXWndConfirm> {
public:
    using VXDlgWndModal::VXDlgWndModal;
    bool onClose() override {
        closeWnd(OrderBoxResult::Closed);
        return false;
    }
};

class DlgErrorBase : public DlgConfirmBase {
public:
    explicit DlgErrorBase(MsgColorLines lines);

    // The icon at the top of a 25-wide column at the rectangle's left, then the pieces
    // from the icon's right edge plus the gap (drawLines). Returns the rectangle after
    // the last line, its left edge where the lines start.
    RECT drawIconLines(VXDC& dc, const RECT& start, int iconGap, int lineHeight, int lineGap,
                       const std::vector<ColorLinePiece>& pieces, VXColor defaultColor);

    const MsgColorLines& lines() const { return m_lines; }

protected:
    // Full-width characters in `width96` (96-DPI units) at the window's DPI, at least 1.
    int wrapChars(int width96) const;
    // Wraps the lines the first time it is asked (the derived box wraps its own lists).
    virtual void wrap();
    void ensureWrapped();
    // (line height + 8) × n − 8, scaled; 0 without lines.
    int contentHeight(int n) const;
    // The text block's top in a client area of that height.
    int blockTop(int content) const;
    // 440 wide, max(150, 26 + 3 × 10 + content) high.
    SIZE boxSize(int content) const;

    VXColor textColor() const;
    VXColor warningColor() const;
    const VXBitmap* icon() const override { return m_icon.get(); }

    MsgColorLines m_lines;

private:
    std::shared_ptr<VXBitmap> m_icon;
    bool m_wrapped = false;
};
