#pragma once
// Quote views headless: the hub on a headless UI thread, the application
// theme, a catalogue of quote-side futures (market 2000) with snapshots in
// the quotation facade, and server blocks filed in the process's registry.
// Each test names its own instruments and blocks: the facade's snapshots and
// the registry's blocks outlive a test.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/Blocks/Blocks.h"
#include "Halvane/Controls/Themes.h"
#include "Halvane/Frame/Report/DlgSheetBlock.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteDataMgr.h"
#include "VXQuotation/VXQuotation.h"
#include "support/TestSupport.h"
#include "tests/Halvane/MsgCenter/HubFixture.h"

namespace quotesheet {

inline constexpr int32_t kMarket = 2000;

class QuoteSheetTest : public hubtest::HubTest {
protected:
    void SetUp() override {
        CodeInfos::getInstance().reset();
        QuoteDataMgr::getInstance().reset();
        setenv("LOCALAPPDATA", dir.str().c_str(), 1);
        ASSERT_TRUE(PathConfig::getInstance().chooseDataRoot());
        ASSERT_TRUE(PathConfig::getInstance().setDataRoot());
        MainThemes::load(theme, "/nonexistent/Themes.json");
    }
    void TearDown() override {
        MainThemes::release(theme);
        CodeInfos::getInstance().reset();
    }

    // A record of market 2000 that both the quote server and the trading front
    // list, with its name; its quote key.
    static CodeKey instrument(const std::string& code, const wchar_t* name) {
        CodeInfos& infos = CodeInfos::getInstance();
        auto record = std::make_shared<CodeInfo>(CIS_QUOTE);
        record->tradeCodeKey = infos.getTradeCodeKey(code);
        record->vxCodeKey = infos.getVXCodeKey(kMarket, code);
        record->priceRate = 100;
        record->sources |= CIS_TRADE;  // the trading front lists it: it has trends
        record->setName(name);
        record->setBRCode(code);
        std::unique_lock lock(infos.keyLock());
        infos.addCodeInfoUnsafe(record);
        // Both keys resolve to it, as after a catalogue update.
        infos.linkCodeInfoUnsafe(record->vxCodeKey, record);
        infos.linkCodeInfoUnsafe(record->tradeCodeKey, record);
        return record->vxCodeKey;
    }
    // A code the catalogue does not know.
    static CodeKey unknown(const std::string& code) {
        return CodeKey(std::make_shared<SingleTradeCodeKey>(code));
    }
    // The instrument's snapshot with this last price.
    static void quote(const CodeKey& key, double last) {
        auto q = std::make_shared<QuoteData>(QS_VEXO_REPLY);
        q->codeKey = key.getTradeCodeKey();
        q->tradingDay = q->actionDay = 20250415;
        q->updateTime = 100000;
        q->lastPrice = last;
        q->preClosePrice = 100;
        VXQuotation::getInstance().onQuoteDataReply(q);
    }
    // Files a server block of these codes, in this order.
    static void block(const std::wstring& id, const std::vector<CodeKey>& codes) {
        auto b = std::make_shared<BlockItemKey>(id, L"测试", id);
        for (const CodeKey& c : codes) b->append(c);
        ASSERT_TRUE(Blocks::getInstance()._addBlock(b));
    }
    // The instruments top to bottom.
    static std::vector<CodeKey> shown(DlgSheetBlock& sheet) {
        std::vector<CodeKey> out;
        for (int32_t r = 0, n = sheet.getRowCount(); r < n; ++r) out.push_back(sheet.getCodeKeyByIndex(sheet.getRowItem(r)));
        return out;
    }
    static std::wstring cell(DlgSheetBlock& sheet, int32_t row, int32_t column) {
        VXCellValue v;
        const wchar_t* t = sheet.getCellText(row, column, v);
        return t ? t : L"";
    }

    vxtest::TempDir dir;
    std::unique_ptr<MainThemes> theme;
};

}  // namespace quotesheet
