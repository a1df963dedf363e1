// The five-level box over an instrument the quote server has no snapshot of,
// against the simulated quote server: every paint and mouse move reads the
// quote, a miss asks the server, and the 5 s guard keeps all of them to one
// request until it has passed.

#include <memory>
#include <string>
#include <vector>

#include "Halvane/Controls/Themes.h"
#include "Include/VXTiming.h"
#include "TradeUI/DlgTrade/DlgFiveQuote.h"
#include "VXCtrl/VXWnd.h"
#include "tests/VXCtrl/UITestSupport.h"
#include "tests/VXQuotation/Vexo/e2e/QuoteServerFixture.h"
#include "tests/support/OrderBookFixtures.h"

namespace {

constexpr const char* kMissing = "zz2505";  // in the catalogue, unknown to the server

class QuoteBoxSnapshotSimTest : public quotetest::QuoteServerTest {
protected:
    void SetUp() override {
        QuoteServerTest::SetUp();
        auto record = std::make_shared<CodeInfo>(CIS_QUOTE);
        record->tradeCodeKey = infos().getTradeCodeKey(kMissing);
        record->vxCodeKey = infos().getVXCodeKey(quotetest::kMarket, kMissing);
        record->priceRate = 100;
        {
            std::unique_lock lock(infos().keyLock());
            infos().addCodeInfoUnsafe(record);
        }
        sim = &addServer();
        ASSERT_TRUE(main().start());
        ASSERT_TRUE(quotetest::waitUntil([&] { return main().isLogined() && main().getCompletedPassCount() >= 1; }));
        auto p = std::make_unique<HeadlessPlatform>();
        hp = p.get();
        UIPlatform::install(std::move(p));
        uiApp = std::make_unique<vxtest::TestApp>();
        ASSERT_EQ(uiApp->init(), 0);
        PathConfig::getInstance().setInstallFolders();
        MainThemes::load(theme, "/nonexistent/Themes.json");
    }
    void TearDown() override {
        TimingProfile::getInstance().quoteDynDataGuard = std::chrono::milliseconds(5000);
        MainThemes::release(theme);
        uiApp.reset();
        UIPlatform::install(nullptr);
        main().getPushServer().stopAndWait();
        main().stopAndWait();
        QuoteServerTest::TearDown();
    }
    static QuoteServer& main() { return VXQuotation::getInstance().getQuoteServer(); }
    // Snapshot frames since request number `from` that ask for `code`.
    size_t askedFor(size_t from, const std::string& code) const {
        size_t n = 0;
        for (const std::string& p : sim->payloadsSince(QFT_TemplateData, from))
            n += p.starts_with("1=10|") && p.find("|4=" + code + "|") != std::string::npos;
        return n;
    }
    // Every frame queued before this request for a code never asked for has
    // reached the server (one connection keeps their order).
    bool drained(size_t from) {
        const std::string marker = "y" + std::to_string(++m_markers);
        if (!main().requestDynData({infos().getVXCodeKey(quotetest::kMarket, marker)})) return false;
        return quotetest::waitUntil([&] { return askedFor(from, marker) >= 1; });
    }
    int m_markers = 0;

    struct Notify : DlgFiveQuoteBase::INotify {
        void onPriceClicked(uint8_t, double) override {}
    } notify;
    vxsim::SimQuoteServer* sim = nullptr;
    HeadlessPlatform* hp = nullptr;
    std::unique_ptr<vxtest::TestApp> uiApp;
    std::unique_ptr<MainThemes> theme;
};

TEST_F(QuoteBoxSnapshotSimTest, ABoxAsksForAMissingSnapshotOncePerGuard) {
    VXUIBase root;
    VXWnd wnd(L"box", 0u, &root);
    auto* box = root.addNewChild<DlgFiveQuote>(nullptr, &notify);
    wnd.show(nullptr, RECT{0, 0, 300, 400}, 0);
    ASSERT_NE(wnd.getHWND(), nullptr);
    root.setRect({0, 0, 300, 400});
    box->setRect({0, 0, 300, 288});
    const size_t before = sim->requestCount(QFT_TemplateData);
    box->setSelItemKey(ordertest::codeItem(kMissing));
    for (int i = 0; i < 20; ++i) {
        box->repaint();
        hp->dispatchPending();
        EXPECT_EQ(box->hitRow(POINT{box->priceColumn().first + 1, 30}), 0) << "no quote, no row";
    }
    ASSERT_TRUE(quotetest::waitUntil([&] { return askedFor(before, kMissing) >= 1; }));
    ASSERT_TRUE(drained(before));
    EXPECT_EQ(askedFor(before, kMissing), 1u);

    // Once the guard has passed (here at once) the next paint asks again.
    TimingProfile::getInstance().quoteDynDataGuard = std::chrono::milliseconds(0);
    box->repaint();
    hp->dispatchPending();
    EXPECT_TRUE(quotetest::waitUntil([&] { return askedFor(before, kMissing) == 2; }));
    wnd.destroyWnd();
    hp->dispatchPending();
}

}  // namespace
