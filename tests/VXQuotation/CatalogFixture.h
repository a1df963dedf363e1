#pragma once
// A catalogue whose data folders live in a private temporary folder. Each test
// runs in its own process under ctest, so the catalogue starts empty.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "VXConfig/Paths.h"
#include "VXQuotation/CodeInfos.h"
#include "support/TestSupport.h"

class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LOCALAPPDATA", dir.str().c_str(), 1);
        PathConfig& paths = PathConfig::getInstance();
        ASSERT_TRUE(paths.chooseDataRoot());
        ASSERT_TRUE(paths.setDataRoot());
    }

    static CodeInfos& infos() { return CodeInfos::getInstance(); }
    static std::string storePath() { return std::string(PathConfig::getInstance().dirCacheA()) + "/codes.db"; }

    // Points a key at a record as the update path does.
    static void link(const CodeKey& key, CodeInfoBasePtr record) {
        std::unique_lock lock(infos().keyLock());
        infos().linkCodeInfoUnsafe(key, std::move(record));
    }

    vxtest::TempDir dir;
};
