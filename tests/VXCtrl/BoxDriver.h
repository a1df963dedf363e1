#pragma once
// Answers the next message box from inside its modal loop: an event posted before the
// box opens runs once the loop is idle, finds the topmost window and clicks a button by
// its caption, or presses keys, through the headless platform's injected input.

#include <string>
#include <vector>

#include "Platform/UI/HeadlessPlatform.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace vxtest {

inline VXWnd* topWnd(HeadlessPlatform& hp) {
    auto order = hp.zOrder();
    return order.empty() ? nullptr : VXAppBase::getApp()->uiThread().findWnd(order.front());
}

inline VXButtonTextView* findButton(VXUIBase* root, const std::wstring& caption) {
    for (VXUIBase* c = root ? root->firstChild() : nullptr; c; c = c->nextSibling()) {
        auto* b = dynamic_cast<VXButtonTextView*>(c);
        wchar_t buffer[256];
        if (b && caption == b->getText(buffer, 256)) return b;
        if (auto* inner = findButton(c, caption)) return inner;
    }
    return nullptr;
}

inline void clickAt(HeadlessPlatform& hp, HWND hwnd, POINT pt) {
    hp.injectMotion(hwnd, pt);
    hp.injectButton(hwnd, NativeButtonKind::Press, 1, pt);
    hp.injectButton(hwnd, NativeButtonKind::Release, 1, pt);
}

inline void pressKey(HeadlessPlatform& hp, HWND hwnd, uint32_t keyval) {
    NativeKeyEvent e;
    e.keyval = keyval;
    hp.injectKey(hwnd, e);
    e.press = false;
    hp.injectKey(hwnd, e);
}

constexpr uint32_t kKeyTab = 0xff09, kKeyReturn = 0xff0d, kKeyEscape = 0xff1b;

// Clicks the button with that caption in the next box.
inline void answerNextBox(HeadlessPlatform& hp, std::wstring caption) {
    VXAppBase::getApp()->uiThread().post([&hp, caption] {
        VXWnd* box = topWnd(hp);
        VXButtonTextView* b = box ? findButton(box->getRoot(), caption) : nullptr;
        ASSERT_NE(b, nullptr) << "no button in the box";
        RECT r = b->getRect();
        clickAt(hp, box->getHWND(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    });
}

// Presses the keys in the next box, then runs `then` inside the loop.
inline void keysToNextBox(HeadlessPlatform& hp, std::vector<uint32_t> keys) {
    VXAppBase::getApp()->uiThread().post([&hp, keys] {
        VXWnd* box = topWnd(hp);
        ASSERT_NE(box, nullptr);
        for (uint32_t k : keys) pressKey(hp, box->getHWND(), k);
    });
}

class BoxFixture : public UIFixture {
protected:
    BoxFixture() { PathConfig::getInstance().setInstallFolders(); }
};

}  // namespace vxtest
