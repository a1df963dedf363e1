// The demo's instrument list, read by the simulators from a file: a list that
// loads must give instruments every feed can quote (unique codes, prices on
// their ticks, options on a listed underlying) on any trading day.

#include <cmath>
#include <set>
#include <string>
#include <string_view>

#include "fuzz/support/FuzzSupport.h"
#include "tools/sim/market/DemoList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vxsim::DemoList list;
    if (!vxsim::DemoList::parse(std::string_view(reinterpret_cast<const char*>(data), size), list).isOk()) return 0;
    for (const int32_t day : {20240611, 20261218, 20271231}) {
        std::set<std::string> codes;
        for (const vxsim::DemoContract& c : list.contracts(day)) {
            vxfuzz::require(codes.insert(c.code).second, "a code listed twice");
            vxfuzz::require(!c.code.empty() && c.tick > 0 && c.multiple > 0, "an instrument without code, tick or multiple");
            const double ticks = c.price / c.tick;
            vxfuzz::require(c.price > 0 && std::fabs(ticks - std::round(ticks)) < 1e-6 * std::max(1.0, ticks),
                            "a price off its tick");
            if (c.kind == 'O' && c.expireDate > 0)
                vxfuzz::require(codes.count(c.underlying) == 1, "a ladder option before or without its underlying");
        }
    }
    return 0;
}
