#pragma once
// Quote views headless: the hub on a headless UI thread, the application
// theme, a catalogue of quote-side futures (market 2000) with snapshots in
// the quotation facade, and server blocks filed in the process's registry;
// ShownQuoteTest puts views in windows. Each test names its own instruments
// and blocks: the facade's snapshots and the registry's blocks outlive a test.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Halvane/Blocks/Blocks.h"
#include "Halvane/Controls/Themes.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "QuoteUI/DlgSheetBlock.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteDataMgr.h"
#include "VXQuotation/VXQuotation.h"
#include "support/TestSupport.h"
#include "tests/Halvane/MsgCenter/HubFixture.h"
#include "tests/QuoteUI/QuoteRecords.h"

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
    static CodeKey instrument(const std::string& code, const wchar_t* name) { return addQuoteRecord(kMarket, code, name); }
    // Instruments n … n + count - 1 of a prefix (n = from), with last prices
    // rising by row.
    static std::vector<CodeKey> instruments(const std::string& prefix, int count, int from = 1000) {
        std::vector<CodeKey> out;
        for (int i = 0; i < count; ++i) {
            out.push_back(instrument(prefix + std::to_string(from + i), L"品种"));
            quote(out.back(), 100 + i);
        }
        return out;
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
    // The visible column of a field id.
    static int32_t colOf(DlgSheetBlock& sheet, int32_t fieldId) {
        for (int32_t c = 0, n = sheet.getColCount(); c < n; ++c)
            if (sheet.getColFieldID(c) == fieldId) return c;
        ADD_FAILURE() << "no column " << fieldId;
        return -1;
    }
    static std::wstring cell(DlgSheetBlock& sheet, int32_t row, int32_t column) {
        VXCellValue v;
        const wchar_t* t = sheet.getCellText(row, column, v);
        return t ? t : L"";
    }

    vxtest::TempDir dir;
    std::unique_ptr<MainThemes> theme;
};

// Views in windows of their own on the headless platform (the application's
// window class registered); the windows go at the end of the test.
class ShownQuoteTest : public QuoteSheetTest {
protected:
    static HeadlessPlatform& hp() { return static_cast<HeadlessPlatform&>(UIPlatform::get()); }
    void SetUp() override {
        QuoteSheetTest::SetUp();
        ASSERT_EQ(app->init(), 0);
    }
    void TearDown() override {
        for (auto& w : wnds) w->destroyWnd();
        wnds.clear();
        hp().dispatchPending();
        QuoteSheetTest::TearDown();
    }
    // A window over root (which it owns) showing it in rect, painted once.
    VXWnd& show(VXUIBase* root, const RECT& rect) {
        wnds.push_back(std::make_unique<VXWnd>(L"quotes", 0u, root));
        wnds.back()->show(nullptr, rect, 0);
        root->setRect(rect);
        hp().dispatchPending();
        return *wnds.back();
    }

    // A left click at a point of the window, delivered.
    static void click(VXWnd& wnd, POINT pt) {
        hp().injectMotion(wnd.getHWND(), pt);
        hp().injectButton(wnd.getHWND(), NativeButtonKind::Press, 1, pt);
        hp().injectButton(wnd.getHWND(), NativeButtonKind::Release, 1, pt);
        hp().dispatchPending();
    }
    static POINT centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    // The process's store (the watch lists and the database under them) opens
    // once, in the account folder of the first case that reaches it, and stays
    // open. A case that reaches it points the data root at a folder that lasts
    // as long as the process: in its own folder, removed at its end, the store
    // would be left without a file for every later case.
    static void useProcessStore() {
        static const vxtest::TempDir root;
        setenv("LOCALAPPDATA", root.str().c_str(), 1);
        ASSERT_TRUE(PathConfig::getInstance().chooseDataRoot());
        ASSERT_TRUE(PathConfig::getInstance().setDataRoot());
        ASSERT_TRUE(PathConfig::getInstance().setAccount(L"quotes"));
    }

    std::vector<std::unique_ptr<VXWnd>> wnds;
};

// Views over the process's own lists ("我的自选", "我的套利", the user's),
// kept in the process's store; loaded on first use. The two default lists are
// emptied before and after each case.
class CustomListsTest : public ShownQuoteTest {
protected:
    void SetUp() override {
        ShownQuoteTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(useProcessStore());
        Blocks& blocks = Blocks::getInstance();
        if (!blocks.getUserBlock()) blocks.loadCustomBlocks();
        user = blocks.getUserBlock();
        mine = customList(L"U_1");
        ASSERT_NE(user, nullptr);
        ASSERT_NE(mine, nullptr);
        user->clearCodes();
        mine->clearCodes();
        run();
    }
    void TearDown() override {
        if (user) user->clearCodes();
        if (mine) mine->clearCodes();
        run();
        ShownQuoteTest::TearDown();
    }
    // A spread instrument of that id and name whose legs resolve nowhere.
    static CodeKey spread(uint32_t id, std::wstring name) {
        auto arb = std::make_shared<ArbCodeInfo>();
        arb->id = id;
        arb->name = std::move(name);
        char text[16];
        std::snprintf(text, sizeof text, "!A%08u", id);
        CodeInfos& infos = CodeInfos::getInstance();
        arb->tradeCodeKey = infos.getArbTradeCodeKey(text);
        std::unique_lock lock(infos.spreadLock());
        infos.addArbCodeUnsafe(arb);
        return arb->getCodeKey();
    }
    static std::shared_ptr<BlockCustomBase> customList(const wchar_t* id) {
        return std::dynamic_pointer_cast<BlockCustomBase>(Blocks::getInstance().findBlock(id));
    }

    std::shared_ptr<CustomBlockT<BT_USER>> user;  // "我的自选"
    std::shared_ptr<BlockCustomBase> mine;        // "我的套利"
};

}  // namespace quotesheet
