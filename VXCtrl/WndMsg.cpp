/*
 * Translates Win32 message numbers to toolkit codes and resolves modifier keys lazily, so the
 * platform is asked only for a field still unread.
 */
#include "VXCtrl/WndMsg.h"

#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"

uint32_t WM2WndMsg(UINT msg) {
    switch (msg) {
        case WM_KEYDOWN: case WM_SYSKEYDOWN: return WndMsg::KeyDown;
        case WM_KEYUP: case WM_SYSKEYUP: return WndMsg::KeyUp;
        case WM_CHAR: case WM_DEADCHAR: return WndMsg::Char;
        case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK: case WM_MBUTTONDOWN:
        case WM_MBUTTONUP: case WM_MBUTTONDBLCLK: case WM_MOUSEWHEEL: case WM_MOUSEHOVER:
        case WM_MOUSELEAVE:
            return msg;
        default:
            VX_ASSERT_FAIL();
            return 0;
    }
}

bool ModifierStates::read(int shift, int vk) {
    uint32_t v = (m_states >> shift) & 3u;
    // With m_states at 0x3F, reading Shift while the key is up stores 0x33, and later reads use
    // that answer.
    if (v == 3u) {
        v = UIPlatform::get().getKeyState(vk) < 0 ? 1u : 0u;
        m_states = (m_states & ~(3u << shift)) | (v << shift);
    }
    return v == 1u;
}
