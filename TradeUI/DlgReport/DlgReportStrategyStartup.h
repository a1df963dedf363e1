#pragma once
// The start-up confirmation: the grid of what an earlier run left and the
// buttons "全部删除" and "运行", in the modal window "本地运行确认页" that
// only these buttons end (its close box and Escape do nothing). Built, run
// and destroyed within one UI task of the application shell. UI thread only.

#include "TradeUI/DlgReport/GridReportStrategyStartup.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Dialogs/VXDlgWndModal.h"
#include "VXCtrl/VXUIBase.h"

class DlgReportStrategyStartup : public VXUIBase, public VXButtonView::INotify {
public:
    // Default size in 96-DPI units.
    static constexpr int kWidth = 1024, kHeight = 600;

    DlgReportStrategyStartup();

    GridReportStrategyStartup& grid() { return m_grid; }
    VXButtonView& runButton() { return m_run; }
    VXButtonView& deleteAllButton() { return m_deleteAll; }

    // "运行" and "全部删除" act, then end the window with 2.
    void onButtonClicked(VXButtonView* button) override;
    void onSize() override;

private:
    GridReportStrategyStartup m_grid{nullptr};
    VXButtonText<ButtonBorderRadiusView> m_deleteAll{nullptr, this};
    VXButtonText<ButtonBorderRadiusView> m_run{nullptr, this};
};

class WndStartup : public VXDlgWndModal<VXWndConfirm> {
public:
    static constexpr const wchar_t* kTitle = L"本地运行确认页";
    static constexpr uint32_t kStyle =
        VXWndStyle::Framed | VXWndStyle::NoMaximize | VXWndStyle::NoMinimize | VXWndStyle::NoSizing;

    WndStartup(VXWnd* owner, DlgReportStrategyStartup* body)
        : VXDlgWndModal<VXWndConfirm>(owner, kTitle, kStyle, body) {}

    SIZE getInitSize() override;
    // The user decides with the buttons only.
    bool onClose() override { return false; }
    void onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) override;
};

// The post-login restore's last step before the window: every account's
// stored watchers and the condition orders are read from the attached store,
// none started; true when a watcher, a live condition order or an
// unfinished strategy order waits for the user's decision.
bool loadStartupStrategies();

// Builds the window over `owner` (the main window, or none), runs it modally
// and destroys it; its result (2 once a button ended it).
int runStrategyStartup(VXWnd* owner);
