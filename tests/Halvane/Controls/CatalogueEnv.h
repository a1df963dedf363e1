#pragma once
// The shared trade-front list installed for one test suite: its data folders
// in a private temporary folder, the trading day of the list, and the list as
// the catalogue's snapshot. Built once per suite (each suite runs in a
// process of its own); the cases share it and must not change it.

#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "VXConfig/Paths.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/CodeInfos.h"
#include "support/TestSupport.h"
#include "tests/support/TradeCatalogue.h"

namespace vxtest {

class CatalogueEnv {
public:
    static void setUp(const std::vector<CatalogueInstrument>& extra = {}) {
        dir() = std::make_unique<TempDir>();
        setenv("LOCALAPPDATA", dir()->str().c_str(), 1);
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
        CatalogueServices::update([](CatalogueServices& s) { s = CatalogueServices(); });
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
};

}  // namespace vxtest
