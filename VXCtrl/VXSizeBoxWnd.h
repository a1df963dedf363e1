#pragma once
// The resizable frame without caption that the main window is built on.

#include "VXCtrl/VXWnd.h"

class VXSizeBoxWnd : public VXWnd {
public:
    // Restored rect, "isMax"/"isMin" and "Title" from the layout; the window is created.
    explicit VXSizeBoxWnd(const JObj& layout);

    using VXWnd::create;
    // Nothing when the window exists; an empty rect is the work area.
    void create(const std::wstring& title, DWORD initialStyle, RECT rect);
};
