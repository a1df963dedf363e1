#pragma once
// A page of the trade settings dialog. A page is built the first time its row
// is chosen, loads the settings once, keeps whatever the user leaves in it
// while other pages are shown, and writes its controls into the configuration
// only when the dialog is confirmed. Nothing here writes a file: "Global.json"
// is written when the program stops.

#include "VXCtrl/VXUIBase.h"

class Configs;

class DlgTradeConfigureBase : public VXUIBase {
public:
    // The store outlives the page (the program's, or a test's own).
    explicit DlgTradeConfigureBase(Configs& configs) : m_configs(configs) {}

    // The current settings into the controls.
    virtual void load() = 0;
    // The defaults into the controls; nothing is stored.
    virtual void restore() = 0;
    // The controls into the configuration.
    virtual void save() = 0;
    // Whether every typed value is one its field takes; false after the box that
    // names the first that is not (the dialog then saves no page).
    virtual bool takeValues() { return true; }

protected:
    // The pages' grid in 96-DPI units: margin inside the page, row height, the
    // gap after a row and the wider gap around rules and beside controls.
    static constexpr int kMargin = 8, kRow = 26, kGap = 2, kSpace = 8;
    // Sizes in 96-DPI units scaled to the window.
    int X(int v) const;
    int Y(int v) const;

    Configs& m_configs;
};
