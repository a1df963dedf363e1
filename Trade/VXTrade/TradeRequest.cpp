#include "Trade/VXTrade/TradeRequest.h"

#include <chrono>
#include <random>

#include "Trade/VXTrade/TradeBase.h"

namespace {

// A pseudo-random value times the seconds of the clock, so that two runs of the
// program seldom hand out the same ids to one broker session.
int32_t seedValue() {
    std::random_device device;
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    return static_cast<int32_t>(static_cast<uint32_t>(device()) * static_cast<uint32_t>(seconds));
}

std::atomic<int32_t>& counter() {
    static std::atomic<int32_t> value{seedValue()};
    return value;
}

// Atomic signed arithmetic wraps, so the counter runs through the negative ids too.
int32_t increment(std::atomic<int32_t>& c) {
    return static_cast<int32_t>(static_cast<uint32_t>(c.fetch_add(1, std::memory_order_relaxed)) + 1u);
}

}  // namespace

int32_t TradeRequestBase::nextRequestId() {
    int32_t id = increment(counter());
    // 0 reads as "no request" to the library and the queue.
    if (id == 0) id = increment(counter());
    return id;
}

void TradeRequestBase::setRequestIdCounter(int32_t value) { counter().store(value); }

int32_t TradeRequestBase::requestIdCounter() { return counter().load(); }

namespace trade_request {

const std::string& brokerIdOf(const TradeBase& base, std::string& storage) {
    storage.clear();
    if (auto server = base.serverLink().getServer()) storage = server->getBrokerId();
    return storage;
}

const char* userIdOf(const TradeBase& base) { return base.getUserId(); }

TraderApi* apiOf(TradeBase& base) { return base.getApiUnsafe(); }

}  // namespace trade_request
