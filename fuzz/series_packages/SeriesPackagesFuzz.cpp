// The series and option parsers on arbitrary blocks, as the main connection
// runs them: trends (package 11) into the trend store, bars (13) into the
// parser's list, option information (5, 205) handed to the option store.
// Input: byte 0 picks the package, the rest is the block. The clock stands at
// the seeds' trading day, so their trends reach the store.

#include <chrono>
#include <cstdint>
#include <memory>

#include "Include/VXLocalTime.h"
#include "VXQuotation/MarketClock.h"
#include "VXQuotation/QuoteData/OptionInfoManager.h"
#include "VXQuotation/Trend/TrendDatas.h"
#include "VXQuotation/Vexo/OptInfoRequest.h"
#include "VXQuotation/Vexo/Parser/DynParserCache.h"
#include "VXQuotation/Vexo/Parser/KLineDPParser.h"
#include "VXQuotation/Vexo/Parser/OptionsInfoDPParser.h"
#include "VXQuotation/Vexo/Parser/TrendDPParser.h"
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/QuoteFuzzCatalogue.h"

using vxfuzz::require;

namespace {

// 2025-01-02 10:00 local time: the trading day 20250102.
class SeedDayClock : public MarketClock {
public:
    time_point now() const override {
        return std::chrono::system_clock::from_time_t(static_cast<time_t>(localToEpoch(2025, 1, 2, 10, 0, 0)));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        vxfuzz::setUpQuoteCatalogue();
        MarketClock::set(std::make_shared<SeedDayClock>());
        return true;
    }();
    (void)ready;
    static DynParserCache cache(false);
    if (size < 1) return 0;
    static const int kPackages[] = {11, 13, 5, 205};
    const int package = kPackages[data[0] % 4];
    DynPackageParser* parser = cache.get(package);
    require(parser != nullptr, "every series package has its parser");
    parser->ParsePackage(data + 1, static_cast<uint32_t>(size - 1));

    if (auto* options = dynamic_cast<OptionsInfoDPParserBase*>(parser)) {
        const auto infos = options->takeInfos();
        OptInfoRequest req(1);
        OptionInfoManager::getInstance().onOptInfoReceived(req, infos);
    } else if (auto* bars = dynamic_cast<KLineDPParser*>(parser)) {
        require(bars->getBars().size() <= KLineDPParser::kMaxKept, "the bar list stays capped");
    }
    // A stored series never holds more bars than a day has minutes.
    for (const char* code : {"rb2505", "hc2505", "i2505"}) {
        auto datas = TrendDatasManager::getInstance().getnTrendDatas(CodeInfos::getInstance().getVXCodeKey(1, code));
        for (int type : {1, DayTrendData::kTrendTypeDay}) {
            auto group = datas->getDayTrendDatas(type);
            if (!group) continue;
            for (const DayTrendDataPtr& day : group->getDays())
                require(day && day->datas.barCount() <= TrendDPParser::kMaxRows, "a series fits one day");
        }
    }
    return 0;
}
