#pragma once
// The main window's notice that its arrangement changed (a dock window moved,
// a grid's columns changed, a panel shown or hidden), so the window layout is
// saved or the user asked when it closes. The toolkit cannot include the main
// window (it lives in the application above it), so the main window publishes
// this interface when it is built and withdraws it when it goes; callers check
// for none first. UI thread only.

class IMainWndNotify {
public:
    virtual void onLayoutChanged() = 0;

protected:
    ~IMainWndNotify() = default;
};

// The published notice, or null before the main window is built and after it went.
IMainWndNotify* getMainWndNotify();
void setMainWndNotify(IMainWndNotify* notify);
// Calls onLayoutChanged of the published notice, if there is one.
void notifyMainWndLayoutChanged();
