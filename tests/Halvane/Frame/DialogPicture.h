#pragma once
// A window (a modal dialog's) shown without its loop, painted headless and
// compared with its reference picture "<name>-<dpi>", then destroyed.

#include <cstdint>
#include <string>

#include "Halvane/Login/DlgModalBase.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "tests/VXCtrl/GoldenImage.h"

namespace vxtest {

inline bool wndMatchesGolden(HeadlessPlatform& hp, VXWnd& wnd, const std::string& name, uint32_t dpi) {
    if (!wnd.show(0)) return false;
    hp.dispatchPending();
    const bool same = matchesGolden(hp.surface(wnd.getHWND()), name + "-" + std::to_string(dpi), 8);
    wnd.destroyWnd();
    hp.dispatchPending();
    return same;
}

inline bool dialogMatchesGolden(HeadlessPlatform& hp, DlgModalBase& dlg, const std::string& name, uint32_t dpi) {
    return wndMatchesGolden(hp, dlg.wnd(), name, dpi);
}

}  // namespace vxtest
