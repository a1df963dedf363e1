/*
 * Keeps the process-wide hook in an atomic shared pointer, so one thread can replace it while
 * others read.
 */
#include "Trade/VXTrade/SettlementNoticeHook.h"

#include <atomic>

namespace {
std::atomic<std::shared_ptr<SettlementNoticeHook>> g_hook;
}

std::shared_ptr<SettlementNoticeHook> SettlementNoticeHook::get() { return g_hook.load(); }
void SettlementNoticeHook::set(std::shared_ptr<SettlementNoticeHook> hook) { g_hook.store(std::move(hook)); }
