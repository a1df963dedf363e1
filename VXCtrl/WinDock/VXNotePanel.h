#pragma once
// A panel that only shows its name: the stand-in where a dock needs a panel and no real
// panel of that kind exists (the gallery's dock page, the program's shipped layouts
// until each panel kind lands). It saves and restores its name with the layout.

#include <string>

#include "VXCtrl/VXUIBase.h"

class VXNotePanel : public VXUIBase {
public:
    static constexpr int kTypeID = 7;

    explicit VXNotePanel(std::wstring name = {});

    int getTypeID() const override { return kTypeID; }
    // "n": the name.
    void loadLayout(const JObj& obj) override;
    void saveLayout(JObjMut& obj) override;
    void onPaint(VXDC& dc, const RECT& clip) override;

    const std::wstring& getName() const { return m_name; }
    // The name a layout object gives its note panel; empty without one.
    static std::wstring nameIn(const JObj& obj);

private:
    std::wstring m_name;
};
