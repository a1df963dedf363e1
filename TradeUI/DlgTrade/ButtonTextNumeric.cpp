/*
 * Formats prices for the order buttons and paints the two-part button, with the label left of a
 * separator and the price right of it in the theme's numeric font.
 */
#include "TradeUI/DlgTrade/ButtonTextNumeric.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

std::wstring priceButtonText(double price, uint8_t decimals) {
    // The no-price marker is itself a finite double, so it is compared by value; formatted, it
    // would print hundreds of digits.
    if (!isValidSPLPrice(price) || price == kNoButtonPrice) return L"--";
    // The instrument's decimals set the places: 3512.5 with 2 decimals gives "3512.50".
    return fmt::format(L"{:.{}f}", price, decimals);
}

void ButtonTextNumericLR::onPaint(VXDC& dc, const RECT&) {
    const ButtonStyle* s = buttonStyle();
    if (!s) return;
    const RECT r = getRect();
    const float k = scaleX();
    // States are tried in the order disabled, pressed, hot. A state whose colour is none falls
    // through, so a disabled button without its own colour can still take the pressed one.
    const auto pick = [&](VXColor disabled, VXColor pressed, VXColor hot, VXColor normal) {
        if (isDisabled() && !disabled.isNone()) return disabled;
        if (isPressed() && !pressed.isNone()) return pressed;
        if (isHot() && !hot.isNone()) return hot;
        return normal;
    };
    const VXColor bk = pick(s->bkDisabled, s->bkPressed, s->bkHot, s->background);
    if (!bk.isNone()) dc.drawRoundRect(r, 9, 9, VXBrush{bk});
    const VXColor border = isDisabled() && !s->frameDisabled.isNone() ? s->frameDisabled
                           : isPressed() && !s->framePressed.isNone() ? s->framePressed
                                                                      : s->frame;
    if (!border.isNone()) dc.drawRoundFrame(r, 9, 9, VXPen{border, 1.0f});
    const VXFontRes* font = s->font.getFont(dpi());
    const int32_t cjk = font ? const_cast<VXFontRes*>(font)->getCJKCharSize().cx : 0;
    // The label gets room for two CJK characters plus 16 scaled units: characters 14 pixels wide
    // at scale 1 put the separator 44 pixels from the left edge.
    const int32_t sep = r.left + 2 * cjk + static_cast<int32_t>(16 * k);
    if (!border.isNone())
        dc.drawLine(sep, r.top + static_cast<int32_t>(8 * k), sep, r.bottom - static_cast<int32_t>(8 * k), border);
    dc.setTextColor(isDisabled() && !s->textDisabled.isNone() ? s->textDisabled : s->text);
    const VXFontRes* old = dc.selectFont(font);
    RECT left{r.left, r.top, sep, r.bottom};
    dc.drawTextW(label(), -1, &left, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    const VXUITheme* theme = getCurrentTheme();
    if (theme) dc.selectFont(theme->numericFont.getFont(dpi()));
    const std::wstring right = rightText();
    RECT price{sep + static_cast<int32_t>(8 * k), r.top, r.right - static_cast<int32_t>(4 * k), r.bottom};
    dc.drawTextW(right.c_str(), static_cast<int>(right.size()), &price, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The caller's font goes back into the context, whichever of the two fonts was selected last.
    dc.selectFont(old);
}
