#include "Include/Thread/Timer.h"

#include <algorithm>
#include <mutex>

#include "Include/VXLog.h"

// ---- VXTimerHandle ----

VXTimerHandle::VXTimerHandle(uint32_t dueTime, uint32_t period, Fn fn)
    : fn_(std::make_shared<Fn>(std::move(fn))), dueTime_(dueTime), period_(period) {}

VXTimerHandle::~VXTimerHandle() {
    // The service clears the id when it unregisters or shuts down; a set id here
    // means the handle left the service while still registered.
    if (timer_.load() != 0) VX_ASSERT_FAIL();
}

void VXTimerHandle::enterCall() {
    std::lock_guard<std::mutex> g(callLock_);
    callingThreads_.push_back(std::this_thread::get_id());
}

void VXTimerHandle::leaveCall() {
    {
        std::lock_guard<std::mutex> g(callLock_);
        auto it = std::find(callingThreads_.begin(), callingThreads_.end(), std::this_thread::get_id());
        if (VX_ASSERT(it != callingThreads_.end())) callingThreads_.erase(it);
    }
    callDone_.notify_all();
}

void VXTimerHandle::waitIdle() {
    const auto self = std::this_thread::get_id();
    std::unique_lock<std::mutex> g(callLock_);
    // Inside its own call: waiting would never end (and two concurrent calls of
    // a periodic timer each stopping it would wait for each other).
    if (std::find(callingThreads_.begin(), callingThreads_.end(), self) != callingThreads_.end()) return;
    callDone_.wait(g, [this] { return callingThreads_.empty(); });
}

// ---- Timers ----

namespace {

// Marks one call of a handle as running for as long as it lives.
class CallScope {
public:
    explicit CallScope(VXTimerHandle* h, void (VXTimerHandle::*leave)()) : h_(h), leave_(leave) {}
    ~CallScope() { (h_->*leave_)(); }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    VXTimerHandle* h_;
    void (VXTimerHandle::*leave_)();
};

}  // namespace

Timers& Timers::getInstance() {
    vx::log::touchRegistry();
    static Timers timers;
    return timers;
}

Timers::Timers() : queue_([this](void* address, uint64_t timerId) { onTimer(address, timerId); }) {}

Timers::~Timers() { stop(); }

VXTimerHandlePtr Timers::startTimer(uint32_t dueTime, uint32_t period, Fn fn, bool restart,
                                    const VXTimerHandlePtr& existing) {
    std::shared_ptr<Fn> released;  // destroyed after the lock is released
    std::unique_lock<std::shared_mutex> g(lock_);
    if (restart) {
        released = stopTimerUnsafe(existing);
    } else if (existing && existing->registered()) {
        if (handles_.find(existing.get()) == handles_.end()) VX_ASSERT_FAIL();
        return existing;
    }

    auto h = std::make_shared<VXTimerHandle>(dueTime, period, std::move(fn));
    if (!handles_.insert(h).second) {
        VX_ASSERT_FAIL();
        released = std::move(h->fn_);
        return {};
    }
    // Registered under the lock: a call that fires at once then finds the id set.
    const uint64_t id = stopped_ ? 0 : queue_.createTimer(h.get(), dueTime, period);
    if (id == 0) {
        VX_ASSERT_FAIL();
        handles_.erase(h);
        released = std::move(h->fn_);
        return {};
    }
    h->timer_.store(id);
    return h;
}

VXTimerHandlePtr Timers::startTimer(uint32_t dueTime, Fn fn) {
    return startTimer(dueTime, 0, std::move(fn), false, nullptr);
}

std::shared_ptr<Timers::Fn> Timers::stopTimerUnsafe(const VXTimerHandlePtr& handle) {
    if (!handle) return {};
    auto it = handles_.find(handle.get());
    const bool listed = it != handles_.end() && *it == handle;
    const uint64_t id = handle->timer_.exchange(0);
    if (id == 0) {
        if (listed) VX_ASSERT_FAIL();
        return {};
    }
    if (listed) handles_.erase(it);
    // Returns at once; a call already running finishes, one not yet started is dropped.
    queue_.deleteTimer(id);
    return std::move(handle->fn_);
}

void Timers::stopTimer(const VXTimerHandlePtr& handle) {
    if (!handle) return;
    std::shared_ptr<Fn> released;
    {
        std::unique_lock<std::shared_mutex> g(lock_);
        released = stopTimerUnsafe(handle);
    }
    released.reset();
    handle->waitIdle();
}

void Timers::stop() {
    {
        std::unique_lock<std::shared_mutex> g(lock_);
        if (stopped_) {
            if (!handles_.empty()) VX_ASSERT_FAIL();
            return;
        }
        stopped_ = true;
    }
    // Outside the lock: running calls may still take it while the queue waits for them.
    queue_.shutdown();

    std::vector<std::shared_ptr<Fn>> released;
    std::set<VXTimerHandlePtr, ByAddress> handles;
    {
        std::unique_lock<std::shared_mutex> g(lock_);
        for (const auto& h : handles_) {
            h->timer_.store(0);  // the queue is gone: released without assertions
            released.push_back(std::move(h->fn_));
        }
        handles.swap(handles_);
    }
}

size_t Timers::count() const {
    std::shared_lock<std::shared_mutex> g(lock_);
    return handles_.size();
}

void Timers::onTimer(void* address, uint64_t timerId) {
    if (!address) {
        VX_ASSERT_FAIL();
        return;
    }
    VXTimerHandlePtr h;
    std::shared_ptr<Fn> fn;
    {
        std::shared_lock<std::shared_mutex> g(lock_);
        auto it = handles_.find(static_cast<const VXTimerHandle*>(address));
        if (it == handles_.end()) return;  // stopped meanwhile
        h = *it;
        // An id mismatch is a late call of an earlier timer whose record had the
        // same address.
        if (h->timer_.load() != timerId) return;
        if (h->period_ != 0) {
            fn = h->fn_;
            h->enterCall();  // under the lock, so that a stop taken after it waits for this call
        }
    }
    if (h->period_ == 0) {
        std::unique_lock<std::shared_mutex> g(lock_);
        if (h->timer_.load() != timerId) return;  // stopped between the two locks
        h->enterCall();
        // Unregistered before it runs: the function may start or stop timers freely.
        fn = stopTimerUnsafe(h);
    }
    CallScope call(h.get(), &VXTimerHandle::leaveCall);
    if (fn && *fn) (*fn)();
    fn.reset();  // captured state is gone before a waiting stop returns
}

// ---- Timer ----

Timer::Timer() {
    // Built before the owner, so the service outlives owners that are statics too.
    Timers::getInstance();
}

Timer::~Timer() { stop(); }

bool Timer::start(uint32_t dueTime, uint32_t period, Fn fn, bool restart) {
    VXTimerHandlePtr current;
    {
        std::lock_guard<std::mutex> g(lock_);
        current = handle_.lock();
    }
    VXTimerHandlePtr result = Timers::getInstance().startTimer(dueTime, period, std::move(fn), restart, current);

    std::lock_guard<std::mutex> g(lock_);
    if (current && current != result) {
        std::erase_if(replaced_, [](const std::weak_ptr<VXTimerHandle>& w) { return w.expired(); });
        replaced_.push_back(current);
    }
    handle_ = result;
    return result != nullptr;
}

void Timer::stop() {
    VXTimerHandlePtr current;
    std::vector<VXTimerHandlePtr> replaced;
    {
        std::lock_guard<std::mutex> g(lock_);
        current = handle_.lock();
        for (const auto& w : replaced_)
            if (auto p = w.lock()) replaced.push_back(std::move(p));
        replaced_.clear();
    }
    if (current) Timers::getInstance().stopTimer(current);
    for (const auto& p : replaced) p->waitIdle();
}

VXTimerHandlePtr Timer::handle() const {
    std::lock_guard<std::mutex> g(lock_);
    auto h = handle_.lock();
    return h && h->registered() ? h : nullptr;
}
