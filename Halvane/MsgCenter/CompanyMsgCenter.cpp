#include "Halvane/MsgCenter/CompanyMsgCenter.h"

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/SelAccGroupBase.h"

CompanyMsgCenter& CompanyMsgCenter::getInstance() {
    static CompanyMsgCenter center;
    return center;
}

bool CompanyMsgCenter::enqueue(MsgDelivery d, bool coalesce) {
    std::shared_ptr<std::function<void()>> wake;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stopped_) return false;
        if (coalesce && !pending_.emplace(d.id, d.acc).second) return false;
        queue_.push_back(std::move(d));
        wake = wake_;
    }
    // Outside the lock: the wake-up may itself take the UI queue's lock.
    if (wake && *wake) (*wake)();
    return true;
}

void CompanyMsgCenter::post(uint32_t appMsgId) {
    if (appMsgId < kAppMsgFirst || appMsgId > kAppMsgLast) {
        VX_ASSERT_FAIL();
        return;
    }
    enqueue(MsgDelivery{appMsgId, {}, nullptr}, true);
}

void CompanyMsgCenter::_post(uint32_t eventId) { enqueue(MsgDelivery{eventId, {}, nullptr}, true); }

void CompanyMsgCenter::postAccGroupMsg(const SelAccGroup& sel, uint32_t eventId) {
    if (!sel) {
        VX_ASSERT_FAIL();
        return;
    }
    MsgDelivery d{eventId, MsgAccKey{sel.getType(), static_cast<int32_t>(sel.getID())}, nullptr};
    d.accRef = sel.get();
    enqueue(std::move(d), true);
}

void CompanyMsgCenter::postAccEvent(const SelAccGroup& sel, uint32_t eventId, std::shared_ptr<const void> payload) {
    if (!sel) {
        VX_ASSERT_FAIL();
        return;
    }
    MsgDelivery d{eventId, MsgAccKey{sel.getType(), static_cast<int32_t>(sel.getID())}, nullptr};
    d.accRef = sel.get();
    d.payload = std::move(payload);
    enqueue(std::move(d), false);
}

void CompanyMsgCenter::onDefSelAccGroupChanged(const SelAccGroup&) {
    // The windows' message groups follow the default once they exist; the
    // 1030 post tells every window now.
    _post(kDefSelChanged);
}

void CompanyMsgCenter::postText(std::wstring_view text) {
    enqueue(MsgDelivery{kAppMsgText, {}, std::make_shared<const std::wstring>(text)}, false);
}

void CompanyMsgCenter::setWakeUp(std::function<void()> wake) {
    auto fn = std::make_shared<std::function<void()>>(std::move(wake));
    std::lock_guard<std::mutex> guard(lock_);
    wake_ = std::move(fn);
}

std::vector<MsgDelivery> CompanyMsgCenter::takePending() {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<MsgDelivery> out;
    out.swap(queue_);
    pending_.clear();
    return out;
}

void CompanyMsgCenter::stop() {
    std::lock_guard<std::mutex> guard(lock_);
    stopped_ = true;
    queue_.clear();
    pending_.clear();
}

void CompanyMsgCenter::setTradeStatusHandler(TradeStatusFn fn) {
    auto shared = fn ? std::make_shared<TradeStatusFn>(std::move(fn)) : nullptr;
    std::lock_guard lock(lock_);
    tradeStatus_ = std::move(shared);
}

void CompanyMsgCenter::onTradeStatusChanged(const std::string& varietyCode, char oldStatus, char newStatus,
                                            std::optional<bool> trading) {
    std::shared_ptr<TradeStatusFn> handler;
    {
        std::lock_guard lock(lock_);
        if (stopped_) return;
        handler = tradeStatus_;
    }
    if (handler) (*handler)(varietyCode, oldStatus, newStatus, trading);
}
