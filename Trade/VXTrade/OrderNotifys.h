#pragma once
// Lets a smart order wait for the reports of one exchange order, named by the
// broker's order sequence number, without every smart order inspecting every
// report. One per account.

#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <vector>

class OrderInfo;

class OrderNotifys {
public:
    using Callback = std::function<void(const std::shared_ptr<OrderInfo>& order)>;

    struct _tagNotifyInfo {
        int32_t id = 0;
        int32_t key = 0;  // BrokerOrderSeq of the awaited order
        Callback callback;
    };
    using InfoPtr = std::shared_ptr<_tagNotifyInfo>;

    struct LessInfo {
        bool operator()(const InfoPtr& a, const InfoPtr& b) const { return a->key < b->key; }
        bool operator()(const InfoPtr& a, int32_t key) const { return a->key < key; }
        bool operator()(int32_t key, const InfoPtr& b) const { return key < b->key; }
    };

    // Registers a listener after those of the same key; returns its id (never
    // 0). A second listener for one key writes a record and is kept.
    int32_t regOrderNotify(int32_t key, Callback callback);
    // Removes a listener; an unknown id writes a record and changes nothing.
    void unregOrderNotify(int32_t id);
    // Calls the listeners of the order's sequence number in registration order,
    // outside the lock: a callback may register or remove listeners.
    void onRtnOrder(const std::shared_ptr<OrderInfo>& order, int32_t brokerOrderSeq);

    // Drops every listener (the account's orders are cleared).
    void clear();
    size_t size() const;

private:
    mutable std::shared_mutex lock_;
    std::vector<InfoPtr> infos_;  // sorted by key, equal keys in registration order
};
