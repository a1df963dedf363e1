// The message hub under a quote burst: four threads post "quotes updated"
// (4104) 1,000,000 times in all while the UI thread drains its event queue
// and hands each delivery to a registered window. Coalescing keeps at most
// one delivery pending, so most posts cost one set insert under the hub's
// mutex. Beside it, the same posts as plain UI events (one task each): what
// the hub saves the UI thread. Counters: ns per post (wall time over posts),
// deliveries per second, and deliveries in all.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 11):
// through the hub 50 ns a post (1,000,000 posts in 50.3 ms, 3,754
// deliveries), as plain UI events 1.6 µs a post (1.60 s): the hub costs the
// posting threads 32× less.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Halvane/MsgCenter/VXWndMsgHandler.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/VXApp.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPosters = 4;
constexpr int kPosts = 1000000;

class BenchApp : public VXAppBase {};

class CountingWnd : public VXWndMsgHandler {
public:
    CountingWnd() {
        const uint32_t ids[] = {kMsgQuotesUpdated};
        regMsgs(ids);
    }
    void onUserWndMsg(uint32_t, const void*) override { ++deliveries; }
    int64_t deliveries = 0;
};

// Runs `post` kPosts times spread over the posters while this thread drains.
template <class Post>
void run(benchmark::State& state, UIThread& ui, Post post, const int64_t& deliveries) {
    double seconds = 0;
    int64_t delivered = 0;
    for (auto _ : state) {
        const int64_t first = deliveries;
        std::atomic<int> running{kPosters};
        const auto start = Clock::now();
        std::vector<std::thread> posters;
        for (int t = 0; t < kPosters; ++t)
            posters.emplace_back([&] {
                for (int i = 0; i < kPosts / kPosters; ++i) post();
                running.fetch_sub(1);
            });
        while (running.load() != 0) ui.processEvents();
        for (auto& p : posters) p.join();
        ui.processEvents();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        delivered += deliveries - first;
    }
    state.counters["ns_per_post"] = seconds * 1e9 / (double(kPosts) * state.iterations());
    state.counters["deliveries_per_s"] = double(delivered) / seconds;
    state.counters["deliveries"] = double(delivered) / state.iterations();
}

void BM_HubPost4104FourThreads(benchmark::State& state) {
    UIPlatform::install(std::make_unique<HeadlessPlatform>());
    {
        BenchApp app;
        CompanyMsgCenter& hub = CompanyMsgCenter::getInstance();
        hub.attachUIThread(&app.uiThread());
        CountingWnd wnd;
        run(state, app.uiThread(), [&hub] { hub.post(kMsgQuotesUpdated); }, wnd.deliveries);
        hub.attachUIThread(nullptr);
    }
    UIPlatform::install(nullptr);
}
BENCHMARK(BM_HubPost4104FourThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UIEventPerPostFourThreads(benchmark::State& state) {
    UIPlatform::install(std::make_unique<HeadlessPlatform>());
    {
        BenchApp app;
        UIThread& ui = app.uiThread();
        int64_t deliveries = 0;
        run(state, ui, [&ui, &deliveries] { ui.post([&deliveries] { ++deliveries; }); }, deliveries);
    }
    UIPlatform::install(nullptr);
}
BENCHMARK(BM_UIEventPerPostFourThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
