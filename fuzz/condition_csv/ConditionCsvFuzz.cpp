// The condition-order import file: any bytes, decoded by their mark or by
// what they hold, cut into lines and cells, its rows checked against one
// account "u1" and the instruments the catalogue makes up for any code.

#include <memory>
#include <string_view>

#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "TradeUI/DlgReport/ConditionCsv.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool accountAdded = [] {
        AccountMgr::getInstance().addAcc(std::make_shared<Account>(AccountMgr::newAccID(), "u1", L"", "pw"), nullptr);
        return true;
    }();
    (void)accountAdded;
    const ConditionCsv::Result result =
        ConditionCsv::read(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)ConditionCsv::rejectedText(result);
    for (const ConditionRuleRef& rule : result.rules) (void)rule->getDescribe();
    return 0;
}
