#pragma once
// The shared trade-front list installed for one test suite: its data folders
// in a private temporary folder, the trading day of the list, and the list as
// the catalogue's snapshot. Built once per suite; the cases share it and must
// not change it. The tear-down gives the suites after it in the process the
// catalogue services and the environment the suite found.

#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Trade/VXTrade/TradeDates.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/CodeInfos.h"
#include "support/SavedCatalogueServices.h"
#include "support/TestSupport.h"
#include "tests/support/TradeCatalogue.h"

namespace vxtest {

class CatalogueEnv {
public:
    static void setUp(const std::vector<CatalogueInstrument>& extra = {}) {
        // The trading-day keeper registers its day when first used: made
        // first, it cannot replace the list's day during the suite, and the
        // tear-down gives its day back.
        TradeDates::getInstance();
        services() = std::make_unique<SavedCatalogueServices>(&CatalogueServices::tradingDay);
        dir() = std::make_unique<TempDir>();
        localAppData() = std::make_unique<ScopedEnv>("LOCALAPPDATA", dir()->str());
        PathConfig& paths = PathConfig::getInstance();
        ASSERT_TRUE(paths.chooseDataRoot());
        ASSERT_TRUE(paths.setDataRoot());
        CodeInfos::getInstance().reset();
        setCatalogueTradingDay();
        codes() = buildTradeCatalogue(extra);
        installTradeCatalogue(codes());
    }
    static void tearDown() {
        installTradeCatalogue(nullptr);
        codes().reset();
        CodeInfos::getInstance().reset();
        services().reset();
        localAppData().reset();
        dir().reset();
    }
    static std::shared_ptr<TradeCodeInfos>& codes() {
        static std::shared_ptr<TradeCodeInfos> list;
        return list;
    }

private:
    static std::unique_ptr<TempDir>& dir() {
        static std::unique_ptr<TempDir> d;
        return d;
    }
    static std::unique_ptr<SavedCatalogueServices>& services() {
        static std::unique_ptr<SavedCatalogueServices> saved;
        return saved;
    }
    static std::unique_ptr<ScopedEnv>& localAppData() {
        static std::unique_ptr<ScopedEnv> saved;
        return saved;
    }
};

}  // namespace vxtest
