/*
 * Hands the panel factory one table of creators for the log panels and another for the accounts
 * test page, and installs a hook that gives one panel another title in one edition.
 */
#include "Halvane/Frame/FramePanels.h"

#include <cstdint>
#include <string>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Frame/AccountsTestPage.h"
#include "Halvane/Frame/DlgLogs.h"
#include "VXCtrl/WinDock/UIBaseFactory.h"

namespace {
constexpr int32_t kPositionPanel = 2002;
constexpr uint8_t kSimulatedEdition = 1;

// The edition's title of a panel kind, empty where the table's holds.
std::wstring editionPanelTitle(int32_t id) {
    // The configuration is read at each call, so the title follows the edition set at that moment.
    if (id == kPositionPanel && Configs::getInstance().softType == kSimulatedEdition) return L"模拟持仓";
    return {};
}
}  // namespace

void registerLogPanels() {
    // Static storage keeps the rows valid after the call returns. A null second member means that
    // the row brings no title function, unlike the test page's row.
    static const UIBaseCreator kCreators[] = {
        {DlgLogs::kTypeID, nullptr, []() -> VXUIBase* { return new __NewLife<DlgLogs>(); }},
        {DlgLogOrders::kTypeID, nullptr, []() -> VXUIBase* { return new __NewLife<DlgLogOrders>(); }},
        {DlgLogError::kTypeID, nullptr, []() -> VXUIBase* { return new __NewLife<DlgLogError>(); }},
        {DlgLogDebug::kTypeID, nullptr, []() -> VXUIBase* { return new __NewLife<DlgLogDebug>(); }},
    };
    registerUIBases(kCreators);
}

void registerAccountsTestPage() {
    static const UIBaseCreator kCreators[] = {
        {AccountsTestPage::kTypeID, [](const JObj&) { return std::wstring(L"账户测试"); },
         []() -> VXUIBase* { return new __NewLife<AccountsTestPage>(); }},
    };
    registerOwnPages(kCreators);
}

void installEditionPanelTitles() { setUIBaseTitleHook(&editionPanelTitle); }
