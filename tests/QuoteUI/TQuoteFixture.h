#pragma once
// The option T-quote headless: the shared trade-front list with one chain
// bent for the grid's edges (m2505 of 豆粕期权 gains a strike 2400 with only a
// put, first in the chain, and a strike 9000 with only a call, last; a chain
// m2999 has no underlying record), the
// application theme, the hub on a headless UI thread, quote snapshots in the
// facade, and a panel in a window of the DPI a test asks for.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Halvane/Controls/Themes.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "QuoteUI/DlgTReport.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/QuoteDataMgr.h"
#include "VXQuotation/VXQuotation.h"
#include "tests/Halvane/Controls/CatalogueEnv.h"
#include "tests/Halvane/MsgCenter/HubFixture.h"

namespace tquote {

using Rows = std::vector<OptionGroupByUnderlying::StrikeRow>;

inline std::vector<vxtest::CatalogueInstrument> bentChain() {
    return {{"m2505-P-2400", "DCE", "m_o", L"豆粕2505沽2400", '2', "20250427", "m2505", 2400, '2', 0.5},
            {"m2505-C-9000", "DCE", "m_o", L"豆粕2505购9000", '2', "20250427", "m2505", 9000, '1', 0.5},
            // A chain whose underlying the list does not have.
            {"m2999-C-3000", "DCE", "m_o", L"豆粕2999购3000", '2', "20290827", "m2999", 3000, '1', 0.5}};
}

class TQuoteTest : public hubtest::HubTest {
protected:
    static void SetUpTestSuite() { vxtest::CatalogueEnv::setUp(bentChain()); }
    static void TearDownTestSuite() { vxtest::CatalogueEnv::tearDown(); }
    static HeadlessPlatform& hp() { return static_cast<HeadlessPlatform&>(UIPlatform::get()); }

    void SetUp() override {
        QuoteDataMgr::getInstance().reset();
        // The cases quote the same chain: none sees another's snapshots.
        VXQuotation::getInstance().clearSnapshots();
        MainThemes::load(theme, "/nonexistent/Themes.json");
        ASSERT_EQ(app->init(), 0);
    }
    void TearDown() override {
        if (wnd) wnd->destroyWnd();
        wnd.reset();
        hp().dispatchPending();
        run();
        MainThemes::release(theme);
    }

    // The option variety of a product ("m_o"); null when the list has none.
    static std::shared_ptr<VarietyOption> variety(const std::wstring& code) {
        for (size_t i = 0;; ++i) {
            const auto v = TradeCodeInfos::Varietys::getOptionVariety(i);
            if (!v) return nullptr;
            if (v->getVarietyCode() == code) return std::dynamic_pointer_cast<VarietyOption>(v);
        }
    }
    static OptionGroupByUnderlyingPtr chain(const std::wstring& code = L"m_o") {
        const auto v = variety(code);
        return v ? v->getUnderlyingGroup(0) : nullptr;
    }
    // The key of the chain's option at a strike, call or put.
    static CodeKey option(double strike, bool call, const std::wstring& code = L"m_o") {
        for (const auto& r : chain(code)->getStrikeRows())
            if (r.strike == strike) return call ? r.call : r.put;
        ADD_FAILURE() << "no strike " << strike;
        return {};
    }
    // A snapshot with this last price and previous close.
    static void quote(const CodeKey& key, double last, int64_t volume = 0, double preClose = 100) {
        auto q = std::make_shared<QuoteData>(QS_VEXO_REPLY);
        q->codeKey = key.getTradeCodeKey();
        q->tradingDay = q->actionDay = vxtest::kCatalogueTradingDay;
        q->updateTime = 100000;
        q->lastPrice = last;
        q->preClosePrice = preClose;
        q->volume = static_cast<double>(volume);
        VXQuotation::getInstance().onQuoteDataReply(q);
    }

    // The panel in a window of the given DPI, on the chain of 豆粕期权 2505.
    DlgTReport& show(uint32_t dpi = 96, int width = 1200, int height = 600) {
        hp().setSystemDpi(dpi);
        hp().setMonitors({{{0, 0, 3840, 2160}, {0, 0, 3840, 2120}, dpi, true}});
        panel = new __NewLife<DlgTReport>();
        wnd = std::make_unique<VXWnd>(L"tquote", 0u, panel);
        const RECT rect{0, 0, width * static_cast<int>(dpi) / 96, height * static_cast<int>(dpi) / 96};
        wnd->show(nullptr, rect, 0);
        panel->setRect(rect);
        hp().dispatchPending();
        EXPECT_TRUE(panel->showOption(option(3000, true).getCodeInfo()));
        run();
        return *panel;
    }
    // The strikes top to bottom.
    static std::vector<double> strikes(DlgTReportQuoteBase& grid) {
        std::vector<double> out;
        const auto g = grid.group();
        for (int32_t p = 0, n = grid.getRowCount(); p < n; ++p)
            out.push_back(g->getStrikeRows()[static_cast<size_t>(grid.getRowItem(p))].strike);
        return out;
    }
    static int32_t colOf(DlgTReportQuoteBase& grid, int32_t fieldId) {
        for (int32_t c = 0, n = grid.getColCount(); c < n; ++c)
            if (grid.getColFieldID(c) == fieldId) return c;
        ADD_FAILURE() << "no column " << fieldId;
        return -1;
    }

    std::unique_ptr<MainThemes> theme;
    DlgTReport* panel = nullptr;  // owned by the window
    std::unique_ptr<VXWnd> wnd;
};

}  // namespace tquote
