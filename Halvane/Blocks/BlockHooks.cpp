#include "Halvane/Blocks/BlockHooks.h"

#include <mutex>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"

namespace {

// Never destroyed: connections owned by other singletons unregister their
// hooks from their destructors, which may run after this file's statics.
std::mutex& hooksLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::shared_ptr<const BlockHooks>& hooksSlot() {
    static auto* hooks = new std::shared_ptr<const BlockHooks>(std::make_shared<BlockHooks>());
    return *hooks;
}

}  // namespace

std::shared_ptr<const BlockHooks> BlockHooks::get() {
    std::lock_guard<std::mutex> guard(hooksLock());
    return hooksSlot();
}

void BlockHooks::update(const std::function<void(BlockHooks&)>& edit) {
    std::lock_guard<std::mutex> guard(hooksLock());
    auto next = std::make_shared<BlockHooks>(*hooksSlot());
    if (edit) edit(*next);
    hooksSlot() = std::move(next);
}

void BlockHooks::showErrorBox(const std::wstring& text) {
    auto hooks = get();
    if (hooks->showError) {
        hooks->showError(text);
        return;
    }
    VXLOG_ERR("error box (no UI): {}", to_utf8String(text));
}
