// The account node's recorder in its saved form: "n" lists the exchange
// orders newest first, and a list in another order is put right with a record.

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "Strategy/RuleTestSupport.h"
#include "support/TestSupport.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "VXUtility/Json/Json.h"

namespace {

TEST(AccOrderRecorderJson, OrderIdsReadBackNewestFirst) {
    struct Case {
        const char* n;
        std::deque<int32_t> ids;
        uint64_t asserts;
        const char* written;
    } cases[] = {
        {"[1205,1190,1170]", {1205, 1190, 1170}, 0, "[1205,1190,1170]"},
        {"[1170,1190]", {1190, 1170}, 1, "[1190,1170]"},
        {"[1190,1190]", {1190}, 1, "[1190]"},
        {"[]", {}, 0, "[]"},
    };
    for (const Case& c : cases) {
        const std::string json = std::string(R"({"d":["  7"],"aor0":2,"n":)") + c.n + "}";
        JDoc doc(json.data(), json.size());
        vxtest::AssertCounter asserts;
        AccOrderRecorder recorder;
        recorder.load(doc.root());
        EXPECT_EQ(asserts.delta(), c.asserts) << c.n;
        EXPECT_EQ(recorder.getOrderIds(), c.ids) << c.n;
        EXPECT_EQ(recorder.getTradedVolume(), 2) << c.n;
        EXPECT_EQ(ruletest::jsonOf([&](JObjMut& o) { recorder.save(o); }),
                  std::string(R"({"d":["  7"],"aor0":2,"n":)") + c.written + "}")
            << c.n;
    }
}

}  // namespace
