#pragma once
// The main window's notice that the arrangement its layout saves may have changed.
// The toolkit calls it where it moves, sizes, shows or hides what a window layout
// holds (floating dock windows, docking areas, grid columns); the main window, an
// application class above the toolkit, answers by marking its layout modified, so
// that the next close or layout switch saves it or asks. Declared on the toolkit's
// floor so the toolkit can tell it without knowing the application.
//
// UI thread only: set by the main window while it exists, read where the toolkit
// changes the arrangement.

class IMainWndNotify {
public:
    virtual void onLayoutChanged() = 0;

    // The main window's notice while it exists, else null.
    static IMainWndNotify* get();
    static void set(IMainWndNotify* notify);
    // Tells the main window, when there is one.
    static void layoutChanged();

protected:
    ~IMainWndNotify() = default;
};
