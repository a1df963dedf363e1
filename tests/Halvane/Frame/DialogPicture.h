#pragma once
// A modal dialog's window shown without its loop, painted headless and
// compared with its reference picture "<name>-<dpi>", then destroyed.

#include <cstdint>
#include <string>

#include "Halvane/Login/DlgModalBase.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "tests/VXCtrl/GoldenImage.h"

namespace vxtest {

inline bool dialogMatchesGolden(HeadlessPlatform& hp, DlgModalBase& dlg, const std::string& name, uint32_t dpi) {
    if (!dlg.wnd().show(0)) return false;
    hp.dispatchPending();
    const bool same = matchesGolden(hp.surface(dlg.wnd().getHWND()), name + "-" + std::to_string(dpi), 8);
    dlg.wnd().destroyWnd();
    hp.dispatchPending();
    return same;
}

}  // namespace vxtest
