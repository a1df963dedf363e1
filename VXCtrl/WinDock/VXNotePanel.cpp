/*
 * Paints a centred name on the theme's light panel background and keeps that name under the key
 * "n" in the layout JSON. A missing or non-string name loads as empty, and the panel then shows
 * just its background.
 */
#include "VXCtrl/WinDock/VXNotePanel.h"

#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"

VXNotePanel::VXNotePanel(std::wstring name) : m_name(std::move(name)) {
    if (VXUITheme* t = getCurrentTheme()) setStyle(&t->lightPanel);
}

std::wstring VXNotePanel::nameIn(const JObj& obj) {
    JValue n = obj.get("n");
    return n.isStr() ? n.toStrW() : std::wstring();
}

void VXNotePanel::loadLayout(const JObj& obj) {
    VXUIBase::loadLayout(obj);
    // Replaces the constructor's name even when the object holds none.
    m_name = nameIn(obj);
}

void VXNotePanel::saveLayout(JObjMut& obj) {
    obj.add("n", std::wstring_view(m_name));
    VXUIBase::saveLayout(obj);
}

void VXNotePanel::onPaint(VXDC& dc, const RECT&) {
    const VXUITheme* t = getCurrentTheme();
    if (!t) return;
    dc.fillRectA(getRect(), t->lightPanel.background);
    const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
    // The previous font and text colour are kept and put back at the end, so later drawing on the
    // same dc is unaffected.
    const VXFontRes* old = dc.selectFont(t->label.font.getFont(dpi));
    const VXColor oldColour = dc.setTextColor(t->pal(Pal::SecondaryText));
    RECT r = getRect();
    dc.drawTextW(m_name.c_str(), static_cast<int>(m_name.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.setTextColor(oldColour);
    dc.selectFont(old);
}
