/*
 * Shows a four-digit code and replaces it on a click, through the owner's handler when one is set
 * and through newCode otherwise; setCode keeps the stored code within 0 to 9999.
 */
#include "VXCtrl/Controls/VXCaptcha.h"

#include <cstdio>
#include <ctime>
#include <random>

#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/StyleRecords.h"

void VXCaptcha::setCode(uint32_t code) {
    m_code = code % 10000;
    repaint();
}

void VXCaptcha::newCode() {
    static thread_local std::minstd_rand random(std::random_device{}());
    // The product is taken in 64 bits because the seconds times the random number can exceed 32.
    const uint64_t seconds = static_cast<uint64_t>(std::time(nullptr));
    setCode(static_cast<uint32_t>((seconds * random()) % 10000));
}

std::wstring VXCaptcha::format(uint32_t code) {
    wchar_t text[8] = {};
    // Zero padding keeps four digits, so 7 gives "0007"; the 5 counts those digits and the
    // terminating null.
    std::swprintf(text, 5, L"%04u", code % 10000);
    return text;
}

void VXCaptcha::onPaint(VXDC& dc, const RECT&) {
    if (getStyle() && !getStyle()->background.isNone()) dc.clear(getStyle()->background);
    const std::wstring text = format(m_code);
    const VXColor old = dc.setTextColor(VXColor(255, 0, 0));
    RECT r = getRect();
    dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &r,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc.setTextColor(old);
}

void VXCaptcha::onMouse(uint32_t code, POINT, MouseInfo*) {
    if (code != WndMsg::LButtonDown && code != WndMsg::LButtonDblClk) return;
    if (m_onNewCode) m_onNewCode();
    else newCode();
    repaint();
}
