// The order rules read back from "local.db": a template row of RULES (rebuilt
// by its "j") and the rule package inside a saved order ("rp0", "rp1",
// "rp2"), each parsed by the program's JSON reader, rebuilt, described and
// written again.

#include <string>

#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Strategy/OrderRuleStrategyBase.h"
#include "Trade/VXTrade/Strategy/RulePackage.h"
#include "VXUtility/Json/Json.h"
#include "fuzz/support/FuzzSupport.h"

namespace {

void useRule(const OrderRuleBase& rule) {
    JDocMut out;
    out.create();
    rule.save(out);
    std::wstring text;
    rule.getDescribe(text);
    InsertOrderInfo info;
    (void)rule.checkInfo(info, text);
    if (OrderRuleRef copy = rule.clone()) copy->getDescribe(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    JDoc doc(text.data(), text.size());
    if (!doc.isValid()) return 0;
    const JValue root = doc.root();
    if (OrderRuleRef rule = OrderRuleStrategyBase::createOrderRule(root)) useRule(*rule);
    RulePackage package(root);
    for (const OrderRuleRef& rule : package.getRules()) useRule(*rule);
    JDocMut out;
    out.create();
    package.save(out);
    (void)package.getStrategyType();
    (void)package.removeSplitRule();
    return 0;
}
