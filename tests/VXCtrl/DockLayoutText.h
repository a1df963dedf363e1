#pragma once
// Dock layouts as the tests write them: JSON text in, JSON text out, so a
// tree can be compared byte for byte before and after a change.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "VXCtrl/WinDock/VXDockLayout.h"
#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"

namespace vxtest {

inline VXDockLayout::Ptr loadLayoutText(const char* text, const VXDockPanelFactory& factory) {
    JDoc doc(text, std::strlen(text));
    EXPECT_TRUE(doc.isValid()) << text;
    return VXDockLayout::load(JObj(doc.root()), factory);
}

inline std::string saveLayoutText(const VXDockLayout& dock) {
    JDocMut out;
    out.create();
    dock.save(out);
    return JsonText(out).text();
}

// A one-panel tab dock inside a top/bottom split inside a left/right split;
// its panels are of type 7.
inline constexpr const char* kNestedSplitsLayout =
    R"({"h":"outer","Docks":[{"h":"L","Docks":[{"h":"A","UIBase":{"i":7},"i":101}],"i":102},)"
    R"({"h":"inner","Docks":[{"h":"T","Docks":[{"h":"B","UIBase":{"i":7},"i":101}],"i":102},)"
    R"({"h":"target","Docks":[{"h":"C","UIBase":{"i":7},"i":101}],"i":102}],"Rate1":0.5,"i":104}],)"
    R"("Rate1":0.5,"i":103})";

}  // namespace vxtest
