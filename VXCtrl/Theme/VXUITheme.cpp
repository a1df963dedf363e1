#include "VXCtrl/Theme/VXUITheme.h"

#include "Include/VXLog.h"

namespace {
VXUITheme* g_currentTheme = nullptr;
}

VXUITheme::VXUITheme() {
    const VXColor stroke(221, 221, 221);         // primary stroke of the built-in palette
    const VXColor disabledStroke(192, 192, 192);
    lightPanel = {VXColor(232, 232, 232), stroke, disabledStroke};
    dialogPanel = {VXColor(250, 250, 250), stroke, disabledStroke};
    reportPanel = {VXColor(229, 229, 229), stroke, disabledStroke};
    defaultView = {VXColor(), stroke, disabledStroke};
}

VXUITheme::~VXUITheme() {
    if (g_currentTheme == this) g_currentTheme = nullptr;
}

VXUITheme* getCurrentTheme() { return g_currentTheme; }
void setCurrentTheme(VXUITheme* theme) { g_currentTheme = theme; }

void VXUIThemes::load(std::unique_ptr<VXUITheme>& holder) {
    if (g_currentTheme) return;
    if (holder) VX_ASSERT_FAIL();  // a held theme that is not current is replaced
    holder = std::make_unique<VXUITheme>();
    g_currentTheme = holder.get();
}
