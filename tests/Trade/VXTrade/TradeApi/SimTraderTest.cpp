// The v6.3.15 layout adapter: request patches, refusals, callback conversions and
// drops.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Trade/VXTrade/TradeApi/Simulate/SimTrader.h"
#include "TradeApi/FakeLibraries.h"
#include "TradeApi/RecordingSpi.h"
#include "support/TestSupport.h"

using vxtest::RecordingSpi;

namespace {

// Joins a recording account, a fake library of the older layout and the adapter between them. A
// test sends requests through adapter and reads lib.log, or calls back through library() and reads
// spi.
struct SimBound {
    std::shared_ptr<RecordingSpi> spi = std::make_shared<RecordingSpi>();
    // Declared before the adapter, so it is destroyed after it and the adapter's pointer to it
    // stays valid to the end.
    vxtest::fakeSim::Lib lib;
    CTP_Sim::CTPTrader adapter{spi, nullptr};
    SimBound() { adapter.attach(&lib); }
    // Releases while the fake library is still alive, since members are destroyed only after this
    // body has run.
    ~SimBound() { adapter.Release(); }
    // The pointer the adapter registered on attach; calling it acts as the library delivering a
    // callback.
    CTP_Sim::CThostFtdcTraderSpi* library() { return lib.spi; }
};

// A text of n characters: "ABCDEFGHIJ..." repeated.
std::string text(size_t n) {
    std::string s;
    // i % 26 wraps after Z, so text(40) is A to Z followed by A to N. Any cut at 30 leaves a
    // recognisable prefix.
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('A' + i % 26));
    return s;
}

template <size_t N>
void put(char (&field)[N], const std::string& s) {
    // Clearing first and copying at most N - 1 characters keeps the field terminated and leaves no
    // bytes of an earlier value behind.
    std::memset(field, 0, N);
    std::memcpy(field, s.data(), std::min(s.size(), N - 1));
}

template <size_t N>
std::string get(const char (&field)[N]) {
    // Reads at most N characters, so a field without a terminator yields its full length instead
    // of running on.
    return std::string(field, strnlen(field, N));
}

// Narrow slot of a v6.7.7 record at the offset its v6.3.15 form gives the field.
#define OLD_SLOT(Rec, rec, field) \
    get(*reinterpret_cast<const decltype(CTP_Sim::Rec::field)*>(reinterpret_cast<const char*>(&(rec)) + offsetof(CTP_Sim::Rec, field)))

}  // namespace

// Each patched request reaches the library with the same record, whose narrow
// slots now hold the first 30 (or 15) characters of the wide values.
TEST(SimTrader, PatchesWideFieldsIntoTheirOldSlots) {
    SimBound b;
    // 40 characters is longer than the 30 an old instrument slot can show, so the cut is visible.
    const std::string code = text(40);
    const std::string ip = "192.168.100.200:12345";  // 21 characters
    // Sends one request and checks its name, address and id in the log, then runs the field
    // checks. They are passed as functions because the old slots hold their values only after
    // send() has run; evaluated as plain arguments they would be read too early.
    auto check = [&](const char* name, auto& rec, auto send, std::vector<std::function<void()>> checks) {
        SCOPED_TRACE(name);
        EXPECT_EQ(send(), 0);
        ASSERT_NE(b.lib.log.last(), nullptr);
        EXPECT_EQ(b.lib.log.last()->name, name);
        // The same address proves that the adapter patched the caller's record in place rather
        // than sending a copy.
        EXPECT_EQ(b.lib.log.last()->record, static_cast<const void*>(&rec));
        EXPECT_EQ(b.lib.log.last()->requestId, 7);
        for (auto& c : checks) c();
    };

    CTP_677::CThostFtdcQryInstrumentField qi{};
    put(qi.InstrumentID, code);
    // The prefixes "x" and "p" make the three values differ from the first character, so a value
    // patched into the wrong slot fails the comparison.
    put(qi.ExchangeInstID, "x" + code);
    put(qi.ProductID, "p" + code);
    put(qi.ExchangeID, "SHFE");
    check("ReqQryInstrument", qi, [&] { return b.adapter.ReqQryInstrument(&qi, 7); },
          {[&] { EXPECT_EQ(OLD_SLOT(CThostFtdcQryInstrumentField, qi, InstrumentID), code.substr(0, 30)); },
           [&] { EXPECT_EQ(OLD_SLOT(CThostFtdcQryInstrumentField, qi, ExchangeInstID), ("x" + code).substr(0, 30)); },
           [&] { EXPECT_EQ(OLD_SLOT(CThostFtdcQryInstrumentField, qi, ProductID), ("p" + code).substr(0, 30)); },
           [&] { EXPECT_EQ(get(qi.InstrumentID), code); },  // the wide value stays whole
           [&] { EXPECT_EQ(get(qi.ExchangeID), "SHFE"); }});

    CTP_677::CThostFtdcInputOrderField order{};
    put(order.InstrumentID, code);
    put(order.IPAddress, ip);
    // A number outside the patched texts, checked afterwards to show that patching did not spill
    // over it.
    order.LimitPrice = 3500;
    check("ReqOrderInsert", order, [&] { return b.adapter.ReqOrderInsert(&order, 7); },
          {[&] { EXPECT_EQ(OLD_SLOT(CThostFtdcInputOrderField, order, InstrumentID), code.substr(0, 30)); },
           [&] { EXPECT_EQ(OLD_SLOT(CThostFtdcInputOrderField, order, IPAddress), ip.substr(0, 15)); },
           [&] { EXPECT_EQ(order.LimitPrice, 3500); }});

    CTP_677::CThostFtdcReqUserLoginField login{};
    put(login.ClientIPAddress, ip);
    put(login.UserID, "u1");
    check("ReqUserLogin", login, [&] { return b.adapter.ReqUserLogin(&login, 7); },
          {[&] { EXPECT_EQ(OLD_SLOT(CThostFtdcReqUserLoginField, login, ClientIPAddress), ip.substr(0, 15)); },
           [&] { EXPECT_EQ(get(login.UserID), "u1"); }});

    CTP_677::CThostFtdcQryInvestorPositionCombineDetailField comb{};
    // 14 characters fit the old slot, so this value must arrive uncut, including its space and
    // ampersand.
    put(comb.CombInstrumentID, "SP a2405&m2405");
    check("ReqQryInvestorPositionCombineDetail", comb,
          [&] { return b.adapter.ReqQryInvestorPositionCombineDetail(&comb, 7); },
          {[&] {
              EXPECT_EQ(OLD_SLOT(CThostFtdcQryInvestorPositionCombineDetailField, comb, CombInstrumentID),
                        "SP a2405&m2405");
          }});

    CTP_677::CThostFtdcQryProductField product{};
    // The shortest case: two characters must be followed by a terminator in the old slot, or get()
    // would read on into other bytes.
    put(product.ProductID, "rb");
    check("ReqQryProduct", product, [&] { return b.adapter.ReqQryProduct(&product, 7); },
          {[&] { EXPECT_EQ(OLD_SLOT(CThostFtdcQryProductField, product, ProductID), "rb"); }});
}

// A wide value that fills its whole field without a terminator is still cut safely.
TEST(SimTrader, UnterminatedWideValueIsCut) {
    SimBound b;
    CTP_677::CThostFtdcQryOrderField q{};
    // Fills the field to its last byte, so a copy that looks for a terminator would run past it.
    std::memset(q.InstrumentID, 'Z', sizeof(q.InstrumentID));
    std::memset(q.ExchangeID, 0, sizeof(q.ExchangeID));
    b.adapter.ReqQryOrder(&q, 1);
    // An old slot is 31 bytes long, so 30 letters mean that its last byte was kept for the
    // terminator.
    EXPECT_EQ(OLD_SLOT(CThostFtdcQryOrderField, q, InstrumentID), std::string(30, 'Z'));
}

TEST(SimTrader, RefusedRequestsReachNothing) {
    SimBound b;
    // Taken after the binding is set up, because attaching already logs calls such as RegisterSpi.
    size_t before = b.lib.log.calls.size();
    vxtest::AssertCounter asserts;
    CTP_677::CThostFtdcInputQuoteField quote{};
    CTP_677::CThostFtdcParkedOrderField parked{};
    CTP_677::CThostFtdcQryTraderOfferField offer{};
    CTP_677::CThostFtdcQryClassifiedInstrumentField classified{};
    CTP_677::CThostFtdcQryInvestorPortfSettingField portf{};
    CTP_677::CThostFtdcInputExecOrderActionField execAction{};
    CTP_677::CThostFtdcUserSystemInfoField sys{};
    // The fake library would return 0 here, so -5 can only come from the adapter itself.
    EXPECT_EQ(b.adapter.ReqQuoteInsert(&quote, 1), -5);
    EXPECT_EQ(b.adapter.ReqParkedOrderInsert(&parked, 1), -5);
    EXPECT_EQ(b.adapter.ReqQryTraderOffer(&offer, 1), -5);
    EXPECT_EQ(b.adapter.ReqQryClassifiedInstrument(&classified, 1), -5);
    EXPECT_EQ(b.adapter.ReqQryInvestorPortfSetting(&portf, 1), -5);
    EXPECT_EQ(b.adapter.ReqExecOrderAction(&execAction, 1), -5);
    EXPECT_EQ(b.adapter.RegisterUserSystemInfo(&sys), -5);
    CTP_677::CThostFtdcFrontInfoField front{};
    // Has no return value to check; the unchanged call count below shows that it was not passed
    // on.
    b.adapter.GetFrontInfo(&front);
    EXPECT_EQ(b.lib.log.calls.size(), before);
    // A refusal on this adapter is an expected answer and raises no assertion, unlike the dropped
    // callbacks tested further down.
    EXPECT_EQ(asserts.delta(), 0u);

    // Records both versions share pass unchanged.
    CTP_677::CThostFtdcQryTradingAccountField account{};
    // Differs from both 0 and the refusal code -5, so getting -2 back proves that the library was
    // asked.
    b.lib.log.result = -2;
    EXPECT_EQ(b.adapter.ReqQryTradingAccount(&account, 4), -2);
    EXPECT_EQ(b.lib.log.last()->record, &account);
}

TEST(SimTrader, OrderReportArrivesInTheWideLayout) {
    SimBound b;
    CTP_Sim::CThostFtdcOrderField old{};
    put(old.InstrumentID, "IO2406-C-3600");
    put(old.ExchangeInstID, "IO2406-C-3600X");
    put(old.IPAddress, "10.0.0.1");
    // The leading spaces are part of the value, and the check below expects them to survive the
    // conversion.
    put(old.OrderSysID, "  123456");
    old.VolumeTotalOriginal = 3;
    b.library()->OnRtnOrder(&old);
    vxtest::SpiEvent e;
    ASSERT_TRUE(b.spi->waitFor("OnRtnOrder", &e));
    // Must hold before as() is used, because a record of the old, shorter size would be read past
    // its end.
    ASSERT_EQ(e.record.size(), sizeof(CTP_677::CThostFtdcOrderField));
    const auto& wide = e.as<CTP_677::CThostFtdcOrderField>();
    EXPECT_EQ(get(wide.InstrumentID), "IO2406-C-3600");
    EXPECT_EQ(get(wide.ExchangeInstID), "IO2406-C-3600X");
    EXPECT_EQ(get(wide.IPAddress), "10.0.0.1");
    EXPECT_EQ(get(wide.OrderSysID), "  123456");
    EXPECT_EQ(wide.VolumeTotalOriginal, 3);
    // Fields only v6.7.7 has stay empty.
    EXPECT_EQ(get(wide.OrderMemo), "");
    EXPECT_EQ(wide.SessionReqSeq, 0);
    // The old record is the wide record's leading part.
    EXPECT_EQ(std::memcmp(&wide, &old, sizeof(old)), 0);
}

// Old fields filled to their last byte (no terminator) widen without overrun.
TEST(SimTrader, FullOldFieldsWidenSafely) {
    SimBound b;
    CTP_Sim::CThostFtdcInstrumentField old{};
    // sizeof is 31 here, so the field holds 31 letters and no terminator. The widened field has to
    // show exactly those 31 and then end.
    std::memset(old.InstrumentID, 'A', sizeof(old.InstrumentID));
    std::memset(old.UnderlyingInstrID, 'U', sizeof(old.UnderlyingInstrID));
    b.library()->OnRspQryInstrument(&old, nullptr, 2, true);
    vxtest::SpiEvent e;
    ASSERT_TRUE(b.spi->waitFor("OnRspQryInstrument", &e));
    const auto& wide = e.as<CTP_677::CThostFtdcInstrumentField>();
    EXPECT_EQ(get(wide.InstrumentID), std::string(31, 'A'));
    EXPECT_EQ(get(wide.UnderlyingInstrID), std::string(31, 'U'));
    EXPECT_EQ(e.requestId, 2);
    EXPECT_TRUE(e.isLast);
}

TEST(SimTrader, ConvertedAndForwardedCallbacksKeepTheirFlags) {
    SimBound b;
    CTP_Sim::CThostFtdcRspInfoField info{0, ""};
    // A query without results delivers a null record. The adapter must pass the null on instead of
    // converting it, and keep the request id, the last flag and the info.
    b.library()->OnRspQryInvestorPosition(nullptr, &info, 8, true);
    vxtest::SpiEvent e;
    ASSERT_TRUE(b.spi->waitFor("OnRspQryInvestorPosition", &e));
    EXPECT_FALSE(e.hasRecord);
    EXPECT_TRUE(e.isLast);
    EXPECT_EQ(e.requestId, 8);
    EXPECT_TRUE(e.hasInfo);

    CTP_Sim::CThostFtdcRspUserLoginField login{};
    put(login.TradingDay, "20240611");
    login.FrontID = 3;
    login.SessionID = 77;
    put(login.MaxOrderRef, "42");
    b.library()->OnRspUserLogin(&login, nullptr, 1, true);
    ASSERT_TRUE(b.spi->waitFor("OnRspUserLogin", &e));
    const auto& wideLogin = e.as<CTP_677::CThostFtdcRspUserLoginField>();
    EXPECT_EQ(get(wideLogin.TradingDay), "20240611");
    EXPECT_EQ(wideLogin.SessionID, 77);
    // Fields without a counterpart in the old login record have to come out empty, not with
    // leftover bytes.
    EXPECT_EQ(get(wideLogin.SysVersion), "");
    EXPECT_EQ(get(wideLogin.GFEXTime), "");

    CTP_Sim::CThostFtdcInputOrderField failed{};
    put(failed.InstrumentID, "ag2412");
    // An error code other than 0 shows that the info record travels with the converted order.
    CTP_Sim::CThostFtdcRspInfoField reject{22, "bad"};
    b.library()->OnErrRtnOrderInsert(&failed, &reject);
    ASSERT_TRUE(b.spi->waitFor("OnErrRtnOrderInsert", &e));
    EXPECT_EQ(get(e.as<CTP_677::CThostFtdcInputOrderField>().InstrumentID), "ag2412");
    EXPECT_EQ(e.errorId, 22);

    CTP_Sim::CThostFtdcTradingAccountField account{};
    account.Available = 1e6;
    // Passes false for the last flag, where the calls above pass true, so a flag fixed to true
    // would be noticed.
    b.library()->OnRspQryTradingAccount(&account, nullptr, 9, false);
    ASSERT_TRUE(b.spi->waitFor("OnRspQryTradingAccount", &e));
    EXPECT_EQ(e.as<CTP_677::CThostFtdcTradingAccountField>().Available, 1e6);
    EXPECT_FALSE(e.isLast);
}

TEST(SimTrader, DroppedCallbacksLeaveOnlyAnAssertion) {
    SimBound b;
    // Pairs the name to look up in the recording with the call that triggers it, so one loop can
    // cover answers, notices and error returns of different types.
    struct Case {
        const char* name;
        std::function<void(CTP_Sim::CThostFtdcTraderSpi*)> call;
    };
    CTP_Sim::CThostFtdcBulletinField bulletin{};
    CTP_Sim::CThostFtdcOrderActionField action{};
    CTP_Sim::CThostFtdcMMOptionInstrCommRateField rate{};
    CTP_Sim::CThostFtdcRspRepealField repeal{};
    const Case cases[] = {
        {"OnRtnBulletin", [&](auto* s) { s->OnRtnBulletin(&bulletin); }},
        {"OnErrRtnOrderAction", [&](auto* s) { s->OnErrRtnOrderAction(&action, nullptr); }},
        {"OnRspQryMMOptionInstrCommRate", [&](auto* s) { s->OnRspQryMMOptionInstrCommRate(&rate, nullptr, 1, true); }},
        {"OnRtnRepealFromBankToFutureByBank", [&](auto* s) { s->OnRtnRepealFromBankToFutureByBank(&repeal); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so the expected delta is 1 every time rather than a running
        // total.
        vxtest::AssertCounter asserts;
        c.call(b.library());
        EXPECT_EQ(asserts.delta(), 1u);
        // The account must see nothing, so the assertion is the only trace such a callback leaves.
        EXPECT_EQ(b.spi->count(c.name), 0u);
    }
}

TEST(SimTrader, OlderSpiDefaultsFlagUnhandledOrderFailures) {
    // Used directly, without an adapter or overrides, so the default bodies of the interface run.
    CTP_Sim::CThostFtdcTraderSpi plain;
    vxtest::AssertCounter asserts;
    CTP_Sim::CThostFtdcInputOrderField order{};
    CTP_Sim::CThostFtdcOrderActionField action{};
    CTP_Sim::CThostFtdcInputQuoteField quote{};
    plain.OnErrRtnOrderInsert(&order, nullptr);
    plain.OnErrRtnOrderAction(&action, nullptr);
    EXPECT_EQ(asserts.delta(), 2u);
    plain.OnErrRtnQuoteInsert(&quote, nullptr);
    // Still 2 after a third call: the default for a failed quote stays silent, while those for a
    // failed order and a failed order action each assert once.
    EXPECT_EQ(asserts.delta(), 2u);
}
