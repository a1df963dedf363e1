// The condition orders read back from "local.db": the JSON column of a
// CONDITIONS_v1 row, parsed by the program's JSON reader, rebuilt into a rule,
// described, asked for its report values and export line, and written again.

#include <string>

#include "Trade/VXTrade/FieldValue.h"
#include "Trade/VXTrade/Strategy/ConditionRule.h"
#include "VXUtility/Json/Json.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    JDoc doc(text.data(), text.size());
    if (!doc.isValid()) return 0;
    const std::shared_ptr<ConditionRule> rule = ConditionRule::load(doc.root(), 20241014);
    if (!rule) return 0;
    (void)rule->getDescribe();
    for (int field : {64, 129, 130, 163, 235, 248, 348, 8001, 8033, 8034, 8035, 8036, 8037, 8039, 8058, 8103, 8156}) {
        ItemTextColor cell;
        (void)rule->getCell(field, cell);
    }
    (void)rule->toHistoryLine();
    (void)rule->isExpired();
    JDocMut out;
    out.create();
    rule->save(out);
    return 0;
}
