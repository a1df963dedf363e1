/*
 * Holds one unowned pointer to the current listener; notices are dropped while it is null.
 */
#include "VXCtrl/IMainWndNotify.h"

namespace {
IMainWndNotify* g_notify = nullptr;
}

IMainWndNotify* IMainWndNotify::get() { return g_notify; }

void IMainWndNotify::set(IMainWndNotify* notify) { g_notify = notify; }

void IMainWndNotify::layoutChanged() {
    if (g_notify) g_notify->onLayoutChanged();
}
