// The broker's detail-position and combination-detail records and the day's
// fills as an account's detail positions, combinations and positions book
// them. The input is a run of records, each one kind byte (0 detail record,
// 1 combination-detail record, 2 fill) followed by the record's bytes
// (arbitrary: char arrays without their end, any dates, flags, volumes and
// prices). The start-up answer ends at the first fill.
// Promises checked: a fill closes at most its own volume; an opening fill
// books at most one detail and never twice; the kind lists split the all
// list; a combination's pairs stay within its sides.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Position/LocalPositionSuit.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXConfig/Paths.h"
#include "fuzz/support/BooksAccount.h"
#include "fuzz/support/FuzzSupport.h"

using vxfuzz::require;
using vxfuzz::take;

namespace {

Account& account() {
    static std::shared_ptr<Account> acc = vxfuzz::makeBooksAccount(true, 20240612);
    return *acc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Account& acc = account();
    LocalPositionSuit& suit = acc.positionSuit();
    suit.clear();
    bool answered = false;
    while (size > 0) {
        const uint8_t kind = *data++;
        --size;
        switch (kind % 3) {
        case 0: suit.dposInfos().onQryData(take<CTP_677::CThostFtdcInvestorPositionDetailField>(data, size)); break;
        case 1:
            suit.combDPositions().onQryData(take<CTP_677::CThostFtdcInvestorPositionCombineDetailField>(data, size));
            break;
        default: {
            if (!answered) {
                suit.dposInfos().onReceiveFinishing();
                std::unique_lock lock(suit.positions().lock());
                suit.positions().generateUnsafe(suit.dposInfos().getAll(), {});
                answered = true;
            }
            const auto rec = take<CTP_677::CThostFtdcTradeField>(data, size);
            auto trade = suit.trades().onTrade(rec, nullptr);
            if (!trade) break;
            if (trade->isOpen()) {
                const size_t before = suit.dposInfos().getDPosInfoCount(LocalDPosInfos::kAll);
                auto detail = suit.dposInfos().onOpenTraded(*trade);
                require(suit.dposInfos().getDPosInfoCount(LocalDPosInfos::kAll) <= before + 1, "one detail per fill");
                require(!suit.dposInfos().onOpenTraded(*trade), "an opening fill is booked once");
                if (detail) suit.positions().onOpenTraded(detail, detail->getVolume());
            } else {
                uint64_t closed = 0;
                for (const auto& piece : suit.dposInfos().onCloseTraded(*trade)) {
                    closed += piece.volume;
                    if (piece.leg) suit.combDPositions().onCloseTraded(piece.detail, piece.leg, piece.volume);
                }
                require(closed <= static_cast<uint64_t>(std::max(trade->volume, 0)), "a fill closes at most its volume");
                if (auto* close = dynamic_cast<TradedInfoClose*>(trade.get())) suit.positions().onCloseTraded(*close);
            }
            break;
        }
        }
    }
    LocalDPosInfos& details = suit.dposInfos();
    require(details.getDPosInfoCount(LocalDPosInfos::kNonOption) + details.getDPosInfoCount(LocalDPosInfos::kOption) ==
                details.getDPosInfoCount(LocalDPosInfos::kAll),
            "the kind lists split the all list");
    for (const auto& comb : suit.combDPositions().getAll())
        require(comb->calcPosVolume() <= std::max(comb->calcPosVolA(), comb->calcPosVolB()), "pairs within the sides");
    (void)suit.positions().calcMoneyInfo();
    // The account outlives the quote registry's statics: let go of the
    // instruments the positions watch before the process ends.
    acc.unregAll();
    return 0;
}
