// The input method between native keys and the toolkit: every key of a window with an
// enabled context passes the context first; what it commits becomes WM_CHAR.

#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"

namespace {
// Not characters: a NUL ends C strings further on and a lone surrogate is no code point
// (wide text holds whole code points here).
bool committable(wchar_t ch) {
    const auto c = static_cast<uint32_t>(ch);
    return c != 0 && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
}
}  // namespace

void UIPlatform::setImeEnabled(HWND hwnd, bool enabled) {
    WindowRec* rec = find(hwnd);
    if (!rec || rec->imeEnabled == enabled) return;
    rec->imeEnabled = enabled;
    nativeImeUpdate(*rec);
}

bool UIPlatform::isImeEnabled(HWND hwnd) const {
    const WindowRec* rec = find(hwnd);
    return rec && rec->imeEnabled;
}

void UIPlatform::setImeCursorRect(HWND hwnd, const RECT& caret) {
    WindowRec* rec = find(hwnd);
    if (!rec || !rec->imeEnabled || rec->imeCaret == caret) return;
    rec->imeCaret = caret;
    nativeImeUpdate(*rec);
}

void UIPlatform::deliverKey(HWND hwnd, const NativeKeyEvent& e) {
    HWND target = focus_ ? focus_ : hwnd;
    WindowRec* rec = find(target);
    if (!rec) return;
    NativeKeyEvent key = e;
    std::wstring committed;
    if (rec->imeEnabled) {
        ImeFilter f = nativeImeFilter(*rec, e);
        if (!find(target)) return;  // the filter's callbacks closed the window
        // A consumed press that committed nothing is part of a composition: the
        // toolkit does not see it. A release always passes, so key states stay true.
        if (f.consumed && e.press && f.committed.empty()) return;
        if (f.consumed && e.press) {
            key.unicode = 0;  // the key goes down; its text is what the method made of it
            committed = std::move(f.committed);
        }
    }
    for (const MSG& m : translator_.translateKey(key)) postInput(target, m);
    postCommit(target, committed);
    queue_.wake();
}

void UIPlatform::deliverCommit(HWND hwnd, const std::wstring& text) {
    HWND target = focus_ ? focus_ : hwnd;
    if (!find(target) || text.empty()) return;
    postCommit(target, text);
    queue_.wake();
}

void UIPlatform::postCommit(HWND target, const std::wstring& text) {
    for (wchar_t ch : text) {
        if (!committable(ch)) {
            VXLOG_WARN("input method committed U+{:04X}: dropped", static_cast<uint32_t>(ch));
            continue;
        }
        postInput(target, {target, WM_CHAR, static_cast<WPARAM>(ch), 1});
    }
}
