// The adapters between TraderApi/TraderSpi and the v6.7.7 and SM library interfaces.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Trade/VXTrade/TradeApi/CTP/CTPXXXTrader.h"
#include "Trade/VXTrade/TradeApi/Simulate/SimTrader.h"
#include "TradeApi/FakeLibraries.h"
#include "TradeApi/RecordingSpi.h"
#include "support/TestSupport.h"

using vxtest::RecordingSpi;

namespace {

// Works for any pairing of adapter and fake library. The adapter sits in a pointer because it
// needs the constructor argument ex, and Adapter and Lib must belong to the same layout for attach
// to compile.
template <class Adapter, class Lib>
struct Bound {
    std::shared_ptr<RecordingSpi> spi = std::make_shared<RecordingSpi>();
    // Declared before the adapter and so destroyed after it; the adapter holds a pointer to this
    // object.
    Lib lib;
    std::unique_ptr<Adapter> adapter;
    explicit Bound(TradeAsset::CThostFtdcTraderApiEx* ex = nullptr) {
        adapter = std::make_unique<Adapter>(spi, ex);
        adapter->attach(&lib);
    }
    ~Bound() {
        // Release comes before the members go away. Tests that have already released the adapter
        // reach this as a further call, which has to do nothing more.
        if (adapter) adapter->Release();
    }
};

}  // namespace

TEST(TraderAdapter, ForwardsRequestsUnchangedAndPassesResults) {
    Bound<CTP_677::CTPTrader, vxtest::fake677::Lib> b;
    // The adapter registers its own callback part right away.
    ASSERT_EQ(b.lib.log.calls.front().name, "RegisterSpi");
    EXPECT_NE(b.lib.spi, nullptr);
    // Several different codes, so an adapter that turned failures into one fixed value would not
    // pass.
    for (int result : {0, -1, -2, -3}) {
        b.lib.log.result = result;
        CTP_677::CThostFtdcInputOrderField order{};
        EXPECT_EQ(b.adapter->ReqOrderInsert(&order, 17), result);
        ASSERT_NE(b.lib.log.last(), nullptr);
        EXPECT_EQ(b.lib.log.last()->name, "ReqOrderInsert");
        // Equal addresses show that this layout needs no conversion and the caller's record goes
        // straight through.
        EXPECT_EQ(b.lib.log.last()->record, &order);
        EXPECT_EQ(b.lib.log.last()->requestId, 17);
    }
    // A second request with another record type checks that the call reaches the method of the
    // same name and not a neighbour in the interface.
    CTP_677::CThostFtdcQryInvestorPortfSettingField tail{};
    b.adapter->ReqQryInvestorPortfSetting(&tail, 3);
    EXPECT_EQ(b.lib.log.last()->name, "ReqQryInvestorPortfSetting");
    EXPECT_EQ(b.adapter->variant(), 2);
}

TEST(TraderAdapter, SmOperationsOnlyOnTheSmLibrary) {
    {
        Bound<CTP_677::CTPTrader, vxtest::fake677::Lib> b;
        vxtest::AssertCounter asserts;
        CTP_677_SM::CThostFtdcReqUserLoginSMField login{};
        // Attaching has already logged calls, so the check compares with this count and not with
        // zero.
        size_t callsBefore = b.lib.log.calls.size();
        EXPECT_EQ(b.adapter->ReqUserLoginSM(&login, 1), -5);
        EXPECT_EQ(b.adapter->GetSMCertAddr(), nullptr);
        // One assertion for each of the two calls: asking a library without these operations is
        // treated as a caller's mistake, and still answered with -5 or null.
        EXPECT_EQ(asserts.delta(), 2u);
        EXPECT_EQ(b.lib.log.calls.size(), callsBefore);  // nothing sent
    }
    {
        // The older layout gives the same answers as the plain v6.7.7 adapter above.
        Bound<CTP_Sim::CTPTrader, vxtest::fakeSim::Lib> b;
        vxtest::AssertCounter asserts;
        CTP_677_SM::CThostFtdcReqUserLoginSMField login{};
        EXPECT_EQ(b.adapter->ReqUserLoginSM(&login, 1), -5);
        EXPECT_EQ(b.adapter->GetSMCertAddr(), nullptr);
        EXPECT_EQ(asserts.delta(), 2u);
    }
    {
        Bound<CTP_677_SM::CTPTrader, vxtest::fakeSM::Lib> b;
        vxtest::AssertCounter asserts;
        CTP_677_SM::CThostFtdcReqUserLoginSMField login{};
        // Not the refusal code -5, so this value must have come from the library.
        b.lib.log.result = -3;
        EXPECT_EQ(b.adapter->ReqUserLoginSM(&login, 9), -3);
        EXPECT_EQ(b.lib.log.last()->name, "ReqUserLoginSM");
        EXPECT_EQ(b.lib.log.last()->record, &login);
        EXPECT_STREQ(b.adapter->GetSMCertAddr(), "smk://cert.example:443");
        // Operations after the SM login's slot still reach their namesakes.
        CTP_677::CThostFtdcQryRiskSettleInvstPositionField q{};
        b.adapter->ReqQryRiskSettleInvstPosition(&q, 4);
        EXPECT_EQ(b.lib.log.last()->name, "ReqQryRiskSettleInvstPosition");
        // The counter covers the whole block: on the library that has these operations none of the
        // calls may assert.
        EXPECT_EQ(asserts.delta(), 0u);
        EXPECT_EQ(b.adapter->variant(), 3);
    }
}

TEST(TraderAdapter, ForeignRegisterSpiKeepsTheBoundAccount) {
    Bound<CTP_677::CTPTrader, vxtest::fake677::Lib> b;
    // Declared after b and so destroyed first, which is harmless only if the adapter does not take
    // it over.
    RecordingSpi other;
    vxtest::AssertCounter asserts;
    // A foreign account raises one assertion. The library still gets a RegisterSpi call, but with
    // the adapter's own callback part, so callbacks keep flowing to the bound account.
    b.adapter->RegisterSpi(&other);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(b.lib.log.last()->name, "RegisterSpi");
    EXPECT_EQ(b.lib.log.last()->record, static_cast<CTP_677::CThostFtdcTraderSpi*>(b.lib.spi));
    // Naming the account that is already bound is accepted, so the assertion count stays at 1.
    b.adapter->RegisterSpi(b.spi.get());
    EXPECT_EQ(asserts.delta(), 1u);
    // Calls back through the pointer the library holds now, to show where callbacks really end up
    // after both registrations.
    b.lib.spi->OnFrontConnected();
    EXPECT_EQ(b.spi->count("OnFrontConnected"), 1u);
    EXPECT_EQ(other.count("OnFrontConnected"), 0u);
}

TEST(TraderAdapter, RelaysCallbacksAndDropsWhatTheAccountDoesNotKnow) {
    Bound<CTP_677::CTPTrader, vxtest::fake677::Lib> b;
    CTP_677::CThostFtdcOrderField order{};
    std::strcpy(order.InstrumentID, "rb2410");
    b.lib.spi->OnRtnOrder(&order);
    vxtest::SpiEvent e;
    ASSERT_TRUE(b.spi->waitFor("OnRtnOrder", &e));
    EXPECT_STREQ(e.as<CTP_677::CThostFtdcOrderField>().InstrumentID, "rb2410");

    CTP_677::CThostFtdcTraderOfferField offer{};
    CTP_677::CThostFtdcInstrumentField instrument{};
    // The account interface has no counterpart for these two answers, so the adapter has to
    // swallow them. The order above and the error below show that other callbacks still pass.
    b.lib.spi->OnRspQryTraderOffer(&offer, nullptr, 1, true);
    b.lib.spi->OnRspQryClassifiedInstrument(&instrument, nullptr, 1, true);
    EXPECT_EQ(b.spi->count("OnRspQryTraderOffer"), 0u);
    EXPECT_EQ(b.spi->count("OnRspQryClassifiedInstrument"), 0u);

    CTP_677::CThostFtdcRspInfoField info{90, "busy"};
    b.lib.spi->OnRspError(&info, 5, true);
    ASSERT_TRUE(b.spi->waitFor("OnRspError", &e));
    EXPECT_EQ(e.errorId, 90);
    EXPECT_EQ(e.requestId, 5);
}

TEST(TraderAdapter, ReleaseEndsExtensionThenLibraryOnce) {
    // The list and the extension are declared before b, so they are still alive when its
    // destructor calls Release again.
    std::vector<std::string> order;
    vxtest::FakeEx ex;
    ex.releases = &order;
    Bound<CTP_677::CTPTrader, vxtest::fake677::Lib> b(&ex);
    // Both fakes write to the same list, which is what makes their relative order visible.
    b.lib.log.releases = &order;
    // The extension answers through the adapter to the bound account.
    ASSERT_NE(ex.spi, nullptr);
    TradeAsset::CThostFtdcInsertorField insertor{};
    ex.spi->OnRspQryInsertor(&insertor, nullptr, 2, true);
    EXPECT_EQ(b.spi->count("OnRspQryInsertor"), 1u);

    // Released twice on purpose: the list must hold one "ex" and one "api", in that order, not two
    // of each.
    b.adapter->Release();
    b.adapter->Release();
    EXPECT_EQ(order, (std::vector<std::string>{"ex", "api"}));

    // Without an extension only the library instance is released.
    std::vector<std::string> order2;
    Bound<CTP_677::CTPTrader, vxtest::fake677::Lib> plain;
    plain.lib.log.releases = &order2;
    plain.adapter->Release();
    EXPECT_EQ(order2, (std::vector<std::string>{"api"}));
}

TEST(TraderAdapter, DestroyingWithoutReleaseStillEndsTheLibrary) {
    // Lives outside the inner block, so it is still valid when the adapter's destructor releases
    // it and can be inspected afterwards.
    vxtest::fake677::Lib lib;
    std::vector<std::string> order;
    lib.log.releases = &order;
    vxtest::AssertCounter asserts;
    {
        // Skips Bound, whose destructor would call Release and hide the case under test.
        CTP_677::CTPTrader adapter(std::make_shared<RecordingSpi>(), nullptr);
        adapter.attach(&lib);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"api"}));
    // The destructor ends the library itself but asserts, since callers are expected to call
    // Release first.
    EXPECT_EQ(asserts.delta(), 1u);
}

// Callbacks keep arriving on a library thread while the binding swaps in the inert
// sink, releases the adapter and drops the account: none reaches a freed account.
TEST(TraderAdapter, TeardownSwapNeverCallsADestroyedAccount) {
    // Fires order callbacks without pause from its own thread, from Init until Release.
    struct ThreadedLib : vxtest::fake677::Lib {
        std::atomic<bool> stop{false};
        std::thread thread;
        void Init() override {
            thread = std::thread([this] {
                CTP_677::CThostFtdcOrderField order{};
                while (!stop) spi->OnRtnOrder(&order);
            });
        }
        // Returns only after the thread has ended, so no callback can be running once Release is
        // done. joinable() covers a release without an earlier Init.
        void Release() override {
            stop = true;
            if (thread.joinable()) thread.join();
        }
    };
    // The swap meets the callback thread at a different moment each time, so repeating it gives a
    // race more chances to show.
    for (int round = 0; round < 20; ++round) {
        ThreadedLib lib;
        auto account = std::make_shared<RecordingSpi>();
        // Watches the account without keeping it alive.
        std::weak_ptr<RecordingSpi> watch = account;
        auto adapter = std::make_unique<CTP_677::CTPTrader>(account, nullptr);
        adapter->attach(&lib);
        adapter->Init();
        // Makes sure that callbacks are really running before the teardown starts; otherwise the
        // swap might have nothing to race with.
        ASSERT_TRUE(account->waitFor("OnRtnOrder"));
        account.reset();
        // From here new callbacks go to the inert sink. The old account comes back as a shared
        // pointer and must be kept, because a callback that started before the swap may still be
        // using it.
        std::shared_ptr<TraderSpi> previous = adapter->replaceSpi(TraderSpi::inert());
        EXPECT_EQ(adapter->target(), TraderSpi::inert().get());
        // The order matters: Release stops the callback thread, then the adapter is destroyed, and
        // the account goes last. The lambda is mutable because it resets the pointers it captured.
        std::thread release([a = std::move(adapter), keep = std::move(previous)]() mutable {
            a->Release();
            a.reset();
            keep.reset();
        });
        release.join();
        // Expired means that no reference was left behind, neither in the adapter nor in the sink.
        EXPECT_TRUE(watch.expired());
    }
}
