/*
 * Builds spreads from leg specs and a checked formula, and prices them from leg snapshots the test
 * supplies. SetUp installs services that look into the fixture's members at each call, so a leg
 * set or erased later is seen by the next lookup without installing anything again. The usual
 * order is to store leg quotes with setQuote, make a spread with newSpread, add it to the
 * catalogue, which gives it its id and key, and then read its quote. TearDown takes the services
 * out again before the base fixture goes down.
 */
#pragma once
// A catalogue with an account folder (spreads are queued in its local store)
// and fake upper-layer services: leg quote snapshots by trade code, hedge and
// account texts, and a recorder of the spread quotes handed to the triggers.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CatalogFixture.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/QuoteData.h"
#include "support/SavedCatalogueServices.h"

// The defaults let a test name just the code: ratio 1, account 1, which the fake accountTexts
// accepts, and hedge '1', which the fake hedgeText shows as 投机.
struct SpreadLegSpec {
    const char* code;
    uint32_t ratio = 1;
    int32_t account = 1;
    char hedge = '1';
};

// A new spread as the dialog builds it: legs, then the checked formula.
inline std::shared_ptr<ArbCodeInfo> makeSpread(const wchar_t* formula, const std::vector<SpreadLegSpec>& legs,
                                               const wchar_t* name = L"价差") {
    auto arb = std::make_shared<ArbCodeInfo>();
    arb->name = name;
    // A leg is given no direction here: it follows from the formula, so L"A-B" makes leg 0 a buy
    // ('0') and leg 1 a sell ('1').
    for (size_t i = 0; i < legs.size(); ++i)
        arb->setLegInfo(static_cast<uint32_t>(i), CodeInfos::getInstance().getTradeCodeKey(legs[i].code),
                        legs[i].account, legs[i].hedge, legs[i].ratio);
    ArbFormulaCheck check;
    std::wstring error, warnings;
    // An ASSERT_ macro needs a function returning void, so a bad formula marks the test failed
    // here but the spread is still returned.
    EXPECT_TRUE(check.validate(formula, static_cast<uint32_t>(legs.size()), error, warnings));
    EXPECT_TRUE(arb->setFormula(check, static_cast<uint32_t>(legs.size())));
    return arb;
}

class SpreadTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        ASSERT_TRUE(PathConfig::getInstance().setAccount(L"8800"));
        CatalogueServices::update([this](CatalogueServices& s) {
            // A key that is not a trade key and a code without a stored snapshot both give null,
            // which the spread takes as a leg without quote.
            s.quoteData = [this](const CodeKey& key) -> std::shared_ptr<const QuoteData> {
                const TradeCodeKey* tk = key.asTradeCodeKey();
                auto found = tk ? quotes.find(std::string(tk->text())) : quotes.end();
                return found == quotes.end() ? nullptr : found->second;
            };
            s.spreadQuoteTriggers = [this](const std::shared_ptr<const QuoteData>& q) { triggered.push_back(q); };
            s.hedgeText = [](char hedge) { return hedge == '1' ? std::wstring(L"投机") : std::wstring(L"套保"); };
            // An id of 0 or below is an unknown account and leaves both texts untouched; 8001
            // gives "8001" and "8001(主账户)".
            s.accountTexts = [](int32_t id, std::wstring& idText, std::wstring& name) {
                if (id <= 0) return false;
                idText = std::to_wstring(id);
                name = idText + L"(主账户)";
                return true;
            };
            s.tradingDay = [this] { return tradingDay; };
        });
    }
    void TearDown() override {
        // The installed lambdas hold this fixture's pointer, so they must be gone before it is
        // destroyed.
        m_services.restore();
        CatalogTest::TearDown();
    }

    // A leg snapshot: last price and book level 1.
    void setQuote(const char* code, double last, double bid, int32_t bidVolume, double ask, int32_t askVolume) {
        // A new object per call: a spread quote that already holds the earlier snapshot does not
        // see it change.
        auto q = std::make_shared<QuoteData>(QS_CTP_MD);
        q->codeKey = infos().getTradeCodeKey(code);
        q->lastPrice = last;
        AskBidLevel& level = q->getAskBid(0);
        level.bidPrice = bid;
        level.bidVolume = bidVolume;
        level.askPrice = ask;
        level.askVolume = askVolume;
        quotes[code] = q;
    }

    using LegSpec = SpreadLegSpec;
    static std::shared_ptr<ArbCodeInfo> newSpread(const wchar_t* formula, const std::vector<LegSpec>& legs,
                                                  const wchar_t* name = L"价差") {
        return makeSpread(formula, legs, name);
    }

    // A named quote-side record linked to the instrument's trade key.
    void linkRecord(const char* code, const wchar_t* name) {
        auto info = std::make_shared<CodeInfo>(CIS_QUOTE);
        info->tradeCodeKey = infos().getTradeCodeKey(code);
        info->setName(name);
        link(info->tradeCodeKey, info);
    }

    static std::string keyTextOf(const CodeKey& key) {
        const TradeCodeKey* tk = key.asTradeCodeKey();
        return tk ? std::string(tk->text()) : std::string();
    }

    std::map<std::string, std::shared_ptr<const QuoteData>> quotes;
    std::vector<std::shared_ptr<const QuoteData>> triggered;
    int32_t tradingDay = 20250602;
    // Before SetUp (and the derived fixtures' SetUp) put the fakes in.
    vxtest::SavedCatalogueServices m_services{&CatalogueServices::quoteData,  &CatalogueServices::spreadQuoteTriggers,
                                              &CatalogueServices::hedgeText,  &CatalogueServices::accountTexts,
                                              &CatalogueServices::tradingDay, &CatalogueServices::codesUpdated};
};
