#pragma once
// A registry over a store in a temporary account folder, server-file folders
// of its own, one quote market with linked instrument records, and a view of
// what was posted to the message hub. The catalogue, the market list and the
// id counters are the process's: each case starts them as a fresh start does.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Halvane/Blocks/BlockHooks.h"
#include "Halvane/Blocks/Blocks.h"
#include "Halvane/LocalData/LocalData.h"
#include "Halvane/LocalData/LocalIds.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXTiming.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteDataMgr.h"
#include "support/TestSupport.h"

namespace blocktest {

struct Posted {
    std::vector<uint32_t> ids;
    std::vector<std::wstring> texts;  // 4097 texts in order
    size_t count(uint32_t id) const { return static_cast<size_t>(std::count(ids.begin(), ids.end(), id)); }
};

inline Posted takePosted() {
    Posted out;
    for (const MsgDelivery& d : CompanyMsgCenter::getInstance().takePending()) {
        out.ids.push_back(d.id);
        if (d.text) out.texts.push_back(*d.text);
    }
    return out;
}

class BlocksTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetProcessState();
        m_timing = TimingProfile::getInstance();
        TimingProfile::getInstance().localDataBusyTimeout = std::chrono::milliseconds(50);
        // The catalogue's contract store lives under the data root.
        setenv("LOCALAPPDATA", (dir / "appdata").string().c_str(), 1);
        PathConfig& paths = PathConfig::getInstance();
        ASSERT_TRUE(paths.chooseDataRoot());
        ASSERT_TRUE(paths.setDataRoot());
        // The process's own store (spread records queue their deletion there).
        ASSERT_TRUE(paths.setAccount(L"shared"));
        for (const char* sub : {"account", "cacheBlock", "cfgBlock", "cacheCfg", "cfg"})
            std::filesystem::create_directories(dir / sub);
        openRegistry();
        takePosted();
    }
    void TearDown() override {
        BlockHooks::update([](BlockHooks& h) { h = BlockHooks(); });
        resetProcessState();
        TimingProfile::getInstance() = m_timing;
    }

    static void resetProcessState() {
        QuoteDataMgr::getInstance().reset();
        CodeInfos::getInstance().reset();
        LocalIds::reset();
    }

    Blocks::Folders folders() const {
        return {(dir / "cacheBlock").string(), (dir / "cfgBlock").string(), (dir / "cacheCfg").string(),
                (dir / "cfg").string()};
    }
    // A fresh store and registry over the same folders: a restart.
    void openRegistry() {
        blocks.reset();
        if (store) store->shutdown();
        store.reset();
        store = std::make_unique<LocalData>(to_wide((dir / "account").string()));
        blocks = std::make_unique<Blocks>(store.get(), folders());
    }

    static CodeInfos& infos() { return CodeInfos::getInstance(); }

    // An instrument of a quote market with its trade code, linked both ways.
    static CodeKey instrument(int32_t market, const std::string& code, const QuoteGroupInfoPtr& group = nullptr,
                              const CodeKey& variety = CodeKey()) {
        CodeKey vx = infos().getVXCodeKey(market, code);
        CodeKey trade = infos().getTradeCodeKey(code);
        auto info = std::make_shared<CodeInfo>(CIS_QUOTE);
        info->vxCodeKey = vx;
        info->tradeCodeKey = trade;
        info->groupInfo = group;
        info->varietyKey = variety;
        std::unique_lock lock(infos().keyLock());
        infos().linkCodeInfoUnsafe(vx, info);
        infos().linkCodeInfoUnsafe(trade, info);
        return vx;
    }

    // A quote market whose groups have these codes, holding the instruments
    // "<group code><suffix>" for every suffix; returns its instruments in order.
    static std::vector<CodeKey> market(int32_t id, const std::vector<std::string>& groupCodes,
                                       const std::vector<std::string>& suffixes) {
        std::vector<QuoteGroupInfoPtr> groups;
        for (uint32_t i = 0; i < groupCodes.size(); ++i) {
            auto g = std::make_shared<QuoteGroupInfo>(i);
            g->setCode(groupCodes[i]);
            g->addTradeTime(900, 1500);
            groups.push_back(g);
        }
        QuoteMarketFields fields;
        fields.id = id;
        fields.code = "SHFE";
        QuoteDataMgr& mgr = QuoteDataMgr::getInstance();
        mgr.newUpdateMarket(fields, groups);
        QuoteMarketPtr m;
        {
            std::shared_lock lock(mgr.marketLock());
            m = mgr.getMarket(id);
        }
        m->setHolidays(std::make_shared<MarketHolidayInfos>("SHFE"));
        std::vector<CodeKey> keys;
        for (size_t g = 0; g < groups.size(); ++g)
            for (const std::string& s : suffixes) keys.push_back(instrument(id, groupCodes[g] + s, groups[g]));
        m->updateCodes({}, &keys);
        return keys;
    }

    // A registered user spread "!A" + eight digits.
    static std::shared_ptr<ArbCodeInfo> spread(uint32_t id) {
        auto arb = std::make_shared<ArbCodeInfo>();
        arb->id = id;
        arb->name = L"spread" + std::to_wstring(id);
        char text[16];
        std::snprintf(text, sizeof text, "!A%08u", id);
        arb->tradeCodeKey = infos().getArbTradeCodeKey(text);
        std::unique_lock lock(infos().spreadLock());
        infos().addArbCodeUnsafe(arb);
        return arb;
    }

    static std::vector<std::wstring> idsOf(const std::vector<std::shared_ptr<NormalCustomBlock>>& lists) {
        std::vector<std::wstring> out;
        for (const auto& l : lists) out.push_back(l->getId());
        return out;
    }
    static std::vector<CodeKey> codesOf(const BlockBase& block) {
        BlockCodesPtr codes = block.getCodes();
        return codes ? *codes : std::vector<CodeKey>();
    }
    static std::string text(const CodeKey& key) {
        if (const VXCodeKey* vx = key.asVXCodeKey()) return std::to_string(vx->getMarketId()) + "," + std::string(vx->code());
        if (const TradeCodeKey* tk = key.asTradeCodeKey()) return std::string(tk->text());
        return "";
    }
    static std::vector<std::string> texts(const std::vector<CodeKey>& keys) {
        std::vector<std::string> out;
        for (const CodeKey& k : keys) out.push_back(text(k));
        return out;
    }

    vxtest::TempDir dir;
    std::unique_ptr<LocalData> store;
    std::unique_ptr<Blocks> blocks;

private:
    TimingProfile m_timing;
};

}  // namespace blocktest
