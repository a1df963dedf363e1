// The spread registry's start-up load: the stored detail-id counter and the
// POSITIONS rows (one JSON text a line after the counter's line), each built
// by the registry's row reader, then checked and filed as the program does.
// Promises checked: ids in the registry are unique, positive and newest
// first; the counter is never below a loaded id; the by-key list holds the
// same details; every spread position's volume is the sum of its details';
// the registry writes again as valid JSON; the day switch leaves no empty
// detail behind.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Halvane/LocalData/LocalIds.h"
#include "Trade/VXTrade/Position/ArbPositions.h"
#include "VXUtility/Json/Json.h"
#include "fuzz/arb_dpos/ArbFuzzWorld.h"
#include "fuzz/support/FuzzSupport.h"

using vxfuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vxfuzz::setUpArbWorld();
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t at = text.find('\n');
    const std::string first = text.substr(0, at);
    const int32_t counter = static_cast<int32_t>(std::strtol(first.c_str(), nullptr, 10));
    std::vector<ArbDPosInfoRef> rows;
    // At most a few hundred rows: the registry's cost is not what is tested.
    while (at != std::string::npos && rows.size() < 200) {
        const size_t next = text.find('\n', at + 1);
        const std::string line = text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        at = next;
        JDoc doc(line.data(), line.size());
        if (!doc.isValid()) continue;
        rows.push_back(ArbDetailPositions::fromRow(doc));
    }

    ArbPositions registry;
    ArbDetailPositions& reg = registry.details();
    reg.loadDetails(counter, rows);

    std::set<int32_t> ids;
    int32_t previous = INT32_MAX;
    for (size_t i = 0; i < reg.getDPosCount(); ++i) {
        const ArbDPosInfoRef d = reg.getDPosInfoByIndex(i);
        require(d && d->getID() > 0, "ids are positive");
        require(d->getID() < previous, "newest first, each id once");
        previous = d->getID();
        ids.insert(d->getID());
        require(LocalIds::ArbDPosID.load() >= d->getID(), "the counter is above every id");
        require(reg.getDPosInfoByID(d->getID()) == d, "found by id");
    }
    const std::vector<int32_t> byKey = reg.getIdsByKey();
    require(std::set<int32_t>(byKey.begin(), byKey.end()) == ids && byKey.size() == ids.size(),
            "the by-key list holds the same details");
    {
        std::shared_lock lock(reg.lock());
        const ArbPosInfos& positions = reg.getPosInfosUnsafe();
        for (size_t i = 0; i < positions.size(); ++i) {
            std::shared_lock posLock(positions[i]->lock());
            int64_t sum = 0;
            for (const ArbDPosInfoRef& d : positions[i]->getDetailsUnsafe()) sum += d->getPosVol();
            posLock.unlock();
            require(positions[i]->getPosVol() == sum, "a position sums its details");
            (void)positions[i]->getStatus();
            (void)positions[i]->getAvailable();
        }
    }

    JDocMut doc;
    doc.create();
    reg.save(doc);
    require(JsonText(doc).isValid(), "the registry writes again");

    reg.onNewTradingDay();
    for (size_t i = 0; i < reg.getDPosCount(); ++i)
        require(!reg.getDPosInfoByIndex(i)->isEmpty(), "no empty detail after the day switch");
    return 0;
}
