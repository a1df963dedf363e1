#pragma once
// The spread editor headless over the shared trade-front list with quotes:
// the dialogs live in windows that are not shown, their boxes are recorded
// ("caption|text") and answered by a pump thread, and every spread a case
// made is deleted when it ends. Extra instruments: rb2698 (step 2) to show
// whose step a spread takes, and rb2699, which a refreshed list drops.

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Halvane/Blocks/BlockCustom.h"
#include "Halvane/Frame/DlgModArbitrage.h"
#include "Halvane/Frame/DlgSetArbitrage.h"
#include "Halvane/Frame/DlgSubArbitrageCustom.h"
#include "Halvane/Frame/DlgSubArbitrageInterPages.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXFunctions.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteData.h"
#include "VXQuotation/VXQuotation.h"
#include "support/SavedCatalogueServices.h"
#include "tests/Halvane/Controls/CatalogueEnv.h"
#include "tests/VXCtrl/BoxDriver.h"

namespace spreadtest {

// Records and closes every box that comes on top, with the given answers in
// order (4 for the rest). The posted turns share only the state, so a turn
// left in the queue after the recorder went does no harm.
class BoxRecorder {
public:
    // `other`: told of any other window on top (a name box, a dialog the
    // editor opened), at every turn until it closes.
    using Other = std::function<void(VXWnd&)>;
    explicit BoxRecorder(HeadlessPlatform& hp, std::vector<int> answers = {}, Other other = {})
        : m_state(std::make_shared<State>()) {
        m_state->hp = &hp;
        m_state->answers = std::move(answers);
        m_state->other = std::move(other);
        m_pump = std::thread([this, state = m_state] {
            while (!m_stop.load()) {
                VXAppBase::getApp()->uiThread().post([state] { turn(*state); });
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~BoxRecorder() { stop(); }
    void stop() {
        m_state->active.store(false);
        m_stop.store(true);
        if (m_pump.joinable()) m_pump.join();
    }
    const std::vector<std::string>& boxes() const { return m_state->boxes; }

private:
    struct State {
        std::atomic<bool> active{true};  // turns left in the queue after stop() do nothing
        HeadlessPlatform* hp = nullptr;
        std::vector<int> answers;
        std::vector<std::string> boxes;
        Other other;
    };
    static void turn(State& s) {
        if (!s.active.load()) return;
        VXWnd* top = vxtest::topWnd(*s.hp);
        auto* box = top ? dynamic_cast<DlgConfirmBase*>(top->getRoot()) : nullptr;
        if (!box) {
            if (top && s.other) s.other(*top);
            return;
        }
        const size_t n = s.boxes.size();
        s.boxes.push_back(to_utf8String(top->getTitle()) + "|" + textOf(*box));
        top->closeWnd(n < s.answers.size() ? s.answers[n] : 4);
        top->destroyWnd();
    }
    static std::string textOf(DlgConfirmBase& box) {
        if (auto* one = dynamic_cast<DlgConfirmSingleLineBase*>(&box))
            return to_utf8String(one->text() ? one->text() : L"");
        std::wstring text;
        if (auto* many = dynamic_cast<DlgConfirmMultiLineBase*>(&box))
            for (const auto& [p, n] : many->lines()) text.append(p, static_cast<size_t>(n));
        return to_utf8String(text);
    }

    std::shared_ptr<State> m_state;
    std::atomic<bool> m_stop{false};
    std::thread m_pump;
};

class SpreadEditorFixture : public vxtest::BoxFixture {
protected:
    static void SetUpTestSuite() {
        vxtest::CatalogueEnv::setUp({{"rb2698", "SHFE", "rb", L"螺纹钢测试", '1', "20261115", {}, 0, 0, 2},
                                     {"rb2699", "SHFE", "rb", L"螺纹钢临时", '1', "20261215", {}, 0, 0, 1}});
        // The quote side's name tables give each contract as many decimals as
        // its step has (the trade side alone leaves 2).
        for (const auto& info : vxtest::CatalogueEnv::codes()->instruments()) {
            uint8_t d = 0;
            for (double t = info->priceTick; d < 6 && std::fabs(t - std::round(t)) > 1e-9; t *= 10) ++d;
            info->priceDecimals = d;
        }
    }
    static void TearDownTestSuite() { vxtest::CatalogueEnv::tearDown(); }

    void SetUp() override {
        CatalogueServices::update([this](CatalogueServices& s) {
            s.spreadInUse = [flag = m_inUse](const CodeKey&) { return flag->load(); };
        });
        CompanyMsgCenter::getInstance().takePending();
    }
    void TearDown() override {
        std::vector<CodeKey> keys;
        for (const auto& arb : CodeInfos::getInstance().getArbCodes()) keys.push_back(arb->getCodeKey());
        if (!keys.empty()) CodeInfos::getInstance().delArbCodes(keys);
        m_services.restore();
        BoxFixture::TearDown();
    }

    static VarietyPtr variety(const wchar_t* code) {
        for (const VarietyPtr& v : vxtest::CatalogueEnv::codes()->varietys().futureVarieties())
            if (v->getVarietyCode() == code) return v;
        ADD_FAILURE() << "no variety " << to_utf8String(code);
        return nullptr;
    }
    static CodeKey key(const char* code) { return CodeInfos::getInstance().getTradeCodeKey(std::string_view(code)); }
    static std::string text(const CodeKey& k) {
        const TradeCodeKey* tk = k.asTradeCodeKey();
        return tk ? std::string(tk->text()) : std::string();
    }
    static int32_t rowOf(DlgSubArbitrageInterBase::ListItems& list, const char* code) {
        for (int32_t row = 0; row < list.getRowCount(); ++row)
            if (text(list.rowKey(row)) == code) return row;
        ADD_FAILURE() << "no row " << code;
        return -1;
    }
    static void tick(DlgSubArbitrageInterBase::DlgLegInfo& leg, std::initializer_list<const char*> codes) {
        for (const char* c : codes) leg.list().toggleRow(rowOf(leg.list(), c));
    }
    static std::vector<std::string> marked(DlgSubArbitrageInterBase::DlgLegInfo& leg) {
        std::vector<std::string> out;
        for (const CodeKey& k : leg.marked()) out.push_back(text(k));
        return out;
    }
    // The instrument's snapshot with this last price (multiplier 10).
    static void quote(const char* code, double last) {
        auto q = std::make_shared<QuoteData>(QS_VEXO_REPLY);
        q->codeKey = key(code);
        q->tradingDay = q->actionDay = vxtest::kCatalogueTradingDay;
        q->updateTime = 100000;
        q->lastPrice = last;
        VXQuotation::getInstance().onQuoteDataReply(q);
    }
    static size_t posted(uint32_t id) {
        size_t n = 0;
        for (const MsgDelivery& d : CompanyMsgCenter::getInstance().takePending()) n += d.id == id;
        return n;
    }
    // Every spread of the catalogue by name.
    static std::vector<std::string> spreadNames() {
        std::vector<std::string> names;
        for (const auto& arb : CodeInfos::getInstance().getArbCodes()) names.push_back(to_utf8String(arb->name));
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::shared_ptr<ArbCodeInfo> spread(const std::wstring& name) {
        for (const auto& arb : CodeInfos::getInstance().getArbCodes())
            if (arb->name == name) return arb;
        return nullptr;
    }
    // A spread registered directly, as an earlier run left it.
    static std::shared_ptr<ArbCodeInfo> registerSpread(const std::wstring& name, const char* a, const char* b,
                                                       const wchar_t* formula = L"A-B") {
        auto arb = std::make_shared<ArbCodeInfo>();
        arb->setLegInfo(0, key(a), 0, '1', 1);
        arb->setLegInfo(1, key(b), 0, '1', 1);
        arb->name = name;
        ArbFormulaCheck check;
        std::wstring error, warnings;
        EXPECT_TRUE(check.validate(formula, 2, error, warnings));
        EXPECT_TRUE(arb->setFormula(check, 2));
        CodeInfos::getInstance().addArbCodes({arb});
        return arb;
    }
    // A list as the registry files it.
    static std::shared_ptr<ArbCustomBlock> makeList() {
        auto list = std::make_shared<ArbCustomBlock>(7, L"套利测试");
        list->setDeleted(false);
        return list;
    }
    static std::vector<std::string> listed(const BlockCustomBase& list) {
        std::vector<std::string> out;
        std::shared_lock lock(list.codeLock());
        for (const CodeKey& k : list.codesUnsafe()) {
            const auto arb = k.getArbCodeInfo();
            out.push_back(arb ? to_utf8String(arb->name) : text(k));
        }
        return out;
    }
    // Runs "确定" of a page with the boxes recorded.
    template <class Page>
    bool ok(Page& page, std::vector<std::string>& boxes, std::vector<int> answers = {}) {
        BoxRecorder rec(*hp, std::move(answers));
        const bool result = page.onBtnOK();
        rec.stop();
        boxes = rec.boxes();
        return result;
    }
    // A contract chosen in a row's combo, which then tells the page.
    static void choose(DlgSubArbitrageCustom& page, int row, const char* code) {
        CodeKey k = code ? key(code) : CodeKey();
        page.leg(row).codeCombo().setCodeKey(k);
        page.onCodeChanged(&page.leg(row).codeCombo(), &k);
    }
    // A variety chosen in a variety combo, which then tells its page.
    static void pickVariety(ComboVarietyView& combo, const wchar_t* code) {
        for (int32_t row = 0; row < combo.dropList().getRowCount(); ++row) {
            const VarietyPtr v = combo.dropList().getRowVariety(row);
            if (v && v->getVarietyCode() == code) {
                if (combo.chooseRow(row)) combo.onSelChanged();
                return;
            }
        }
        ADD_FAILURE() << "no variety " << to_utf8String(code);
    }
    static void setFormula(DlgSubArbitrageCustom& page, const wchar_t* formula) {
        page.formulaEdit().setText(formula);
        page.onEditChanged(&page.formulaEdit());
    }

    std::shared_ptr<std::atomic<bool>> m_inUse = std::make_shared<std::atomic<bool>>(false);
    vxtest::SavedCatalogueServices m_services{&CatalogueServices::spreadInUse};  // before SetUp replaces it
};

// The dialog with its target list, on the page of that row.
template <class Page, int Row>
class PageFixture : public SpreadEditorFixture {
protected:
    void SetUp() override {
        SpreadEditorFixture::SetUp();
        dlg = std::make_unique<DlgSetArbitrage>(nullptr);
        list = makeList();
        dlg->setTargetList(list);
        dlg->selectPage(Row);
        page = dynamic_cast<Page*>(dlg->page(Row));
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override {
        dlg.reset();
        SpreadEditorFixture::TearDown();
    }
    std::unique_ptr<DlgSetArbitrage> dlg;
    std::shared_ptr<ArbCustomBlock> list;
    Page* page = nullptr;
};

}  // namespace spreadtest
