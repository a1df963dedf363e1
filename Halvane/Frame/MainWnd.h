#pragma once
// The main window: a frame without caption built from the layout, published
// process-wide while it exists. Closing it ends the message loop with 0. The
// panels of the main frame fill it later; for now its client area is the
// empty panel area.

#include "VXCtrl/VXSizeBoxWnd.h"
#include "VXCtrl/VXUIBase.h"

class MainWnd : public VXSizeBoxWnd {
public:
    // Builds the window from the "Window" object inside the layout's
    // "MainWindow" object (an empty one when there is none) and publishes it.
    explicit MainWnd(const JObj& layout);
    ~MainWnd() override;

    // The main window, or null before it is built and after it is destroyed.
    static MainWnd* get();

    // Maximised unless "Window"."isMax" is false.
    void showByLayout(const JObj& layout);
    // Asks whether it may close, then posts the close to itself.
    void close();

    bool onClose() override;
    void onDestroy() override;

private:
    // The panel area in the theme's panel colour. A member root: the window
    // ends its life, never deletes it.
    VXUIBase m_panels;
};
