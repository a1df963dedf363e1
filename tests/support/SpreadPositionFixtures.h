#pragma once
// A user spread over two legs of the shared catalogue and one stored spread
// detail position over it, filed in the process's spread registry, for the
// order panels' tests: the legs' accounts, ratios, the spread's direction and
// the lots each leg holds are the test's. remove() empties the registry.

#include <memory>
#include <string>
#include <vector>

#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Position/ArbPositions.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXUtility/Json/JDoc.h"
#include "tests/Trade/VXTrade/Position/ArbTestSpreads.h"

namespace ordertest {

struct SpreadLegHeld {
    const char* code;
    uint32_t ratio;
    int32_t held;  // lots the detail holds of the leg
};

class SpreadPosition {
public:
    // Registers the spread ("A-B": leg A bought, leg B sold by a long spread)
    // and files one detail of `direction` ('0' long, '1' short).
    SpreadPosition(const SpreadLegHeld& a, const SpreadLegHeld& b, char direction, int32_t detailId = 1)
        : SpreadPosition(newAccount("u1"), newAccount("u2"), a, b, direction, detailId) {}
    // Over accounts the test made (logged in at a simulated broker, say), which
    // the manager already holds.
    SpreadPosition(std::shared_ptr<Account> legA, std::shared_ptr<Account> legB, const SpreadLegHeld& a,
                   const SpreadLegHeld& b, char direction, int32_t detailId = 1)
        : accA(std::move(legA)), accB(std::move(legB)) {
        arb = arbtest::registerSpread(L"价差" + std::to_wstring(detailId),
                                      {{tradeKey(a.code), static_cast<int32_t>(accA->getID()), a.ratio},
                                       {tradeKey(b.code), static_cast<int32_t>(accB->getID()), b.ratio}},
                                      L"A-B");
        // A long spread holds leg A long and leg B short; a short one the reverse.
        const int dirA = direction == '0' ? '0' : '1', dirB = direction == '0' ? '1' : '0';
        auto leg = [](const SpreadLegHeld& l, uint32_t acc, int dir) {
            const std::string lots = l.held ? "[[" + std::to_string(l.held) + ",100.0]]" : std::string("[]");
            return R"({"a":")" + std::string(l.code) + R"(","adl0":[)" + std::to_string(acc) + "," +
                   std::to_string(dir) + ",49," + std::to_string(l.ratio) + R"(],"adl1":)" + lots + "}";
        };
        const std::string json = R"({"a":")" + std::string(arb->getCodeKey().asTradeCodeKey()->getTradeCode()) +
                                 R"(","ad0":[1718150000,)" + std::to_string(detailId) + ",1," +
                                 std::to_string(static_cast<int>(direction)) + ",10.0,3,20250415]," +
                                 R"("ab2":"A-B","ab1":[)" + leg(a, accA->getID(), dirA) + "," +
                                 leg(b, accB->getID(), dirB) + "]}";
        JDoc doc(json.data(), json.size());
        auto detail = std::make_shared<ArbDPosInfo>(doc.root());
        ArbPositions::getInstance().details().loadDetails(detailId, {detail});
        std::shared_lock lock(ArbPositions::getInstance().details().lock());
        const ArbPosInfos& list = ArbPositions::getInstance().details().getPosInfosUnsafe();
        if (list.size() == 1) position = list[0];
    }
    ~SpreadPosition() { remove(); }

    // The registry empties; the accounts leave the manager.
    void remove() {
        ArbPositions::getInstance().details().loadDetails(0, {});
        AccountMgr::getInstance().clear();
    }

    // The window group's item naming the position.
    SelItemKey item() const {
        SelItemKey k;
        if (position) k.setArbPosKey(*position);
        return k;
    }

    std::shared_ptr<Account> accA, accB;

private:
    static std::shared_ptr<Account> newAccount(const char* user) {
        auto a = std::make_shared<Account>(AccountMgr::newAccID(), user, L"", "pw");
        AccountMgr::getInstance().addAcc(a, nullptr);
        return a;
    }

public:
    std::shared_ptr<ArbCodeInfo> arb;
    ArbPosInfoRef position;
};

}  // namespace ordertest
