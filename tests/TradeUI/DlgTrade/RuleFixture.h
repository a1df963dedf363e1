#pragma once
// The rule list, manager and dialog headless over the process's real
// OrderRules and its local store (a private data folder for the suite), with
// the message hub on a headless UI thread so that 1039 reaches the lists.
// Every case starts and ends with no saved rule.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/Controls/Themes.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "Trade/VXTrade/Strategy/OrderRule.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "Trade/VXTrade/Strategy/OrderRules.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/VXApp.h"
#include "tests/support/TestSupport.h"

namespace ruleui {

class TestApp : public VXAppBase {};

// The process's data folders in a private folder, with an account folder for
// the local store, and the installation's Res folder for images.
inline void useRuleDataFolder(const wchar_t* account) {
    static vxtest::TempDir data;
    setenv("LOCALAPPDATA", data.str().c_str(), 1);
    PathConfig& paths = PathConfig::getInstance();
    ASSERT_TRUE(paths.chooseDataRoot());
    ASSERT_TRUE(paths.setDataRoot());
    ASSERT_TRUE(paths.setAccount(account));
    paths.setInstallFolders();
}

class RuleFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useRuleDataFolder(L"rules"); }

    RuleFixture() {
        auto p = std::make_unique<HeadlessPlatform>();
        hp = p.get();
        UIPlatform::install(std::move(p));
        app = std::make_unique<TestApp>();
        EXPECT_EQ(app->init(), 0);
        hub().takePending();
        hub().attachUIThread(&app->uiThread());
        MainThemes::load(theme, "/nonexistent/Themes.json");
        clearRules();
    }
    ~RuleFixture() override {
        clearRules();
        hub().stop();
        hub().attachUIThread(nullptr);
        app->uiThread().clearEvents();
        hub().takePending();
        MainThemes::release(theme);
        app.reset();
        UIPlatform::install(nullptr);
    }

    static CompanyMsgCenter& hub() { return CompanyMsgCenter::getInstance(); }
    static OrderRules& rules() { return OrderRules::getInstance(); }
    // Runs the queued UI work: the hub's deliveries (kMsgRuleTemplatesChanged) among it.
    void run() { app->uiThread().processEvents(); }

    static void clearRules() {
        const std::vector<OrderRuleRef> all = rules().getRules();
        for (const OrderRuleRef& r : all) rules().delRule(r);
    }
    static OrderRuleRef addRule(OrderRuleRef rule) {
        rules().addRule(rule);
        return rule;
    }
    static OrderRuleRef split(const wchar_t* name, uint32_t lots = 1) {
        return addRule(std::make_shared<OrderRuleSplit>(name, OrderRuleSplit::kFixed, lots));
    }
    static OrderRuleRef ratio(const wchar_t* name, uint32_t percent) {
        return addRule(std::make_shared<OrderRuleSplit>(name, OrderRuleSplit::kRatio, percent));
    }
    static OrderRuleRef pursue(const wchar_t* name) {
        return addRule(std::make_shared<OrderRulePursue>(name, 1, 3, 500, PriceType::Counter, 0));
    }
    // The names of rules, in their order.
    static std::vector<std::wstring> names(const std::vector<OrderRuleRef>& list) {
        std::vector<std::wstring> out;
        for (const OrderRuleRef& r : list) out.push_back(r ? r->getName() : L"<empty>");
        return out;
    }

    HeadlessPlatform* hp = nullptr;
    std::unique_ptr<TestApp> app;
    std::unique_ptr<MainThemes> theme;
};

}  // namespace ruleui
