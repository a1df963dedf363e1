/*
 * Arranges, paints and routes focus for a time row and a date row, each made of three VXEditField
 * children with separators drawn in the gaps between them. Field positions and the preferred size
 * both come from the field font's character width and a padding scaled to the window, so onSize
 * and getSize must stay in step. The fields reach their neighbours through nextField and
 * prevField, which form a closed ring. In the time row a button press goes to the field that holds
 * the focus, and losing the focus is passed to that field before the base class handles it.
 */
#include "VXCtrl/Controls/VXEditTime.h"

#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/VXUITheme.h"

namespace {
constexpr UINT kSepFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;

// Without a window the scale is 1 and the DPI 96, so sizes can be worked out before the view is
// attached.
float scaleOf(const VXUIBase* v) { return v->getWnd() ? v->getWnd()->getScaleX() : 1.0f; }
int dpiOf(const VXUIBase* v) { return v->getWnd() ? static_cast<int>(v->getWnd()->getDpiX()) : 96; }

// editStyle() is called through a non-const reference, hence the cast. With no style or no font
// the width falls back to 12, so the layout never collapses to nothing.
int32_t fieldCharWidth(const VXUIBase* owner, const VXEditField& field) {
    const EditStyle* s = const_cast<VXEditField&>(field).editStyle();
    VXFontRes* font = s ? s->font.getFont(dpiOf(owner)) : nullptr;
    return font ? font->getCJKCharSize().cx : 12;
}

// The golden-section button width for a height.
int32_t buttonWidth(int32_t height) { return static_cast<int32_t>((height / 2) * 0.618 / 0.382); }

// Draws sep centred in the gap between two fields.
void drawSeparator(VXDC& dc, const VXUIBase& a, const VXUIBase& b, const wchar_t* sep) {
    // The gap takes its top and bottom from a alone, so b must lie to the right of a in the same
    // row.
    RECT gap{a.getRect().right, a.getRect().top, b.getRect().left, a.getRect().bottom};
    dc.drawTextW(sep, 1, &gap, kSepFormat);
}
}  // namespace

VXEditTimeBase::Edit::Edit(VXEditTimeBase* owner) : VXEditField(owner, owner, L':'), m_owner(owner) {}

bool VXEditTimeBase::Edit::shouldKillFocus(VXUIBase* target, uint32_t code) {
    if (target == m_owner || target == &m_owner->incButton() || target == &m_owner->decButton()) return false;
    return VXEditField::shouldKillFocus(target, code);
}

VXEditTimeBase::VXEditTimeBase(VXUIBase* parent) : VXUIBase(parent), hour(this), minute(this), second(this) {
    if (VXUITheme* theme = getCurrentTheme()) setStyle(&theme->numericEdit);
}

// Integer division splits the number: 93015 gives 93015 / 10000 = 9, 930 % 100 = 30 and 93015 %
// 100 = 15.
void VXEditTimeBase::setTime(int32_t hhmmss) {
    hour.setTwoDigits(hhmmss / 10000 % 256);
    minute.setTwoDigits(hhmmss / 100 % 100);
    second.setTwoDigits(hhmmss % 100);
    repaint();
}

VXEditTimeBase::Edit* VXEditTimeBase::focusedField() {
    for (Edit* e : {&hour, &minute, &second})
        if (e->isFocus()) return e;
    return nullptr;
}

VXEditField* VXEditTimeBase::nextField(VXEditField* from) {
    if (from == &hour) return &minute;
    if (from == &minute) return &second;
    // The second field wraps round to the hour, which closes the ring.
    return &hour;
}

VXEditField* VXEditTimeBase::prevField(VXEditField* from) {
    if (from == &hour) return &second;
    if (from == &second) return &minute;
    return &hour;
}

// A press on either button does not take the focus from a field (Edit::shouldKillFocus), so the
// field being edited is still found here. With none focused the hour is stepped, and any button
// other than the increment one steps down.
void VXEditTimeBase::onButtonClicked(VXButtonView* button) {
    Edit* field = focusedField();
    if (!field) field = &hour;
    field->setFocus();
    field->inc(button == &incButton() ? 1 : -1);
}

bool VXEditTimeBase::killFocus() {
    if (Edit* e = focusedField()) e->killFocus();
    return VXUIBase::killFocus();
}

int32_t VXEditTimeBase::charWidth() { return fieldCharWidth(this, hour); }
int32_t VXEditTimeBase::padding() { return static_cast<int32_t>(5 * scaleOf(this)); }

// Each field is w + p wide and followed by a gap of w / 2 for the separator. With w = 12, p = 5
// and left = 0 the fields span 0-17, 23-40 and 46-63.
void VXEditTimeBase::onSize() {
    const RECT r = getRect();
    const int32_t w = charWidth(), p = padding();
    int32_t x = r.left;
    for (Edit* e : {&hour, &minute, &second}) {
        e->setRect(RECT{x, r.top, x + w + p, r.bottom});
        x += w + p + w / 2;
    }
    const int32_t g = rectHeight(r) / 2;
    // Same formula as buttonWidth, which getSize uses to reserve this space; change both together.
    // A height of 26 gives g = 13 and bw = 21.
    const int32_t bw = static_cast<int32_t>(g * 0.618 / 0.382);
    incButton().setRect(RECT{r.right - bw, r.top, r.right, r.top + g});
    // The lower button runs to the bottom edge and so takes the odd pixel: a height of 27 splits
    // into 13 and 14.
    decButton().setRect(RECT{r.right - bw, r.top + g, r.right, r.bottom});
}

// The width argument is ignored. A zero height means the current height, or 26 scaled pixels if
// that is zero too. With w = 12, p = 5 and h = 26 the width is 15 + 36 + 12 + 21 + 1 = 85.
SIZE VXEditTimeBase::getSize(int32_t, int32_t height) {
    int32_t h = height ? height : rectHeight(getRect());
    if (!h) h = static_cast<int32_t>(26 * scaleOf(this));
    const int32_t w = charWidth(), p = padding();
    return SIZE{3 * p + 3 * w + 2 * (w / 2) + buttonWidth(h) + 1, h};
}

void VXEditTimeBase::onPaint(VXDC& dc, const RECT&) {
    if (const ViewStyle* s = getStyle(); s && !s->background.isNone()) dc.fillRectA(getRect(), s->background);
    drawSeparator(dc, hour, minute, L":");
    drawSeparator(dc, minute, second, L":");
}

VXEditDate::VXEditDate(VXUIBase* parent, int32_t yyyymmdd)
    : VXUIBase(parent), year(this, this, L'-'), month(this, this, L'-'), day(this, this, L'-') {
    // 20240315 splits into 2024, 202403 % 100 = 3 and 15.
    year.setValue(yyyymmdd / 10000);
    month.setValue(yyyymmdd / 100 % 100);
    day.setValue(yyyymmdd % 100);
    year.setRange(2020, 9999);
    month.setRange(1, 12);
    day.setRange(1, 31);
    setStyle(year.editStyle());
}

VXEditField* VXEditDate::nextField(VXEditField* from) {
    if (from == &year) return &month;
    if (from == &month) return &day;
    return &year;
}

VXEditField* VXEditDate::prevField(VXEditField* from) {
    if (from == &year) return &day;
    if (from == &day) return &month;
    return &year;
}

bool VXEditDate::killFocus() {
    for (Edit* e : {&year, &month, &day})
        if (e->isFocus()) {
            e->killFocus();
            break;
        }
    return VXUIBase::killFocus();
}

int32_t VXEditDate::charWidth() { return fieldCharWidth(this, year); }
int32_t VXEditDate::padding() { return static_cast<int32_t>(5 * scaleOf(this)); }

// The year gets twice the width of the other two fields. With w = 12, p = 5 and left = 0 they span
// 0-34, 40-57 and 63-80.
void VXEditDate::onSize() {
    const RECT r = getRect();
    const int32_t w = charWidth(), p = padding();
    int32_t x = r.left;
    year.setRect(RECT{x, r.top, x + 2 * p + 2 * w, r.bottom});
    x = year.getRect().right + w / 2;
    month.setRect(RECT{x, r.top, x + p + w, r.bottom});
    x = month.getRect().right + w / 2;
    day.setRect(RECT{x, r.top, x + p + w, r.bottom});
}

SIZE VXEditDate::getSize(int32_t, int32_t height) {
    int32_t h = height ? height : rectHeight(getRect());
    if (!h) h = static_cast<int32_t>(26 * scaleOf(this));
    const int32_t w = charWidth(), p = padding();
    // For w = 12 and p = 5 the first term is (6 + 10 + 24) * 2 = 80, exactly where onSize ends the
    // day field; a button's width plus one pixel is added after it.
    return SIZE{(w / 2 + 2 * p + 2 * w) * 2 + buttonWidth(h) + 1, h};
}

void VXEditDate::onPaint(VXDC& dc, const RECT&) {
    const EditStyle* s = year.editStyle();
    if (!s) return;
    if (!s->background.isNone()) dc.fillRectA(getRect(), s->background);
    // The separators use the fields' own font and colour; the previous ones are put back at the
    // end so that later drawing on the same dc is unaffected.
    const VXFontRes* oldFont = dc.selectFont(s->font.getFont(dpiOf(this)));
    const VXColor oldColour = dc.setTextColor(s->text);
    drawSeparator(dc, year, month, L"-");
    drawSeparator(dc, month, day, L"-");
    dc.setTextColor(oldColour);
    dc.selectFont(oldFont);
}
