#pragma once
// The error pop-up: a small topmost window in the bottom-right corner of the screen
// that holds the main window, showing the latest error record for five seconds, or
// until the user closes it once they have clicked it or once it showed an order or
// money fault. It is drawn in the theme's box colours with the error icon. PopErrorLogic decides what it
// shows and when it closes; this is its window. The main window holds it by value and
// hands it every error record on the UI thread; nothing else touches it.

#include <memory>
#include <string>

#include "Halvane/Logs/PopError.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/Render/VXBitmap.h"
#include "VXCtrl/VXUIBase.h"
#include "VXCtrl/VXWnd.h"

// The window's root: a word-wrapping label over the whole view.
class DlgPopError : public VXUIBase {
public:
    DlgPopError();
    void onSize() override;
    // The box's panel and the error icon, as the theme's error box draws them.
    void onPaint(VXDC& dc, const RECT& clip) override;

    void setText(std::wstring text) { m_label.setText(std::move(text)); }
    const std::wstring& getText() const { return m_label.getText(); }

private:
    int scaled(int units, bool vertical) const;

    VXLabelText<0x2010> m_label;
    std::shared_ptr<VXBitmap> m_icon;
};

class WndPopError : public VXWnd {
public:
    WndPopError();
    ~WndPopError() override;

    // Shows the record; nothing once the application shuts down.
    void showRecord(const Logs::LogMsg& record);

    void onNCMouse(UINT msg, POINT pt) override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;
    bool onClose() override;
    void onTimer(int wndTimerId) override;

    const PopErrorLogic& logic() const { return m_logic; }
    const DlgPopError& panel() const { return m_panel; }

private:
    // A click pins the window: it stays until the user closes it.
    void pin();

    DlgPopError m_panel;
    PopErrorLogic m_logic;
    int m_timerId = 0;
};
