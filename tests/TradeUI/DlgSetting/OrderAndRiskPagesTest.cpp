// The order and risk-control pages against the members they store: what a
// stored "Global.json" shows, what "确定" writes (and only that), that "取消"
// and "恢复默认" then "取消" leave the saved file byte for byte, that pages keep
// their edits while hidden, and that the order paths' getters answer the new
// values as soon as the dialog returns.

#include <filesystem>
#include <map>
#include <set>
#include <shared_mutex>
#include <string>

#include "Platform/UI/HeadlessPlatform.h"
#include "SettingsFixture.h"
#include "TradeUI/DlgSetting/DlgTradeConfigureRiskControl.h"
#include "TradeUI/DlgSetting/DlgTradeConfigure_Order.h"
#include "VXUtility/Json/Json.h"
#include "tests/VXCtrl/TypingSupport.h"

using namespace settingstest;

namespace {

using Order = DlgTradeConfigure_Order;
using Risk = DlgTradeConfigureRiskControl;

// The members of "Trade" in a saved text, and their JSON kinds.
struct Member {
    std::string kind;  // "bool", "uint", "real", "other"
    std::string text;  // the value as it reads
};
std::map<std::string, Member> tradeOf(const std::string& text) {
    std::map<std::string, Member> out;
    JDoc doc(text.c_str(), text.size());
    for (auto [name, v] : JObj(doc["Trade"])) {
        Member m;
        if (v.isBool()) m = {"bool", v.toBool() ? "true" : "false"};
        else if (v.isReal()) m = {"real", std::to_string(v.toDouble(0))};
        else if (v.isUInt()) m = {"uint", std::to_string(v.toUInt())};
        else m = {"other", ""};
        out.emplace(std::string(name), m);
    }
    return out;
}

const char* const kOrderKeys[] = {"t1", "t2", "t3", "t4", "t7", "t8", "t9", "t10", "t11", "t12", "t13", "t14", "t15",
                                  "t16"};

}  // namespace

class OrderAndRiskPages : public SettingsFixture {};

// A fresh user: every direct box ticked, every "无需确认" box unticked, the
// safe reverse mode and the pop-up question; risk: only the exchange maximum.
TEST_F(OrderAndRiskPages, WithoutTradeTheDefaultsShow) {
    for (const char* global : {"", R"({"c13":true})", R"({"Trade":[{"t8":false}]})"}) {
        SCOPED_TRACE(global);
        withGlobal(global);
        open();
        Order& o = page<Order>(0);
        for (VXButtonViewCheck<VXButtonTextView>* direct :
             std::initializer_list<VXButtonViewCheck<VXButtonTextView>*>{&o.t1, &o.t2, &o.t3, &o.t11, &o.t13, &o.t15})
            EXPECT_TRUE(direct->isChecked());
        for (VXButtonViewCheck<VXButtonTextView>* reverse :
             std::initializer_list<VXButtonViewCheck<VXButtonTextView>*>{&o.t7, &o.t8, &o.t9, &o.t10, &o.t12, &o.t16})
            EXPECT_FALSE(reverse->isChecked());
        EXPECT_EQ(o.reverseGroup.selected(), &o.closeFirst);
        EXPECT_EQ(o.popupGroup.selected(), &o.popupAsk);
        Risk& r = page<Risk>(4);
        for (const Risk::BoxSetting& b : Risk::kBoxSettings)
            EXPECT_EQ(r.box(b.key)->isChecked(), std::string(b.key) == "r5") << b.key;
        for (const Risk::EditSetting& e : Risk::kEditSettings) EXPECT_EQ(r.edit(e.key)->getText(), L"") << e.key;
    }
}

// Stored values of the wrong JSON kind read as their defaults; the edits show
// the stored numbers, 0 as nothing.
TEST_F(OrderAndRiskPages, StoredValuesShowByTheirExactKinds) {
    struct Case {
        const char* trade;
        bool t7Box;      // "三键下单面板下单无需确认"
        bool openFirst;  // "t4" shown as 1
        std::wstring r2, r14;
        bool r1Box;
    } cases[] = {
        {R"({"t7":false,"t4":1,"r1":true,"r2":10,"r14":5.5})", true, true, L"10", L"5.50", true},
        // A number is not a boolean: "t7" of 0 reads true, its box unticked.
        {R"({"t7":0,"r1":1,"r2":"10","r14":"5"})", false, false, L"", L"", false},
        // A whole 5 is the same percentage as 5.0.
        {R"({"r14":5,"r2":0})", false, false, L"", L"5.00", false},
        // Not unsigned: the safe mode.
        {R"({"t4":-1})", false, false, L"", L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trade);
        withGlobal(std::string(R"({"Trade":)") + c.trade + "}");
        open();
        Order& o = page<Order>(0);
        EXPECT_EQ(o.t7.isChecked(), c.t7Box);
        EXPECT_EQ(o.reverseGroup.selected() == &o.openFirst, c.openFirst);
        Risk& r = page<Risk>(4);
        EXPECT_EQ(r.box("r1")->isChecked(), c.r1Box);
        EXPECT_EQ(r.edit("r2")->getText(), c.r2);
        EXPECT_EQ(r.edit("r14")->getText(), c.r14);
    }
}

// A "t4" beyond the two modes shows the safe one (with a record), so "确定"
// stores 0, never the open-first mode nobody chose.
TEST_F(OrderAndRiskPages, AStrangeReverseModeLoadsAndSavesAsCloseFirst) {
    for (const char* t4 : {"2", "257"}) {
        SCOPED_TRACE(t4);
        withGlobal(std::string(R"({"Trade":{"t4":)") + t4 + "}}");
        EXPECT_EQ(configs->getReverseMode(), 0);
        vxtest::AssertCounter asserts;
        open();  // builds and loads the order page
        Order& o = page<Order>(0);
        EXPECT_EQ(asserts.delta(), 1u);
        EXPECT_EQ(o.reverseGroup.selected(), &o.closeFirst);
        dialog->confirm();
        const auto trade = tradeOf(saved());
        EXPECT_EQ(trade.at("t4").kind, "uint");
        EXPECT_EQ(trade.at("t4").text, "0");
    }
}

// Only the order page opened: "确定" writes exactly "t1" to "t4" and "t7" to
// "t16"; "t5", "t6", the risk members and the rest stay as they were.
TEST_F(OrderAndRiskPages, ConfirmOnTheOrderPageWritesItsMembersOnly) {
    withGlobal(R"({"Trade":{"t5":true,"t6":1,"r2":"x","r14":7,"zz":[1]},"other":{"k":1}})");
    const auto before = tradeOf(saved());
    withGlobal("");
    open();
    Order& o = page<Order>(0);
    o.t7.onClicked();        // now "三键下单面板下单无需确认": "t7" false
    o.openFirst.onClicked();  // "t4" 1
    dialog->confirm();
    const auto after = tradeOf(saved());
    std::set<std::string> added;
    for (const auto& [k, m] : after) {
        auto found = before.find(k);
        if (found == before.end()) added.insert(k);
        else EXPECT_EQ(found->second.text + found->second.kind, m.text + m.kind) << k << " was changed";
    }
    EXPECT_EQ(added, std::set<std::string>(std::begin(kOrderKeys), std::end(kOrderKeys)));
    EXPECT_EQ(after.at("t7").text, "false");
    EXPECT_EQ(after.at("t4").text, "1");
    EXPECT_EQ(after.at("t14").text, "true");
    // The order paths read the new values at once.
    EXPECT_FALSE(configs->isConfirmThreeKeyOrder());
    EXPECT_EQ(configs->getReverseMode(), 1);
    EXPECT_TRUE(configs->isConfirmCancel());
}

// "取消", with or without "恢复默认" before it, leaves the saved file byte for
// byte: the dialog changes controls only.
TEST_F(OrderAndRiskPages, CancelAndRestoreThenCancelChangeNothing) {
    const std::string global = R"({"Trade":{"t1":false,"t4":1,"t8":false,"t14":false,"r1":true,"r2":9,"r14":2.5}})";
    withGlobal(global);
    const std::string before = saved();
    for (bool restoreFirst : {false, true}) {
        SCOPED_TRACE(restoreFirst);
        withGlobal(global);
        open();
        Order& o = page<Order>(0);
        o.t2.onClicked();
        if (restoreFirst) dialog->restore();
        if (restoreFirst) EXPECT_TRUE(o.t1.isChecked());
        Risk& r = page<Risk>(4);
        r.edit("r2")->setText(L"77");
        if (restoreFirst) dialog->restore();
        if (restoreFirst) EXPECT_EQ(r.edit("r2")->getText(), L"");
        dialog->cancel();
        EXPECT_EQ(dialog->wnd().getResult(), DlgResult::Dismiss);
        EXPECT_EQ(saved(), before);
    }
}

// A page shown again keeps what the user left in it: load runs once per page
// and dialog.
TEST_F(OrderAndRiskPages, SwitchingAwayAndBackKeepsUnsavedEdits) {
    withGlobal("");
    open();
    for (int32_t index = 0; index < DlgTradeConfigure::kPageCount; ++index) {
        dialog->list().setCurSub(index);
        EXPECT_EQ(dialog->list().curIndex(), index);
        EXPECT_NE(dialog->list().page(index), nullptr) << index;
    }
    Order& o = page<Order>(0);
    o.t1.onClicked();
    o.t12.onClicked();
    o.popupSkip.onClicked();
    Risk& r = page<Risk>(4);
    EXPECT_TRUE(o.isHidden());
    r.box("r13")->onClicked();
    r.edit("r14")->setText(L"3.5");
    page<Order>(0);
    EXPECT_FALSE(o.t1.isChecked());
    EXPECT_TRUE(o.t12.isChecked());
    EXPECT_EQ(o.popupGroup.selected(), &o.popupSkip);
    page<Risk>(4);
    EXPECT_TRUE(r.box("r13")->isChecked());
    EXPECT_EQ(r.edit("r14")->getText(), L"3.5");
    dialog->confirm();
    EXPECT_EQ(dialog->wnd().getResult(), DlgResult::Yes);
    EXPECT_FALSE(configs->isAddToWatchListAfterOrder());
    EXPECT_FALSE(configs->isConfirmChangeOrder());
    EXPECT_FALSE(configs->isAutoConfirmPopup());
    std::shared_lock lock(configs->tradeLock());
    EXPECT_TRUE(configs->isLimitOpenOnEquityLoss());
    EXPECT_EQ(configs->getR14(), 3.5);
}

// What each edit stores: counts as unsigned integers, percentages as reals
// (a whole 5 too), empty or unreadable text as 0.
TEST_F(OrderAndRiskPages, RiskEditsStoreTypedNumbers) {
    struct Case {
        const char* key;
        std::wstring typed;
        std::string kind, text;
    } cases[] = {
        {"r2", L"", "uint", "0"},       {"r2", L"12", "uint", "12"},
        {"r4", L"3", "uint", "3"},    {"r8", L"4", "uint", "4"},
        {"r10", L"5", "uint", "5"},     {"r14", L"5", "real", std::to_string(5.0)},
        {"r14", L"5.5", "real", std::to_string(5.5)}, {"r14", L"", "real", std::to_string(0.0)},
        {"r16", L"80.25", "real", std::to_string(80.25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + std::string(" ") + to_utf8String(c.typed));
        withGlobal(R"({"Trade":{"r2":"text","r16":"text"}})");
        open();
        Risk& r = page<Risk>(4);
        r.box("r1")->onClicked();  // ticked, whatever the edit holds
        r.edit(c.key)->setText(c.typed);
        dialog->confirm();
        const auto trade = tradeOf(saved());
        EXPECT_EQ(trade.at("r1").text, "true");
        EXPECT_EQ(trade.at(c.key).kind, c.kind);
        EXPECT_EQ(trade.at(c.key).text, c.text);
    }
}

// Thresholds typed through the key path that are no value of their field: "确定"
// refuses naming the switch, the text stays as typed, the dialog stays open and
// nothing is saved ("12.9" lots is never stored as 12).
TEST_F(OrderAndRiskPages, RiskEditsRefuseWhatTheyCannotTakeWhole) {
    const struct {
        const char* key;
        const wchar_t* typed;
        std::wstring refusal;
    } cases[] = {
        {"r2", L"12.9", L"单笔最大下单量限制：须为整数，“12.9”不是整数"},
        {"r4", L"4294967296", L"市价下单手数超过对手盘盘口：不能大于4294967295"},
        {"r8", L"-", L"下单合约的买卖盘口价差超过：“-”不是有效的数字"},
        {"r10", L"-2", L"下单价格超过合约当前最新价：不能为负数"},
        {"r14", L"5.555", L"当日账户权益亏损幅度达到：最多2位小数，“5.555”有3位"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + std::string(" ") + to_utf8String(c.typed));
        withGlobal(R"({"Trade":{"r2":"7","r14":"5"}})");
        const auto before = tradeOf(saved());
        open();
        vxtest::BoxTexts boxes(hp());
        std::wstring shown;
        bool stayed = false;
        app->uiThread().post([&] {
            Risk& r = page<Risk>(4);
            VXEditNumeric& edit = *r.edit(c.key);
            if (!edit.isFocus()) ASSERT_TRUE(edit.setFocus());
            edit.selAll();
            vxtest::typeKeys(hp(), dialog->wnd().getHWND(), c.typed);
            dialog->confirm();
            shown = edit.getText();
            stayed = dialog->wnd().getHWND() != nullptr;
            dialog->cancel();
        });
        EXPECT_EQ(dialog->run(), DlgResult::Dismiss);
        EXPECT_TRUE(stayed) << "the dialog closed on a refused value";
        EXPECT_EQ(shown, c.typed);
        EXPECT_EQ(boxes.take(), std::vector<std::wstring>{c.refusal});
        const auto after = tradeOf(saved());
        EXPECT_EQ(after.at("r2").text, before.at("r2").text);
        EXPECT_EQ(after.at("r14").text, before.at("r14").text);
        EXPECT_EQ(after.count(c.key), before.count(c.key));
    }
}

// Every risk switch round trips through the file, each the opposite of its
// default, and the gate's getters read them.
TEST_F(OrderAndRiskPages, EveryRiskSwitchRoundTrips) {
    withGlobal("");
    open();
    Risk& r = page<Risk>(4);
    for (const Risk::BoxSetting& b : Risk::kBoxSettings) r.box(b.key)->onClicked();
    dialog->confirm();
    saved();
    withGlobal("");
    open();
    Risk& again = page<Risk>(4);
    for (const Risk::BoxSetting& b : Risk::kBoxSettings) EXPECT_EQ(again.box(b.key)->isChecked(), !b.def) << b.key;
    EXPECT_FALSE(configs->isWarnOverExchangeMaxVolume());
    EXPECT_TRUE(configs->isWarnColdContract());
    std::shared_lock lock(configs->tradeLock());
    EXPECT_TRUE(configs->isLimitOpenOnMarginRate());
}

// Rows past the end leave the current page; every row of the list builds its
// page; "恢复默认" restores only the current page.
TEST_F(OrderAndRiskPages, UnbuiltPagesKeepTheCurrentPage) {
    withGlobal("");
    open();
    for (int32_t index : {5, -1}) {
        SCOPED_TRACE(index);
        vxtest::AssertCounter asserts;
        dialog->list().setCurSub(index);
        EXPECT_EQ(asserts.delta(), 1u);
        EXPECT_EQ(dialog->list().curIndex(), 0);
        EXPECT_EQ(dialog->list().page(index), nullptr);
    }
    for (int32_t index = 0; index < DlgTradeConfigure::kPageCount; ++index) {
        dialog->list().setCurSub(index);
        EXPECT_EQ(dialog->list().curIndex(), index);
        EXPECT_NE(dialog->list().page(index), nullptr) << index;
    }
    Order& o = page<Order>(0);
    o.t1.onClicked();
    Risk& r = page<Risk>(4);
    r.box("r1")->onClicked();
    dialog->restore();
    EXPECT_FALSE(r.box("r1")->isChecked());
    EXPECT_FALSE(o.t1.isChecked()) << "the hidden order page is not restored";
}

// The modal run ends with the clicked button's result: 2 for "确定" (the pages
// saved), 4 for "取消" (nothing saved).
TEST_F(OrderAndRiskPages, RunEndsWithTheClickedButtonsResult) {
    auto& hp = static_cast<HeadlessPlatform&>(UIPlatform::get());
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        // A fresh user: "确定" of the round before wrote the file.
        std::filesystem::remove(user() / "Global.json");
        withGlobal("");
        open();
        page<Order>(0).t1.onClicked();
        app->uiThread().post([&] {
            VXButtonView& button = ok ? dialog->okButton() : dialog->cancelButton();
            const RECT r = button.getRect();
            const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            hp.setForegroundWindow(dialog->wnd().getHWND());
            hp.injectMotion(dialog->wnd().getHWND(), at);
            hp.injectButton(dialog->wnd().getHWND(), NativeButtonKind::Press, 1, at);
            hp.injectButton(dialog->wnd().getHWND(), NativeButtonKind::Release, 1, at);
        });
        EXPECT_EQ(dialog->run(), ok ? DlgResult::Yes : DlgResult::Dismiss);
        EXPECT_EQ(dialog->wnd().getHWND(), nullptr);
        EXPECT_EQ(configs->isAddToWatchListAfterOrder(), !ok);
    }
}
