#pragma once
// The captcha view: a four-digit code in red; a click draws a new one.

#include <cstdint>
#include <functional>

#include "VXCtrl/VXUIBase.h"

class VXCaptcha : public VXUIBase {
public:
    using VXUIBase::VXUIBase;

    uint32_t getCode() const { return m_code; }
    void setCode(uint32_t code);
    // (seconds now × a pseudo-random number) modulo 10000.
    void newCode();
    // The owner's operation for a new code; without one, newCode.
    void setOnNewCode(std::function<void()> f) { m_onNewCode = std::move(f); }
    // "%04d" of the code.
    static std::wstring format(uint32_t code);

    void onPaint(VXDC& dc, const RECT& clip) override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;

private:
    uint32_t m_code = 0;
    std::function<void()> m_onNewCode;
};
