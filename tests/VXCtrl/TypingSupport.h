#pragma once
// Typing as a user types, through the headless platform's key path (key press and
// release events with their keysyms and characters, modifier keys held around them),
// and the error boxes a typed value brings up: each box's text is recorded and the
// box closed from inside its own loop, so that a test reads what it said instead of
// waiting on it.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/UI/HeadlessPlatform.h"
#include "tests/VXCtrl/BoxDriver.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"

namespace vxtest {

// X keysyms of the keys the typing tests press.
constexpr uint32_t kKeysymUp = 0xff52, kKeysymDown = 0xff54, kKeysymReturn = 0xff0d, kKeysymEscape = 0xff1b,
                   kKeysymShiftL = 0xffe1, kKeysymControlL = 0xffe3;

// The keysym of a character: Latin-1 characters are their own, others 0x1000000 + code.
inline uint32_t keysymOf(wchar_t ch) {
    const auto code = static_cast<uint32_t>(ch);
    return code < 0x100 ? code : 0x1000000 | code;
}

// A key with its modifier keys held around it, each event handled before the next (key
// states are read when the message is handled).
inline void typeKey(HeadlessPlatform& hp, HWND hwnd, uint32_t keysym, uint32_t mods = 0, uint32_t unicode = 0) {
    const std::pair<uint32_t, uint32_t> modKeys[] = {{NativeMod::Shift, kKeysymShiftL},
                                                     {NativeMod::Control, kKeysymControlL}};
    auto send = [&](uint32_t sym, bool press, uint32_t state, uint32_t ch) {
        NativeKeyEvent e;
        e.keyval = sym;
        e.press = press;
        e.modifiers = state;
        e.unicode = ch;
        hp.injectKey(hwnd, e);
        hp.dispatchPending();
    };
    uint32_t held = 0;
    for (auto [mask, sym] : modKeys)
        if (mods & mask) send(sym, true, held, 0), held |= mask;
    send(keysym, true, held, unicode);
    send(keysym, false, held, 0);
    for (auto [mask, sym] : modKeys)
        if (mods & mask) held &= ~mask, send(sym, false, held | mask, 0);
    hp.dispatchPending();
}

// Types the characters one key each into the window's focus view.
inline void typeKeys(HeadlessPlatform& hp, HWND hwnd, const std::wstring& text) {
    for (wchar_t ch : text) typeKey(hp, hwnd, keysymOf(ch), 0, static_cast<uint32_t>(ch));
}

// Ctrl+V with the clipboard holding `text`.
inline void pasteKeys(HeadlessPlatform& hp, VXWnd& wnd, const std::wstring& text) {
    VXWnd::setClipboardText(wnd.getRoot(), text);
    typeKey(hp, wnd.getHWND(), 'v', NativeMod::Control);
}

// Records the text of every message box shown from now on and answers it with "确定",
// until it goes; other windows are left alone.
class BoxTexts {
public:
    explicit BoxTexts(HeadlessPlatform& hp) : m_state(std::make_shared<State>()) {
        // The platform calls back only while it is installed, and holds the state weakly.
        hp.setOnShown([weak = std::weak_ptr<State>(m_state), platform = &hp](HWND hwnd) {
            // Read once the box's loop runs: laid out, its text set.
            VXAppBase::getApp()->uiThread().post([weak, platform, hwnd] {
                const std::shared_ptr<State> s = weak.lock();
                VXWnd* box = s ? VXAppBase::getApp()->uiThread().findWnd(hwnd) : nullptr;
                if (!box) return;
                std::optional<std::wstring> text = textOf(box->getRoot());
                if (!text) return;  // a window of the test's own
                s->texts.push_back(std::move(*text));
                if (VXButtonTextView* ok = findButton(box->getRoot(), L"确定")) {
                    const RECT r = ok->getRect();
                    clickAt(*platform, hwnd, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                }
            });
        });
    }
    // The texts so far, and forgets them.
    std::vector<std::wstring> take() { return std::exchange(m_state->texts, {}); }

private:
    // The text of a message box, none for another window.
    static std::optional<std::wstring> textOf(VXUIBase* root) {
        if (auto* m = dynamic_cast<DlgConfirmMultiLineBase*>(root)) {
            std::wstring out;
            for (const auto& [text, n] : m->lines()) out.append(text, static_cast<size_t>(n));
            return out;
        }
        if (auto* single = dynamic_cast<DlgConfirmSingleLineBase*>(root))
            return std::wstring(single->text() ? single->text() : L"");
        return std::nullopt;
    }
    struct State {
        std::vector<std::wstring> texts;
    };
    std::shared_ptr<State> m_state;
};

}  // namespace vxtest
