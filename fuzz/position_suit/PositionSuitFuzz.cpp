// The broker's records as an account's position suit books them from the
// trader library: detail and combination-detail answers, order reports,
// trades, exercise reports, position-answer records and insertor records.
// The input is a run of records, each one kind byte (0 detail, 1 combination
// detail, 2 order report, 3 trade, 4 exercise report, 5 position-answer
// record, 6 insertor record, 7 the start-up answers end here) followed by the
// record's bytes (arbitrary). Without a 7 the answers end after the input.
// Promises checked: generation happens once (a second attempt changes no
// volume); a trade delivered again is never applied again; the kind lists
// of positions split the all list; the broker links only point at records of
// the answer.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Account/InsertorInfo.h"
#include "Trade/VXTrade/Position/AccPosInfo.h"
#include "Trade/VXTrade/Position/LocalPositionSuit.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/CodeInfos.h"
#include "fuzz/support/BooksAccount.h"
#include "fuzz/support/FuzzSupport.h"

using vxfuzz::require;
using vxfuzz::take;

namespace {

Account& account() {
    static std::shared_ptr<Account> acc = [] {
        auto a = vxfuzz::makeBooksAccount(true, 20240612);
        CodeInfos::getInstance().onCTPCodesUpdated(20240612, std::make_shared<TradeCodeInfos>(), {});
        return a;
    }();
    return *acc;
}

int64_t volumes(const LocalPositions& positions) {
    int64_t sum = 0;
    for (size_t i = 0; i < positions.getCount(LocalPositions::kAll); ++i)
        if (auto p = positions.getPosInfoByIndex(LocalPositions::kAll, i)) sum += int64_t(p->tdVolume) + p->ydVolume;
    return sum;
}

void generate(LocalPositionSuit& suit) {
    suit.onRspQryDetailPosition(nullptr, true);
    std::lock_guard lock(suit.mutex());
    suit.setQueriesDoneUnsafe(true);
    suit.doGenerateUnsafe();
    require(suit.isGenerated(), "generated once the answers are in");
    const int64_t before = volumes(suit.positions());
    suit.doGenerateUnsafe();
    require(volumes(suit.positions()) == before, "generated once");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Account& acc = account();
    LocalPositionSuit& suit = acc.positionSuit();
    suit.clear();
    auto broker = std::make_shared<positions::PositionLists<AccPosInfo>>();
    while (size > 0) {
        const uint8_t kind = *data++;
        --size;
        switch (kind % 8) {
        case 0: {
            const auto rec = take<CTP_677::CThostFtdcInvestorPositionDetailField>(data, size);
            suit.onRspQryDetailPosition(&rec, false);
            break;
        }
        case 1: suit.combDPositions().onQryData(take<CTP_677::CThostFtdcInvestorPositionCombineDetailField>(data, size)); break;
        case 2: suit.onRtnOrder(take<CTP_677::CThostFtdcOrderField>(data, size)); break;
        case 3: {
            const auto rec = take<CTP_677::CThostFtdcTradeField>(data, size);
            const bool applied = suit.onTraded(rec) != nullptr;
            const int64_t before = volumes(suit.positions());
            require(!suit.onTraded(rec), "a trade is applied once");
            require(!applied || volumes(suit.positions()) == before, "a repeated trade changes nothing");
            break;
        }
        case 4: suit.onExecOrder(take<CTP_677::CThostFtdcExecOrderField>(data, size)); break;
        case 5: AccPosInfo::addPosInfo(*broker, acc, take<CTP_677::CThostFtdcInvestorPositionField>(data, size)); break;
        case 6: {
            const InsertorInfo insertor(take<TradeAsset::CThostFtdcInsertorField>(data, size));
            require(insertor.name.size() <= InsertorInfo::kMaxName, "insertor names are cut");
            break;
        }
        default:
            if (!suit.isGenerated()) generate(suit);
            break;
        }
    }
    if (!suit.isGenerated()) generate(suit);
    auto list = std::make_shared<LocalPositions::BrokerList>(broker->listUnsafe(0).begin(), broker->listUnsafe(0).end());
    suit.positions().onPositionReceived(list);
    const LocalPositions& positions = suit.positions();
    require(positions.getCount(LocalPositions::kNonOption) + positions.getCount(LocalPositions::kOption) ==
                positions.getCount(LocalPositions::kAll),
            "the kind lists split the all list");
    for (size_t i = 0; i < positions.getCount(LocalPositions::kAll); ++i) {
        auto p = positions.getPosInfoByIndex(LocalPositions::kAll, i);
        auto link = p ? p->getBrokerLink() : nullptr;
        if (link) require(PosKey::compare(*link, *p) == 0, "a broker link has the position's key");
    }
    (void)positions.calcMoneyInfo();
    acc.unregAll();
    return 0;
}
