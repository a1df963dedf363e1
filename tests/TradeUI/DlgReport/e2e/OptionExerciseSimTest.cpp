// The option exercise and self-close dialogs against the simulated broker,
// their boxes answered as the user would: what each sends for positions on
// an exchange that keeps today and yesterday apart (SHFE) and on ones that do
// not (DCE, CZCE), what each refuses before sending (also when the day, the
// expiry or the account is unknown), and the broker's pending
// then final records as the exercise-order panel shows them.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "OrderGridSimFixture.h"
#include "Account/e2e/SimHoldings.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Position/ExecOrderInfos.h"
#include "Trade/VXTrade/Position/LocalPosInfo.h"
#include "Trade/VXTrade/TradeDates.h"
#include "Trade/VXTrade/TradeType.h"
#include "TradeUI/DlgReport/DlgReportExecOrder.h"
#include "TradeUI/DlgTrade/DlgOptionExercisePrivate.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/CodeInfo.h"
#include "tests/TradeUI/DlgTrade/BoxRecorder.h"

namespace vxtest {
namespace {

constexpr const char* kShfe = "cu2409C70000";
constexpr const char* kDce = "m2409-C-3000";
constexpr const char* kCzce = "SR409C6000";

// One request as the broker returned it to the account.
struct Request {
    std::string code;
    char action, offset;
    int volume;
    friend bool operator==(const Request&, const Request&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Request& r) {
        return os << r.code << " " << r.action << "/" << r.offset << " " << r.volume;
    }
};

class OptionExerciseSim : public OrderGridSim {
protected:
    void TearDown() override {
        settings("{}");
        OrderGridSim::TearDown();
    }
    // u1 holds yesterday's 5 SHFE calls, 4 DCE calls and 3 CZCE calls.
    std::shared_ptr<Account> holding() {
        auto sim = *front.broker().account("9999", "u1");
        sim.positions.clear();
        sim.details.clear();
        hold(sim, {kShfe, "SHFE", THOST_FTDC_D_Buy, 5, 800, "      31", 5});
        hold(sim, {kDce, "DCE", THOST_FTDC_D_Buy, 4, 50, "      32"});
        hold(sim, {kCzce, "CZCE", THOST_FTDC_D_Buy, 3, 60, "      33"});
        front.broker().addAccount(sim);
        auto a = readyWithPositions(2, "u1");
        selector->setGroupSelAccGroup(SelAccGroup(a));
        run();
        return a;
    }
    static LocalPosInfoPtr position(const std::shared_ptr<Account>& a, const char* code) {
        return a->getPosInfo(PosKey(key(code), DirectionType::Buy, HedgeType::Speculation));
    }
    // The exercise records the account holds, oldest first.
    static std::vector<Request> requests(const std::shared_ptr<Account>& a) {
        std::vector<Request> out;
        auto records = a->positionSuit().execOrders().getExecOrderInfos();
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            if (!(*it)->isExercise()) continue;
            out.push_back({tradeCodeOf((*it)->codeKey), (*it)->getActionType(), (*it)->getOffsetFlag(),
                           (*it)->getVolume()});
        }
        return out;
    }
    // The latest request of the instrument.
    static Request lastOf(const std::shared_ptr<Account>& a, const char* code) {
        Request last{};
        for (const Request& r : requests(a))
            if (r.code == code) last = r;
        return last;
    }
    bool requestsBecome(const std::shared_ptr<Account>& a, size_t n) {
        return uiEventually([&] { return requests(a).size() == n; });
    }
    std::vector<std::wstring> seenTexts() const {
        std::vector<std::wstring> out;
        for (const SeenBox& b : boxes.seen) out.push_back(b.text);
        return out;
    }

    BoxRecorder boxes{static_cast<HeadlessPlatform&>(UIPlatform::get())};
};

using Texts = std::vector<std::wstring>;

// Where today and yesterday are kept apart the dialog offers the side with
// lots (today first) and sends its offset; elsewhere the radios are off, the
// whole available volume is offered and the plain close goes out.
TEST_F(OptionExerciseSim, ExerciseOffersTheAvailableSideAndSendsItsOffset) {
    auto a = holding();
    struct Case {
        const char* code;
        bool radiosOn, today;
        int32_t volume;
        char offset;
    };
    const Case cases[] = {
        {kShfe, true, false, 5, '4'},
        {kDce, false, false, 4, '1'},
        {kCzce, false, false, 3, '1'},
    };
    size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const LocalPosInfoPtr pos = position(a, c.code);
        ASSERT_TRUE(pos);
        DlgOptionExercisePrivate dlg;
        dlg.open(*pos);
        EXPECT_EQ(dlg.title(), L"行权 - " + a->getShowName());
        EXPECT_EQ(dlg.todayButton().isDisabled(), !c.radiosOn);
        EXPECT_EQ(dlg.yesterdayButton().isDisabled(), !c.radiosOn);
        EXPECT_EQ(dlg.isTodayChosen(), c.today);
        EXPECT_EQ(dlg.volumeEdit().getText(), std::to_wstring(c.volume));
        EXPECT_EQ(dlg.availableText(), L"可行权数：" + std::to_wstring(c.volume));
        boxes.seen.clear();
        boxes.answer({L"是"});
        dlg.onExercise();
        ASSERT_TRUE(requestsBecome(a, ++sent)) << testing::PrintToString(seenTexts());
        EXPECT_EQ(lastOf(a, c.code), (Request{c.code, '1', c.offset, c.volume}));
        EXPECT_EQ(dlg.result(), DlgOptionExerciseSelfCloseBase::kResultSent);
    }

    // Two lots bought today: today's side comes first and sends '3'.
    front.broker().setBook(kShfe, {}, {{820, 10}});
    ASSERT_TRUE(start(a, '0', 2, 820, kShfe));
    ASSERT_TRUE(uiEventually([&] { return position(a, kShfe)->getTdAvailable() == 2; }));
    DlgOptionExercisePrivate dlg;
    dlg.open(*position(a, kShfe));
    EXPECT_TRUE(dlg.isTodayChosen());
    EXPECT_EQ(dlg.volumeEdit().getText(), L"2");
    boxes.answer({L"是"});
    dlg.onExercise();
    ASSERT_TRUE(requestsBecome(a, ++sent));
    EXPECT_EQ(lastOf(a, kShfe), (Request{kShfe, '1', '3', 2}));
}

// Refusals before anything is sent: a zero volume, a volume beyond 32 bits,
// "否" to the question, and an account logged out meanwhile. The dialog
// stays open after each.
TEST_F(OptionExerciseSim, RefusalsSendNothingAndKeepTheDialogOpen) {
    auto a = holding();
    DlgOptionExercisePrivate dlg;
    dlg.open(*position(a, kDce));
    struct Case {
        const wchar_t* volume;
        std::vector<std::wstring> answers;
        Texts boxes;
    };
    const Case cases[] = {
        {L"0", {L"确定"}, {L"数量不能为0"}},
        {L"4294967297", {L"确定"}, {L"数量超出范围"}},
        {L"2", {L"否"}, {L"m2409-C-3000为期权，行权2手，确认吗？"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.volume)));
        dlg.volumeEdit().setText(c.volume);
        boxes.seen.clear();
        boxes.answer(c.answers);
        dlg.onExercise();
        ASSERT_EQ(boxes.seen.size(), c.boxes.size());
        // The moneyness needs the underlying's price: the question's middle may vary.
        const std::wstring& seen = boxes.seen[0].text;
        if (c.answers[0] == L"否") {
            EXPECT_EQ(seen.rfind(L"m2409-C-3000为", 0), 0u) << testing::PrintToString(seen);
            EXPECT_NE(seen.find(L"期权，行权2手，确认吗？"), std::wstring::npos);
        } else {
            EXPECT_EQ(seen, c.boxes[0]);
        }
        EXPECT_EQ(dlg.result(), 0);
    }
    a->stop();
    ASSERT_TRUE(eventually([&] { return !a->isLogined(); }));
    dlg.volumeEdit().setText(L"1");
    boxes.seen.clear();
    boxes.answer({L"是", L"确定"});
    dlg.onExercise();
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[1].text, L"账号未登录");
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_TRUE(requests(a).empty());
}

// Abandon: before the expiry date only the box, nothing sent; from the
// expiry date on it is sent, a DCE one with volume 0 under "放弃自动行权".
TEST_F(OptionExerciseSim, AbandonOnlyFromTheExpiryDate) {
    auto a = holding();
    const CodeInfoPtr info = key(kDce).getCodeInfo();
    ASSERT_TRUE(info);
    const int32_t day = static_cast<int32_t>(TradeDates::getInstance().getCurTradingDay());
    ASSERT_GT(day, 0);
    DlgOptionExercisePrivate dlg;
    dlg.open(*position(a, kDce));
    EXPECT_EQ(dlg.abandonCaption(), L"放弃自动行权");
    ASSERT_GT(info->expireDate, day) << "the reference options expire after the simulated day";
    boxes.answer({L"确定"});
    dlg.onAbandon();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_NE(boxes.seen[0].text.find(L"未到行权日，无法放弃行权"), std::wstring::npos);
    EXPECT_TRUE(requests(a).empty());

    // The catalogue's record says the option expires today (the simulated
    // day cannot move forward in a test).
    int32_t& expireDate = const_cast<CodeInfo&>(*info).expireDate;
    const int32_t expiry = expireDate;
    expireDate = day;
    boxes.seen.clear();
    boxes.answer({L"是"});
    dlg.onAbandon();
    const bool sent = requestsBecome(a, 1);
    expireDate = expiry;
    ASSERT_TRUE(sent) << testing::PrintToString(seenTexts());
    EXPECT_EQ(lastOf(a, kDce), (Request{kDce, '2', '1', 0}));

    DlgOptionExercisePrivate shfe;
    shfe.open(*position(a, kShfe));
    EXPECT_EQ(shfe.abandonCaption(), L"放弃行权");
}

// Self-close sends flag '1', with "期货自对冲" '3'; the exercise-order panel
// shows the pending records, then their final state when the day's results come.
TEST_F(OptionExerciseSim, SelfCloseFlagsAndTheRecordsReachTheExerciseOrderPanel) {
    auto a = holding();
    DlgReportExecOrder panel;
    for (bool futures : {false, true}) {
        DlgOptionSelfClosePrivate dlg;
        dlg.open(*position(a, kDce));
        EXPECT_EQ(dlg.title(), L"自对冲 - " + a->getShowName());
        EXPECT_EQ(dlg.volumeEdit().getText(), L"4");
        if (futures) dlg.futuresButton().onClicked();
        dlg.volumeEdit().setText(L"1");
        boxes.seen.clear();
        boxes.answer({L"是"});
        dlg.onApply();
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, L"m2409-C-3000 自对冲 1 手？");
    }
    ASSERT_TRUE(uiEventually([&] { return panel.grid().getRowCount() == 2; }));
    // The flag as the broker returned it, in the grid's flag column (8146),
    // one record per request.
    std::vector<int> flags;
    for (const auto& r : a->positionSuit().execOrders().getExecOrderInfos()) {
        if (r->isExercise()) continue;
        for (char f : {'1', '3'})
            if (FieldValue::compare(r->getFieldValue(8146), FieldValue::ofWText(toTextSelfClose(f))) == 0)
                flags.push_back(f);
    }
    std::sort(flags.begin(), flags.end());
    EXPECT_EQ(flags, (std::vector<int>{'1', '3'}));
    EXPECT_EQ(a->positionSuit().execOrders().getRevocableExecOrderInfos().size(), 2u);
    front.finishExercises();
    ASSERT_TRUE(uiEventually([&] { return a->positionSuit().execOrders().getRevocableExecOrderInfos().empty(); }));
    EXPECT_EQ(panel.grid().getRowCount(), 2);
}

}  // namespace
}  // namespace vxtest

namespace vxtest {
namespace {

// What the abandon cannot judge refuses rather than sends: no trading day
// known yet, an option without an expiry date. An account deleted while the
// dialog is open refuses every button with "账号不存在".
TEST_F(OptionExerciseSim, UnknownDayExpiryOrAccountSendNothing) {
    auto a = holding();
    const CodeInfoPtr info = key(kDce).getCodeInfo();
    ASSERT_TRUE(info);
    const uint32_t day = TradeDates::getInstance().getCurTradingDay();
    ASSERT_GT(day, 0u);
    int32_t& expireDate = const_cast<CodeInfo&>(*info).expireDate;
    const int32_t expiry = expireDate;
    struct Case {
        const char* name;
        std::function<void()> arrange, restore;
        const wchar_t* box;  // contained in the one box shown
    };
    const Case cases[] = {
        {"no trading day", [] { TradeDates::getInstance().reset(); },
         [day] { TradeDates::getInstance().startNewTradingDayUnsafe(day); }, L"交易日未知，无法放弃行权"},
        {"no expiry date", [&] { expireDate = 0; }, [&] { expireDate = expiry; }, L"没有到期日，无法放弃行权"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DlgOptionExercisePrivate dlg;
        dlg.open(*position(a, kDce));
        c.arrange();
        boxes.seen.clear();
        boxes.answer({L"确定"});
        dlg.onAbandon();
        c.restore();
        ASSERT_EQ(boxes.seen.size(), 1u) << testing::PrintToString(seenTexts());
        EXPECT_NE(boxes.seen[0].text.find(c.box), std::wstring::npos) << testing::PrintToString(boxes.seen[0].text);
        EXPECT_EQ(dlg.result(), 0);
    }

    DlgOptionExercisePrivate exercise;
    exercise.open(*position(a, kShfe));
    DlgOptionSelfClosePrivate selfClose;
    selfClose.open(*position(a, kDce));
    ASSERT_EQ(AccountMgr::getInstance().delAcc(a), L"");
    boxes.seen.clear();
    boxes.answer({L"确定", L"确定", L"确定"});
    exercise.onExercise();
    exercise.onAbandon();
    selfClose.onApply();
    EXPECT_EQ(seenTexts(), (Texts{L"账号不存在", L"账号不存在", L"账号不存在"}));
    EXPECT_EQ(exercise.result(), 0);
    EXPECT_EQ(selfClose.result(), 0);
    EXPECT_TRUE(requests(a).empty());
}

}  // namespace
}  // namespace vxtest

namespace vxtest {
namespace {

class OptionExerciseBadVolumeSim : public OptionExerciseSim {
protected:
    // Exercise and self-close requests the broker received.
    size_t sentToBroker() const {
        size_t n = 0;
        for (const auto& r : front.received())
            if (r.name == "ReqExecOrderInsert" || r.name == "ReqOptionSelfCloseInsert") ++n;
        return n;
    }
};

// A volume the dialog cannot send is refused before anything goes out, the
// box names the reason and the volume edit holds the focus for the retype.
// Above the available volume the broker would refuse after the dialog closed
// as sent, so the user would never learn of it.
TEST_F(OptionExerciseBadVolumeSim, RefusedVolumesFocusTheEditAndSendNothing) {
    auto a = holding();
    DlgOptionExercisePrivate dlg;
    dlg.open(*position(a, kDce));
    VXWnd wnd(L"exercise", 0u, &dlg);
    wnd.show(nullptr, RECT{0, 0, DlgOptionExerciseSelfCloseBase::kWidth, DlgOptionExerciseSelfCloseBase::kHeight}, 0);
    dlg.setRect({0, 0, DlgOptionExerciseSelfCloseBase::kWidth, DlgOptionExerciseSelfCloseBase::kHeight});
    struct Case {
        const wchar_t* volume;
        const wchar_t* box;
        bool abandon;
    };
    const Case cases[] = {
        {L"0", L"数量不能为0", false},
        {L"4294967297", L"数量超出范围", false},
        {L"5", L"数量超过可行权数：4", false},
        {L"5", L"数量超过可行权数：4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.volume)) + (c.abandon ? " abandon" : " exercise"));
        dlg.exerciseButton().setFocus();
        ASSERT_NE(wnd.getFocusView(), &dlg.volumeEdit());
        dlg.volumeEdit().setText(c.volume);
        boxes.seen.clear();
        boxes.answer({L"确定"});
        c.abandon ? dlg.onAbandon() : dlg.onExercise();
        EXPECT_EQ(seenTexts(), (Texts{c.box}));
        EXPECT_EQ(wnd.getFocusView(), &dlg.volumeEdit());
        EXPECT_EQ(dlg.result(), 0);
    }
    EXPECT_EQ(sentToBroker(), 0u);
}

// The self-close dialog offsets at most the lots the position holds now:
// 5 over the 4 DCE calls is refused with the 4 named, the edit keeps the
// focus and nothing goes; 4 reaches the question.
TEST_F(OptionExerciseBadVolumeSim, SelfCloseAboveThePositionIsRefused) {
    auto a = holding();
    DlgOptionSelfClosePrivate dlg;
    dlg.open(*position(a, kDce));
    VXWnd wnd(L"self-close", 0u, &dlg);
    wnd.show(nullptr, RECT{0, 0, DlgOptionExerciseSelfCloseBase::kWidth, DlgOptionExerciseSelfCloseBase::kHeight}, 0);
    dlg.setRect({0, 0, DlgOptionExerciseSelfCloseBase::kWidth, DlgOptionExerciseSelfCloseBase::kHeight});
    for (bool futures : {false, true}) {
        SCOPED_TRACE(futures ? "futures" : "option");
        if (futures) dlg.futuresButton().onClicked();
        dlg.applyButton().setFocus();
        dlg.volumeEdit().setText(L"5");
        boxes.seen.clear();
        boxes.answer({L"确定"});
        dlg.onApply();
        EXPECT_EQ(seenTexts(), (Texts{L"数量超过可对冲数：4"}));
        EXPECT_EQ(wnd.getFocusView(), &dlg.volumeEdit());
        EXPECT_EQ(dlg.result(), 0);
    }
    dlg.volumeEdit().setText(L"4");
    boxes.seen.clear();
    boxes.answer({L"否"});
    dlg.onApply();
    EXPECT_EQ(seenTexts(), (Texts{L"m2409-C-3000 自对冲 4 手？"}));
    EXPECT_EQ(sentToBroker(), 0u);
}

// Lots exercised from another dialog meanwhile are read again at the click:
// the volume beyond what is left is refused with the new available shown,
// what is left goes out. A position closed meanwhile sends nothing from
// either dialog.
TEST_F(OptionExerciseBadVolumeSim, APositionExercisedOrClosedElsewhereIsReadAgain) {
    auto a = holding();
    DlgOptionExercisePrivate stale;
    stale.open(*position(a, kDce));
    ASSERT_EQ(stale.volumeEdit().getText(), L"4");
    {
        DlgOptionExercisePrivate other;
        other.open(*position(a, kDce));
        other.volumeEdit().setText(L"3");
        boxes.answer({L"是"});
        other.onExercise();
        ASSERT_TRUE(requestsBecome(a, 1)) << testing::PrintToString(seenTexts());
    }
    ASSERT_TRUE(uiEventually([&] { return position(a, kDce)->getAvailable() == 1; }));
    boxes.seen.clear();
    boxes.answer({L"确定"});
    stale.onExercise();
    EXPECT_EQ(seenTexts(), (Texts{L"数量超过可行权数：1"}));
    EXPECT_EQ(stale.availableText(), L"可行权数：1");
    EXPECT_EQ(sentToBroker(), 1u);
    stale.volumeEdit().setText(L"1");
    boxes.answer({L"是"});
    stale.onExercise();
    ASSERT_TRUE(requestsBecome(a, 2));
    EXPECT_EQ(lastOf(a, kDce), (Request{kDce, '1', '1', 1}));

    // The three CZCE lots sold to close while both dialogs are open.
    DlgOptionExercisePrivate exercise;
    exercise.open(*position(a, kCzce));
    DlgOptionSelfClosePrivate selfClose;
    selfClose.open(*position(a, kCzce));
    front.broker().setBook(kCzce, {{60, 10}}, {});
    auto close = startLimitOrder(SelAccGroup(a), kCzce, '1', '1', 3, 60);
    ASSERT_TRUE(close);
    roots.push_back(close);
    // The order's last report releases what it froze: the position leaves.
    ASSERT_TRUE(uiEventually([&] { return !position(a, kCzce); }));
    const size_t before = sentToBroker();
    boxes.seen.clear();
    boxes.answer({L"确定", L"确定"});
    exercise.onExercise();
    selfClose.onApply();
    EXPECT_EQ(seenTexts(), (Texts{L"持仓不存在", L"持仓不存在"}));
    EXPECT_EQ(sentToBroker(), before);
    EXPECT_EQ(exercise.result(), 0);
    EXPECT_EQ(selfClose.result(), 0);
}

}  // namespace
}  // namespace vxtest
