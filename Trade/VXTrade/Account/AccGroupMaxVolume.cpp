// The group's maximum order volume: every logged-in member is asked, and the
// group answers with the smallest volume any of them can take.
//
// A question completes when each member it lists has answered or failed. A
// member whose query could not be queued, or whose queued query was dropped
// by the queue before it was sent, counts as failed at once; a question
// whose members stay silent completes with them failed after the expiry, so
// no question stays registered for the rest of the run.

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>

#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/TradeQueryRequests.h"

namespace {

uint32_t nextMaxVolumeRequestId() {
    static std::atomic<uint32_t> counter{0};
    uint32_t id = counter.fetch_add(1) + 1;
    while (id == 0) id = counter.fetch_add(1) + 1;
    return id;
}

// Reports the member as failed when its request goes away unanswered (dropped
// by the queue, failed after its time-outs, or never sent at all).
class MaxVolumeAnswerGuard {
public:
    MaxVolumeAnswerGuard(std::weak_ptr<SelAccGroupBase> group, uint32_t requestId, uint32_t accountId)
        : m_group(std::move(group)), m_requestId(requestId), m_accountId(accountId) {}
    ~MaxVolumeAnswerGuard() {
        if (!m_answered.load()) deliver(nullptr, true);
    }
    void deliver(const CTP_677::CThostFtdcQryMaxOrderVolumeField* record, bool failed) {
        if (m_answered.exchange(true)) return;
        if (const auto group = std::static_pointer_cast<AccGroup>(m_group.lock()))
            group->onAccMaxOrderVolume(m_requestId, m_accountId, record, failed);
    }

private:
    std::weak_ptr<SelAccGroupBase> m_group;
    const uint32_t m_requestId;
    const uint32_t m_accountId;
    std::atomic<bool> m_answered{false};
};

}  // namespace

bool AccGroup::queryMaxOrderVolume(const std::string& tradeCode, char direction, char offsetFlag, char hedgeFlag) {
    const uint32_t requestId = nextMaxVolumeRequestId();
    std::vector<std::shared_ptr<MaxVolumeAnswerGuard>> notQueued;
    {
        std::shared_lock members(m_memberLock);
        {
            std::lock_guard lock(m_maxVolumeLock);
            MaxVolumeRequest request;
            trade_request::copyText(request.question.InstrumentID, tradeCode.c_str(), 80);
            request.question.Direction = direction;
            request.question.OffsetFlag = offsetFlag;
            request.question.HedgeFlag = hedgeFlag;
            request.asked = std::chrono::steady_clock::now();
            for (const AccountRef& a : m_accs)
                if (a && a->isLogined()) request.members.emplace(a->getID(), MaxVolumeEntry{});
            // No member logged in: nobody is asked and no answer follows.
            if (request.members.empty()) return true;
            m_maxVolumes.emplace(requestId, std::move(request));
        }
        for (const AccountRef& a : m_accs) {
            if (!a || !a->isLogined()) continue;
            auto guard = std::make_shared<MaxVolumeAnswerGuard>(weak_from_this(), requestId, a->getID());
            ReqQueryMaxOrderVolumeRequest::Callback callback =
                [guard](CTP_677::CThostFtdcQryMaxOrderVolumeField* record, CThostFtdcRspInfoField* info,
                        bool timedOut) {
                    // A time-out is followed by a resend or by the request's end.
                    if (timedOut) return;
                    guard->deliver(record, info && info->ErrorID != 0);
                };
            if (!a->addRequest<ReqQueryMaxOrderVolumeRequest>(tradeCode, direction, offsetFlag, hedgeFlag,
                                                              std::move(callback))) {
                Logs::getInstance().addErrorText(kLogQryMaxOrderVolume, a->getShowName(), L"发送失败");
                notQueued.push_back(std::move(guard));
            }
        }
    }
    // Counted as failed once the member lock is released: completing posts 1034.
    notQueued.clear();
    startMaxVolumeExpiry();
    return true;
}

void AccGroup::onAccMaxOrderVolume(uint32_t requestId, uint32_t accountId,
                                   const CTP_677::CThostFtdcQryMaxOrderVolumeField* record, bool failed) {
    std::lock_guard lock(m_maxVolumeLock);
    auto found = m_maxVolumes.find(requestId);
    if (found == m_maxVolumes.end()) {
        VX_ASSERT_FAIL();
        return;
    }
    auto entry = found->second.members.find(accountId);
    if (entry == found->second.members.end()) {
        VX_ASSERT_FAIL();
    } else {
        entry->second.answered = true;
        entry->second.failed = failed;
        // An answer without a record counts as volume 0.
        entry->second.volume = !failed && record ? record->MaxVolume : 0;
    }
    completeIfAnsweredUnsafe(requestId);
}

void AccGroup::completeIfAnsweredUnsafe(uint32_t requestId) {
    auto found = m_maxVolumes.find(requestId);
    if (found == m_maxVolumes.end()) return;
    int32_t volume = std::numeric_limits<int32_t>::max();
    for (const auto& [id, entry] : found->second.members) {
        if (!entry.answered) return;
        volume = std::min(volume, entry.volume);
    }
    // The question's own record carries the answer: a member's answer may have none.
    auto info = std::make_shared<MaxOrderVolumeInfo>(makeMaxOrderVolumeInfo(found->second.question));
    info->rec.MaxVolume = volume;
    info->fromType = getType();
    info->fromId = getID();
    m_maxVolumes.erase(found);
    postEvent(kMsgMaxOrderVolume, std::shared_ptr<const void>(std::move(info)));
}

size_t AccGroup::pendingMaxVolumeRequests() const {
    std::lock_guard lock(m_maxVolumeLock);
    return m_maxVolumes.size();
}

void AccGroup::expireMaxVolumeRequests() {
    const auto expiry = TimingProfile::getInstance().groupMaxVolumeExpiry;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(m_maxVolumeLock);
    std::vector<uint32_t> due;
    for (auto& [id, request] : m_maxVolumes)
        if (now - request.asked >= expiry) due.push_back(id);
    for (uint32_t id : due) {
        for (auto& [acc, entry] : m_maxVolumes[id].members) {
            if (entry.answered) continue;
            entry.answered = true;
            entry.failed = true;
        }
        completeIfAnsweredUnsafe(id);
    }
}

void AccGroup::startMaxVolumeExpiry() {
    if (pendingMaxVolumeRequests() == 0) return;
    const auto due = static_cast<uint32_t>(TimingProfile::getInstance().groupMaxVolumeExpiry.count());
    // One pending timer serves every question; it starts again while questions wait.
    m_maxVolumeTimer.start(
        due, 0,
        [weak = weak_from_this()] {
            const auto self = std::static_pointer_cast<AccGroup>(weak.lock());
            if (!self) return;
            self->expireMaxVolumeRequests();
            self->startMaxVolumeExpiry();
        },
        false);
}
