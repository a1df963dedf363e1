// A spread detail position's stored row (the POSITIONS table's JSON: "a",
// "ad0", "ab2", "ab1" with each leg's "a", "adl0", "adl3", "adl4", "adl1"),
// read by the program's JSON reader and the detail's own constructor.
// Promises checked: the volume never exceeds the ceiling and neither is
// negative; a leg's volume is the sum of its batches; the row writes again
// (no value the writer refuses) and a second read writes the same text; the
// report values, averages and profit answer without dividing by zero.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Trade/VXTrade/Position/ArbPositionInfo.h"
#include "VXUtility/Json/Json.h"
#include "fuzz/arb_dpos/ArbFuzzWorld.h"
#include "fuzz/support/FuzzSupport.h"

using vxfuzz::require;

namespace {


std::string written(const ArbDPosInfo& d) {
    JDocMut doc;
    doc.create();
    d.save(doc);
    JsonText text(doc);
    require(text.isValid(), "a read row writes again");
    return text.text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vxfuzz::setUpArbWorld();
    std::string text(reinterpret_cast<const char*>(data), size);
    JDoc doc(text.data(), text.size());
    if (!doc.isValid()) return 0;
    ArbDPosInfo d(doc.root());

    require(d.getPosVol() >= 0 && d.getPosVol() <= d.getPosVolCeil(), "volume within the ceiling");
    for (int i = 0; i < d.getLegCount(); ++i) {
        const ArbDPosInfo::LegRef leg = d.getLegInfo(static_cast<size_t>(i));
        int64_t sum = 0;
        for (const ArbDPosLegInfo::Batch& b : leg->getBatches()) sum += b.volume;
        require(sum == leg->getVolume(), "a leg's volume is the sum of its batches");
    }

    (void)d.getAvgOpenPrice();
    (void)d.getPFPL();
    (void)d.getLegVolumeText();
    for (int field : {64, 101, 129, 135, 136, 137, 348, 8019, 8020, 8021, 8022, 8024, 8025, 8123}) {
        uint32_t colour = 0;
        (void)d.getText(field, &colour);
    }

    const std::string once = written(d);
    JDoc again(once.data(), once.size());
    require(again.isValid(), "the written row parses");
    ArbDPosInfo back(again.root());
    require(written(back) == once, "a second read writes the same row");

    d.onNewTradingDay();
    return 0;
}
