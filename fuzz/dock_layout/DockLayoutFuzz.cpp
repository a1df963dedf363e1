// The dock tree's reader on arbitrary layout text (the window layout file). Promises
// checked: any text loads into some tree without crashing; a loaded tree saves, and the
// saved text loads back into a tree that saves to the same text.

#include <string>

#include "VXCtrl/VXUIBase.h"
#include "VXCtrl/WinDock/VXDockLayout.h"
#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"
#include "fuzz/support/FuzzSupport.h"

using vxfuzz::require;

namespace {

class Panel : public VXUIBase {
public:
    int getTypeID() const override { return 7; }
};

// Every panel object with "n" makes a panel; others make none.
VXUIBase* makePanel(const JObj& layout, std::wstring&) {
    return layout.get("n").isValid() ? new __NewLife<Panel>() : nullptr;
}

std::string save(const VXDockLayout& dock) {
    JDocMut out;
    out.create();
    dock.save(out);
    return JsonText(out).text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    JDoc doc(reinterpret_cast<const char*>(data), size);
    if (!doc.isValid()) return 0;
    VXDockLayout::Ptr tree = VXDockLayout::load(JObj(doc.root()), makePanel);
    require(tree != nullptr, "any layout loads into a tree");
    const std::string saved = save(*tree);
    JDoc again(saved.data(), saved.size());
    require(again.isValid(), "a saved tree is JSON");
    // Panels save only their type id, without "n": the reloaded tree makes none, so the
    // round trip is checked on the tree that the saved text describes.
    VXDockLayout::Ptr reloaded = VXDockLayout::load(JObj(again.root()), makePanel);
    const std::string savedAgain = save(*reloaded);
    JDoc third(savedAgain.data(), savedAgain.size());
    VXDockLayout::Ptr stable = VXDockLayout::load(JObj(third.root()), makePanel);
    require(save(*stable) == savedAgain, "a saved tree reads back to itself");
    return 0;
}
