#pragma once
// Spread positions under test: the books' catalogue and account, a second
// account, a spread over m2409 (account 1) and m2501 (account 2) with ratios
// and formula chosen per test, spread orders over it, and leg trades.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ArbTestSpreads.h"
#include "BooksFixture.h"
#include "Trade/VXTrade/Order/ArbSmartOrder.h"
#include "Trade/VXTrade/Position/ArbPositionInfo.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXUtility/Json/Json.h"
#include "VXQuotation/CatalogueServices.h"

namespace arbtest {

using books::kDay;

class ArbTest : public books::BooksTest {
protected:
    void SetUp() override {
        BooksTest::SetUp();
        account2 = std::make_shared<Account>(AccountMgr::newAccID(), "u2", L"", "pw");
        AccountMgr::getInstance().addAcc(account2, nullptr);
    }

    // Registers a spread over m2409 and m2501 (or the given legs).
    std::shared_ptr<ArbCodeInfo> addSpread(uint32_t ratioA, uint32_t ratioB, const wchar_t* formula = L"A-B",
                                           std::vector<CodeKey> legs = {}) {
        if (legs.empty()) legs = {m09, m01};
        const uint32_t ratios[] = {ratioA, ratioB, 1, 1};
        std::vector<SpreadLeg> spec;
        for (size_t i = 0; i < legs.size(); ++i)
            spec.push_back({legs[i], static_cast<int32_t>((i % 2 ? account2 : account)->getID()), ratios[i]});
        return registerSpread(L"价差" + std::to_wstring(++spreadCount_), spec, formula);
    }

    // A spread order over the spread's legs.
    std::shared_ptr<ArbSmartOrder> newOrder(const std::shared_ptr<ArbCodeInfo>& arb, char offset = '0',
                                            DirectionType dir = DirectionType::Buy, int32_t volume = 2) {
        std::vector<AccKeyPtr> accounts;
        for (uint32_t i = 0; i < arb->getLegCount(); ++i) accounts.push_back(accountOfLeg(i));
        return makeSpreadOrder(*arb, offset, dir, volume, accounts);
    }

    AccKeyPtr accountOfLeg(uint32_t leg) const {
        return leg % 2 ? std::static_pointer_cast<const AccKey>(account2) : std::static_pointer_cast<const AccKey>(account);
    }

    // A fill of a leg order: leg 0 trades m2409 in account 1, leg 1 m2501 in
    // account 2; the trade direction follows the leg's position direction
    // and the offset.
    std::shared_ptr<TradedInfo> legTrade(const ArbDPosInfo& d, uint32_t leg, char offset, int volume, double price,
                                         const char* id) {
        const ArbDPosLegInfo& l = *d.getLegInfo(leg);
        const char posDir = static_cast<char>(l.direction);
        const char dir = offset == '0' ? posDir : (posDir == '0' ? '1' : '0');
        return trade(leg, l.getTradeCode(), dir, offset, volume, price, id);
    }
    std::shared_ptr<TradedInfo> trade(uint32_t leg, const char* code, char dir, char offset, int volume, double price,
                                      const char* id) {
        auto rec = books::tradeReport(
            {.id = id, .code = code, .direction = dir, .offset = offset, .volume = volume, .price = price, .exchange = "DCE"});
        return std::make_shared<TradedInfo>(accountOfLeg(leg)->getAccountID(), nullptr, rec);
    }

    static std::string jsonOf(const ArbDPosInfo& d) {
        JDocMut doc;
        doc.create();
        d.save(doc);
        JsonText text(doc);
        EXPECT_TRUE(text.isValid());
        return text.text();
    }
    static ArbDPosInfoRef fromJson(const std::string& json) {
        JDoc doc(json.data(), json.size());
        EXPECT_TRUE(doc.isValid()) << json;
        return std::make_shared<ArbDPosInfo>(doc.root());
    }
    // A stored 1:1 detail over the spread: long, legs A and B holding volA
    // and volB contracts at 100 and 90.
    ArbDPosInfoRef storedDetail(const std::shared_ptr<ArbCodeInfo>& arb, int32_t id, int status, int volA, int volB) {
        auto batch = [](int v, const char* price) { return v ? "[[" + std::to_string(v) + "," + price + "]]" : std::string("[]"); };
        const std::string json = R"({"a":")" + std::string(arb->getCodeKey().asTradeCodeKey()->getTradeCode()) +
                                 R"(","ad0":[1718150000,)" + std::to_string(id) + ",2,48,10.0," + std::to_string(status) +
                                 "," + std::to_string(kDay) + R"(],"ab2":"A-B","ab1":[{"a":"m2409","adl0":[)" +
                                 std::to_string(account->getID()) + R"(,48,49,1],"adl1":)" + batch(volA, "100.0") +
                                 R"(},{"a":"m2501","adl0":[)" + std::to_string(account2->getID()) +
                                 R"(,49,49,1],"adl1":)" + batch(volB, "90.0") + "}]}";
        return fromJson(json);
    }

    static bool sameNumber(double a, double b) { return a == b || std::abs(a - b) < 1e-9; }

    std::shared_ptr<Account> account2;

private:
    int spreadCount_ = 0;
};

}  // namespace arbtest
