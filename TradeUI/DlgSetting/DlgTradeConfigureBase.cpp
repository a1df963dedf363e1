/*
 * Scales the pages' 96-DPI sizes to their window, cutting fractions; without a window the factor
 * is 1.
 */
#include "TradeUI/DlgSetting/DlgTradeConfigureBase.h"

#include "VXCtrl/VXWnd.h"

int DlgTradeConfigureBase::X(int v) const {
    return static_cast<int>(v * (getWnd() ? getWnd()->getScaleX() : 1.0f));
}

int DlgTradeConfigureBase::Y(int v) const {
    return static_cast<int>(v * (getWnd() ? getWnd()->getScaleY() : 1.0f));
}
