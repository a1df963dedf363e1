#pragma once
// The spread-list editor "自定义套利管理", opened modal by the spread quote
// panel's buttons. For now the frame of the watch-list editor under its own
// title; the spread lists and their commands come with the editor itself.
// Every change goes to the block registry at once. UI thread only.

#include "Halvane/Frame/DlgBlockCustom.h"

class DlgBlockArbCustom : public DlgBlockCustom {
public:
    static constexpr const wchar_t* kTitle = L"自定义套利管理";
};

using WndBlockArbCustom = VXDlgModalT<DlgBlockArbCustom, VXDlgWndModal<VXWndConfirm>>;

// Shows the editor modal over the caller's window until it is closed.
void showBlockArbCustom(VXUIBase* caller);
