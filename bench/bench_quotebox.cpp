// The five-level quote box of the order panels over the 20,000-instrument
// catalogue (tests/support/TradeCatalogue): one repaint of a full book beside
// the ladder's computation alone, and a burst of 500 quotes a second on the
// shown instrument delivered as the hub does (each quote a 4104 to the box)
// while the window paints at 60 frames a second, so that the repaints of one
// frame coalesce into one paint; the counters report the paint time per
// frame and the quotes per paint.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 6):
// a repaint of the full book 61.6 µs, the ladder alone 41 ns: the paint is all
// of it; the burst of 500 quotes a second 0.067 ms of painting a frame.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <chrono>
#include <memory>

#include "Halvane/Controls/Themes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "TradeUI/DlgTrade/DlgFiveQuote.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/VXQuotation.h"
#include "tests/support/TradeCatalogue.h"

namespace {

class BenchApp : public VXAppBase {};

class NoNotify : public DlgFiveQuoteBase::INotify {
public:
    void onPriceClicked(uint8_t, double) override {}
};

CodeKey key() { return CodeInfos::getInstance().getTradeCodeKey(std::string_view("rb2509")); }

// A fresh snapshot of a moving full book, as a push delivers it.
std::shared_ptr<QuoteData> quote(int n) {
    auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
    q->codeKey = key();
    q->tradingDay = 0;
    const int t = (n / 2) % 50000;  // seconds after 09:00, two quotes a second
    q->updateTime = (9 + t / 3600) * 10000 + (t / 60 % 60) * 100 + t % 60;
    q->updateMillisec = (n % 2) * 500;
    const double mid = 3500 + (n % 7);
    q->lastPrice = mid;
    q->upperLimitPrice = 3800;
    q->lowerLimitPrice = 3200;
    q->preSettlementPrice = 3490;
    for (int i = 0; i < QuoteData::kLevels; ++i)
        q->askBid[i] = AskBidLevel{10 + i + n % 5, 20 + i, mid - i, mid + 1 + i};
    return q;
}

struct Scene {
    Scene() {
        auto p = std::make_unique<HeadlessPlatform>();
        hp = p.get();
        UIPlatform::install(std::move(p));
        app = std::make_unique<BenchApp>();
        app->init();
        vxtest::setCatalogueTradingDay();
        vxtest::installTradeCatalogue(vxtest::buildTradeCatalogue());
        MainThemes::load(theme, "/nonexistent/Themes.json");
        wnd = std::make_unique<VXWnd>(L"box", 0u, &root);
        box = root.addNewChild<DlgFiveQuote>(nullptr, &notify);
        const SIZE s = box->getSize(0, 0);
        wnd->show(nullptr, RECT{0, 0, s.cx, s.cy}, 0);
        root.setRect({0, 0, s.cx, s.cy});
        box->setRect({0, 0, s.cx, s.cy});
        VXQuotation::getInstance().onQuoteDataPush(quote(0));
        SelItemKey item;
        item.kind = SelItemKey::KindCode;
        item.code = key();
        box->setSelItemKey(item);
        hp->dispatchPending();
    }
    ~Scene() {
        wnd->destroyWnd();
        hp->dispatchPending();
        wnd.reset();
        MainThemes::release(theme);
        vxtest::installTradeCatalogue(nullptr);
        app.reset();
        UIPlatform::install(nullptr);
    }
    HeadlessPlatform* hp = nullptr;
    std::unique_ptr<BenchApp> app;
    std::unique_ptr<MainThemes> theme;
    NoNotify notify;
    VXUIBase root;
    std::unique_ptr<VXWnd> wnd;
    DlgFiveQuote* box = nullptr;
};

Scene& scene() {
    static Scene s;
    return s;
}

// The box painted once into an image surface of its size.
void BM_FiveQuoteRepaint(benchmark::State& state) {
    Scene& s = scene();
    const RECT r = s.box->getRect();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r.right, r.bottom);
    cairo_t* cr = cairo_create(surface);
    VXDC dc(cr);
    for (auto _ : state) s.box->paint(dc, r);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_FiveQuoteRepaint);

// The ladder alone: what a paint computes before it draws.
void BM_FiveQuoteLadderOnly(benchmark::State& state) {
    scene();
    const auto q = quote(3);
    for (auto _ : state) benchmark::DoNotOptimize(FiveQuoteLadder::build(*q, 1));
}
BENCHMARK(BM_FiveQuoteLadderOnly);

// One second of 500 quotes at 60 frames: about 8 quotes, then one paint.
void BM_Burst500PerSecondAt60Fps(benchmark::State& state) {
    Scene& s = scene();
    int n = 1;
    double paintSeconds = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        for (int frame = 0; frame < 60; ++frame) {
            const int quotes = (frame + 1) * 500 / 60 - frame * 500 / 60;
            for (int i = 0; i < quotes; ++i, ++n) {
                VXQuotation::getInstance().onQuoteDataPush(quote(n));
                s.box->onUserWndMsg(kMsgQuotesUpdated, nullptr);
            }
            const auto from = std::chrono::steady_clock::now();
            s.hp->dispatchPending();
            paintSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
            ++frames;
        }
    }
    state.counters["paint_ms_per_frame"] = frames ? 1000 * paintSeconds / static_cast<double>(frames) : 0;
    state.counters["quotes"] = static_cast<double>(n - 1);
}
BENCHMARK(BM_Burst500PerSecondAt60Fps)->Unit(benchmark::kMillisecond);

}  // namespace
