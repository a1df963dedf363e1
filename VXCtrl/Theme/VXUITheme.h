#pragma once
// The current theme: the one record whose style records every view points at. Views
// hold no colours of their own. This holds the toolkit's part the view tree needs.

#include <memory>

#include "VXCtrl/Render/VXColor.h"

// The first three colours of every style record.
struct ViewStyle {
    VXColor background;      // 0: no background
    VXColor border;
    VXColor disabledBorder;
};

class VXUITheme {
public:
    // The built-in theme.
    VXUITheme();
    virtual ~VXUITheme();

    ViewStyle lightPanel;
    ViewStyle dialogPanel;
    ViewStyle reportPanel;
    ViewStyle defaultView;  // every view starts with it
};

// The current theme, or null. UI thread only.
VXUITheme* getCurrentTheme();
void setCurrentTheme(VXUITheme* theme);

namespace VXUIThemes {
// Builds the built-in theme into the holder and makes it current when no theme is.
void load(std::unique_ptr<VXUITheme>& holder);
}
