#pragma once
// The layout registry: which window layout the main window opens with. The
// user's own "Layouts.json" in the account's layout folder wins; a new user
// starts from the installation's default in "cfg/UICfg". The main frame's
// panels, tabs and saved windows join it later; here it yields the layout
// document only.

#include "VXUtility/Json/JDoc.h"

class LayoutManager {
public:
    static constexpr const char* kFileName = "Layouts.json";

    static LayoutManager& getInstance();

    // Reads the layout to show; false (with a record) when neither file holds
    // a JSON object. UI thread, after the login set the account's folders.
    bool load();
    // The layout object of the last load, or none.
    JObj getLayout() const;
    void release();

private:
    JDoc m_doc;
};
