// The broker's order, trade, exercise, self-close and position records as an
// account's books read them. The input is a run of records, each one kind
// byte (0 order, 1 trade, 2 exercise, 3 self-close, 4 position) followed by
// the record's bytes (arbitrary: char arrays without their end, any status
// and flag codes, any volumes and prices).
// Promises checked: every order report is booked under its key; the frozen
// changes of the bookings (reports and fills) add up to the live volume the records hold, which is
// never negative; traded volume never falls; a fill is booked at most once;
// dates and times read as a possible yyyymmdd and hhmmss or their fallback.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Position/AccPosInfo.h"
#include "Trade/VXTrade/Position/LocalPositionSuit.h"
#include "VXConfig/Paths.h"
#include "fuzz/support/BooksAccount.h"
#include "fuzz/support/FuzzSupport.h"

using vxfuzz::require;
using vxfuzz::take;

namespace {

Account& account() {
    static std::shared_ptr<Account> acc = vxfuzz::makeBooksAccount(false);
    return *acc;
}

void checkTime(int32_t t) {
    require(t == -1 || (t >= 0 && t / 10000 <= 23 && t / 100 % 100 <= 59 && t % 100 <= 59), "a time of day or -1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LocalPositionSuit& suit = account().positionSuit();
    suit.clear();
    int64_t frozen = 0;
    positions::PositionLists<AccPosInfo> positions;
    while (size > 0) {
        const uint8_t kind = *data++;
        --size;
        switch (kind % 5) {
        case 0: {
            const auto rec = take<CTP_677::CThostFtdcOrderField>(data, size);
            auto before = suit.orders().getOrderInfo(rec.BrokerOrderSeq);
            const int32_t tradedBefore = before ? before->tradedVolume : 0;
            auto booked = suit.orders().onRtnOrder(rec);
            require(booked.record && suit.orders().getOrderInfo(rec.BrokerOrderSeq) == booked.record,
                    "a report is booked under its key");
            require(booked.record->tradedVolume >= tradedBefore, "traded volume never falls");
            require(booked.record->getLiveVolume() >= 0, "live volume is never negative");
            checkTime(booked.record->insertTime);
            frozen += booked.frozenChange;
            break;
        }
        case 1: {
            const auto rec = take<CTP_677::CThostFtdcTradeField>(data, size);
            auto order = suit.orders().getOrderInfo(rec.BrokerOrderSeq);
            const size_t count = suit.trades().size();
            // A fill frees what it traded of its order at once.
            const int32_t liveBefore = order ? order->getLiveVolume() : 0;
            if (auto t = suit.trades().onTrade(rec, order)) {
                std::unique_lock lock(suit.trades().lock());
                suit.trades().onTotalTradedUnsafe(t);
                checkTime(t->tradeTime);
                require(t->volume >= 0, "a fill's volume is never negative");
            }
            require(!suit.trades().onTrade(rec, order), "a fill is booked once");
            require(suit.trades().size() <= count + 1, "one record per fill");
            if (order) {
                require(order->getLiveVolume() <= liveBefore, "a fill never adds to its order's freeze");
                frozen += order->getLiveVolume() - liveBefore;
            }
            break;
        }
        case 2: {
            const auto rec = take<CTP_677::CThostFtdcExecOrderField>(data, size);
            auto [record, change] = suit.execOrders().onExecOrder(rec);
            require(record != nullptr, "an exercise record is booked");
            (void)change;
            require(record->getFrozenVolume() == 0 || record->isRevocable(), "only a pending request freezes");
            break;
        }
        case 3: {
            const auto rec = take<CTP_677::CThostFtdcOptionSelfCloseField>(data, size);
            require(suit.execOrders().onOptSelfClose(rec)->getFrozenVolume() == 0, "a self-close freezes nothing");
            break;
        }
        default: {
            const auto rec = take<CTP_677::CThostFtdcInvestorPositionField>(data, size);
            if (auto pos = AccPosInfo::addPosInfo(positions, account(), rec)) {
                (void)pos->getAvailable();
                (void)pos->getTdAvailable();
                (void)pos->getYdAvailable();
            }
            break;
        }
        }
    }
    int64_t live = 0;
    for (const auto& o : suit.orders().getOrderInfos()) live += o->getLiveVolume();
    require(live == frozen, "the frozen changes of reports and fills add up to the live volume");
    return 0;
}
