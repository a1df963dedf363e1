#pragma once
// What the order forms open: the trade settings dialog (above their floor:
// the application installs its opener at start-up; without one the button
// writes a record and does nothing else) and the condition-order editor
// (on their own floor: opened directly unless an opener is installed).
// UI thread only.

#include <cstdint>
#include <functional>

#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "VXQuotation/CodeKey.h"

class VXUIBase;

struct DlgTradeHooks {
    // The trade settings dialog, modal over the view's window.
    std::function<void(VXUIBase* view)> tradeSettings;
    // The condition-order editor, modal, with the form's values (the price is
    // 0 while the price edit shows a type's name).
    std::function<void(VXUIBase* view, const SelAccGroup& selection, const CodeKey& code, char hedgeFlag,
                       int32_t volume, double price, uint8_t priceType)>
        conditionOrder;

    static void set(DlgTradeHooks hooks);
    // Replaces only the settings opener.
    static void setTradeSettings(std::function<void(VXUIBase* view)> opener);
    static void openTradeSettings(VXUIBase* view);
    static void openConditionOrder(VXUIBase* view, const SelAccGroup& selection, const CodeKey& code,
                                   char hedgeFlag, int32_t volume, double price, uint8_t priceType);
};
