#include "VXCtrl/IMainWndNotify.h"

#include <atomic>

namespace {
// Atomic only so that a stray read off the UI thread is no data race.
std::atomic<IMainWndNotify*> g_notify{nullptr};
}  // namespace

IMainWndNotify* getMainWndNotify() { return g_notify.load(std::memory_order_acquire); }

void setMainWndNotify(IMainWndNotify* notify) { g_notify.store(notify, std::memory_order_release); }

void notifyMainWndLayoutChanged() {
    if (IMainWndNotify* notify = getMainWndNotify()) notify->onLayoutChanged();
}
