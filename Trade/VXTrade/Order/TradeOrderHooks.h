#pragma once
// What order entry asks of the windows above the trade layer: the
// confirmation of a submission, the quick-reverse confirmation and the two
// error boxes. The order-confirmation library installs them at start-up
// (installOrderConfirmHooks); without them a confirmation is refused with a
// record and an error text goes to the diagnostic log, so nothing is ever
// sent unasked.

#include <functional>
#include <string>

class VXUIBase;
struct InsertOrderInfoEx;

struct TradeOrderHooks {
    // confirmInsertOrder(title, panel, request, ask): true when the order may go.
    std::function<bool(const wchar_t* title, VXUIBase* panel, const InsertOrderInfoEx& request, bool ask)>
        confirmInsertOrder;
    // confirmReverse(panel, request, ask): the quick reverse's confirmation.
    std::function<bool(VXUIBase* panel, const InsertOrderInfoEx& request, bool ask)> confirmReverse;
    // showError / showErrorEx on the panel's window.
    std::function<void(VXUIBase* panel, const std::wstring& text)> showError;
    std::function<void(VXUIBase* panel, const std::wstring& text)> showErrorEx;

    // A copy of the installed hooks.
    static TradeOrderHooks get();
    // Replaces them all (an empty set uninstalls them).
    static void set(TradeOrderHooks hooks);
};
