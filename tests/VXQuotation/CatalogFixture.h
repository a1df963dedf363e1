#pragma once
// A catalogue whose data folders live in a private temporary folder. The
// catalogue and the market list are the process's: each test starts them as a
// fresh start does and leaves them so, as the cases of a suite share a process.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "VXConfig/Paths.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/ForexHoliday.h"
#include "VXQuotation/QuoteDataMgr.h"
#include "VXQuotation/QuoteMarket.h"
#include "support/TestSupport.h"

class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetCatalogue();
        setenv("LOCALAPPDATA", dir.str().c_str(), 1);
        PathConfig& paths = PathConfig::getInstance();
        ASSERT_TRUE(paths.chooseDataRoot());
        ASSERT_TRUE(paths.setDataRoot());
    }
    void TearDown() override { resetCatalogue(); }

    static void resetCatalogue() {
        ForexHoliday::getInstance().reset();
        QuoteDataMgr::getInstance().reset();
        infos().reset();
    }

    static CodeInfos& infos() { return CodeInfos::getInstance(); }
    static std::string storePath() { return std::string(PathConfig::getInstance().dirCacheA()) + "/codes.db"; }

    // Points a key at a record as the update path does.
    static void link(const CodeKey& key, CodeInfoBasePtr record) {
        std::unique_lock lock(infos().keyLock());
        infos().linkCodeInfoUnsafe(key, std::move(record));
    }

    // Sessions 09:00-10:15, 10:30-11:30 and 13:30-15:00: 225 trading minutes.
    static std::shared_ptr<const QuoteGroupInfo> daySessions() {
        auto group = std::make_shared<QuoteGroupInfo>(0);
        group->addTradeTime(900, 1015);
        group->addTradeTime(1030, 1130);
        group->addTradeTime(1330, 1500);
        return group;
    }

    // A record the quote server and the trading front both list, at price
    // rate 100; an option of the product when one is given. Its quote key.
    static CodeKey addTradedRecord(int32_t market, const std::string& code, std::shared_ptr<const QuoteGroupInfo> group,
                                   CodeKey product = {}) {
        auto record = std::make_shared<CodeInfo>(CIS_QUOTE);
        record->tradeCodeKey = infos().getTradeCodeKey(code);
        record->vxCodeKey = infos().getVXCodeKey(market, code);
        record->priceRate = 100;
        record->sources |= CIS_TRADE;
        record->groupInfo = std::move(group);
        record->productKey = product;
        if (product) record->commodityType = CT_OPTION;
        std::unique_lock lock(infos().keyLock());
        infos().addCodeInfoUnsafe(record);
        return record->vxCodeKey;
    }

    vxtest::TempDir dir;
};
