// Option records and their store: the underlying text, the grid columns, and
// the manager's promises: one request per market in flight, a market asked
// again only after a time-out, replaced records kept readable, a product's
// representative answering for options the server did not describe, and the
// trading-day reset.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Trade/VXTrade/FieldValue.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/QuoteData/OptionInfoManager.h"
#include "VXQuotation/Vexo/OptInfoRequest.h"
#include "support/SavedCatalogueServices.h"
#include "tests/VXQuotation/CatalogFixture.h"

namespace {

constexpr int32_t kMarket = 2;

class OptionInfos : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        manager().reset();
        manager().setSender([this](const std::shared_ptr<OptInfoRequest>& req) {
            sent.push_back(req);
            return sendWorks;
        });
        CompanyMsgCenter::getInstance().takePending();
        product = infos().getTradeCodeKey("m_o");
        call = addOption("m2509-C-3000");
        put = addOption("m2509-P-3000");
        other = addOption("m2509-C-3100");
    }
    void TearDown() override {
        manager().setSender(nullptr);
        manager().reset();
        CatalogTest::TearDown();
    }

    static OptionInfoManager& manager() { return OptionInfoManager::getInstance(); }

    // An option of the product in the catalogue; its quote key.
    CodeKey addOption(const std::string& code) {
        auto record = std::make_shared<CodeInfo>(CIS_QUOTE);
        record->tradeCodeKey = infos().getTradeCodeKey(code);
        record->vxCodeKey = infos().getVXCodeKey(kMarket, code);
        record->productKey = product;
        record->commodityType = CT_OPTION;
        record->priceRate = 1;
        std::unique_lock lock(infos().keyLock());
        infos().addCodeInfoUnsafe(record);
        return record->vxCodeKey;
    }

    static std::shared_ptr<OptionInfo> record(const CodeKey& code, int32_t unit = 10, double volatility = 0.2) {
        auto info = std::make_shared<OptionInfo>();
        info->code = code;
        info->optionUnit = unit;
        info->volatility = volatility;
        info->exerciseStyle = '1';
        return info;
    }

    static bool posted(uint32_t id) {
        auto pending = CompanyMsgCenter::getInstance().takePending();
        return std::any_of(pending.begin(), pending.end(), [id](const MsgDelivery& d) { return d.id == id; });
    }

    CodeKey product, call, put, other;
    std::vector<std::shared_ptr<OptInfoRequest>> sent;
    bool sendWorks = true;
};

}  // namespace

// The part after the first '.' is the suffix (at most 8 characters); the part
// before it names the underlying, whose record may be unknown (a record).
TEST(OptionInfoUnderlying, TheTextSplitsIntoCodeAndSuffix) {
    const struct {
        const char* text;
        const char* suffix;
        const char* code;
    } cases[] = {
        {"m2509.ABCDEFGH", "ABCDEFGH", "m2509"},
        {"m2509.ABCDEFGHIJ", "ABCDEFGH", "m2509"},
        {"m2509.", "", "m2509"},
        {"m2509", "", "m2509"},
        {"m2509.A.B", "A.B", "m2509"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        OptionInfo info;
        info.setUnderlyingCode(c.text);
        EXPECT_STREQ(info.underlyingSuffix, c.suffix);
        EXPECT_EQ(info.underlyingKey, CodeInfos::getInstance().getTradeCodeKey(c.code));
        EXPECT_FALSE(info.underlyingCodeKey);  // not in the catalogue
    }
}

// Texts that could name no instrument leave every underlying field empty.
TEST(OptionInfoUnderlying, AnEmptyOrOverlongCodeIsRefused) {
    for (const std::string& text : {std::string(".SHFE"), std::string(TradeCodeKey::kMaxCode + 1, 'm') + ".X"}) {
        OptionInfo info;
        vxtest::AssertCounter asserts;
        info.setUnderlyingCode(text.c_str());
        EXPECT_EQ(asserts.delta(), 1u);
        EXPECT_FALSE(info.underlyingKey);
        EXPECT_STREQ(info.underlyingSuffix, "");
    }
    OptionInfo info;
    info.setUnderlyingCode(nullptr);
    EXPECT_FALSE(info.underlyingKey);
}

TEST(OptionInfoColumns, EachColumnRendersItsValue) {
    const struct {
        int column;
        double volatility;
        char style;
        const wchar_t* text;
        int valueClass;
        uint64_t asserts;
    } cases[] = {
        {OptionInfo::kColVolatility, 0.2534, '0', L"25.34", FieldValue::NumberLike, 0},
        {OptionInfo::kColVolatility, 0.25, '0', L"25", FieldValue::NumberLike, 0},
        {OptionInfo::kColVolatility, INVALID_VALUE, '0', L"--", FieldValue::NumberLike, 0},
        {OptionInfo::kColOptionUnit, 0.2, '0', L"10", FieldValue::NumberLike, 0},
        {OptionInfo::kColExerciseStyle, 0.2, '0', L"欧式", FieldValue::TextLike, 0},
        {OptionInfo::kColExerciseStyle, 0.2, '1', L"美式", FieldValue::TextLike, 0},
        {OptionInfo::kColExerciseStyle, 0.2, 0, L"", FieldValue::TextLike, 1},
        {8143, 0.2, '0', L"", FieldValue::TextLike, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        auto info = std::make_shared<OptionInfo>();
        info->volatility = c.volatility;
        info->optionUnit = 10;
        info->exerciseStyle = c.style;
        ItemTextColor cell;
        cell.rowOwner = info;
        vxtest::AssertCounter asserts;
        const wchar_t* text = info->getFieldValue(c.column, cell);
        ASSERT_TRUE(text);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(cell.text, text);
        EXPECT_EQ(cell.rowOwner, info);  // the text stays valid through the cell
        if (c.column != 8143) {
            EXPECT_EQ(cell.valueClass, c.valueClass);
        }
        EXPECT_EQ(asserts.delta(), c.asserts);
    }
}

TEST_F(OptionInfos, TwoLookupsOfOneMarketBeforeTheReplySendOneRequest) {
    EXPECT_FALSE(manager().getOptInfo(call));
    EXPECT_FALSE(manager().getOptInfo(put));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->getMarketId(), kMarket);
    EXPECT_TRUE(manager().isPending(kMarket));

    manager().onOptInfoReceived(*sent[0], {record(call), record(put, 10, 0.3)});
    EXPECT_TRUE(posted(kMsgOptionInfo));
    EXPECT_TRUE(manager().isReceived(kMarket));
    EXPECT_FALSE(manager().isPending(kMarket));
    OptionInfoPtr found = manager().getOptInfo(put);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->code, put);
    EXPECT_DOUBLE_EQ(found->volatility, 0.3);
    EXPECT_EQ(sent.size(), 1u);
}

// An option the reply did not describe gets its product's first record; a
// received market is never asked for again.
TEST_F(OptionInfos, AnOptionMissingFromAReceivedMarketGetsItsProductsRecord) {
    manager().getOptInfo(call);
    ASSERT_EQ(sent.size(), 1u);
    manager().onOptInfoReceived(*sent[0], {record(call), record(put)});
    OptionInfoPtr found = manager().getOptInfo(other);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->code, call);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(OptionInfos, ARepeatedOptionReplacesTheOlderRecordWhichStaysReadable) {
    manager().getOptInfo(call);
    ASSERT_EQ(sent.size(), 1u);
    manager().onOptInfoReceived(*sent[0], {record(call, 10, 0.2)});
    OptionInfoPtr older = manager().getOptInfo(call);
    ASSERT_TRUE(older);
    manager().onOptInfoReceived(*sent[0], {record(call, 10, 0.4)});
    EXPECT_TRUE(older->isReplaced());
    EXPECT_DOUBLE_EQ(older->volatility, 0.2);
    OptionInfoPtr newer = manager().getOptInfo(call);
    ASSERT_TRUE(newer);
    EXPECT_FALSE(newer->isReplaced());
    EXPECT_DOUBLE_EQ(newer->volatility, 0.4);
    // The product's representative was replaced, so the newer record took its place.
    EXPECT_EQ(manager().getOptInfo(other), newer);
}

// A market whose request timed out is asked for again; its reply, when it
// still comes, is stored but no longer announced.
TEST_F(OptionInfos, AfterATimeOutTheMarketIsAskedAgainAndALateReplyIsStoredQuietly) {
    manager().getOptInfo(call);
    ASSERT_EQ(sent.size(), 1u);
    manager().onOptInfoTimeout(*sent[0]);
    EXPECT_FALSE(manager().isPending(kMarket));
    manager().getOptInfo(call);
    ASSERT_EQ(sent.size(), 2u);
    manager().onOptInfoTimeout(*sent[1]);

    vxtest::AssertCounter asserts;
    manager().onOptInfoReceived(*sent[0], {record(call)});
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_FALSE(posted(kMsgOptionInfo));
    ASSERT_TRUE(manager().getOptInfo(call));
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(OptionInfos, ARequestThatCannotGoOutIsTriedAgainByTheNextLookup) {
    sendWorks = false;
    manager().getOptInfo(call);
    EXPECT_FALSE(manager().isPending(kMarket));
    sendWorks = true;
    manager().getOptInfo(call);
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_TRUE(manager().isPending(kMarket));
}

// The trading-day switch: records stay readable but count as stale, so the
// next lookup asks for the market again; a request of the old day is forgotten.
TEST_F(OptionInfos, TheDaySwitchMarksEveryRecordStaleAndForgetsTheMarkets) {
    manager().getOptInfo(call);  // asked on the old day, not answered
    ASSERT_EQ(sent.size(), 1u);
    manager().reset();
    EXPECT_FALSE(manager().isPending(kMarket));
    manager().getOptInfo(call);
    ASSERT_EQ(sent.size(), 2u);
    manager().onOptInfoReceived(*sent[1], {record(call)});
    OptionInfoPtr old = manager().getOptInfo(call);
    ASSERT_TRUE(old);

    manager().reset();
    EXPECT_TRUE(old->isReplaced());
    EXPECT_FALSE(manager().isReceived(kMarket));
    EXPECT_EQ(manager().getOptInfo(call), old);
    ASSERT_EQ(sent.size(), 3u);
    manager().onOptInfoReceived(*sent[2], {record(call, 10, 0.5)});
    EXPECT_DOUBLE_EQ(manager().getOptInfo(call)->volatility, 0.5);
}

// Options of two products in one reply: in the debug mode a product whose
// options disagree on unit or style is reported, once per difference.
TEST_F(OptionInfos, InTheDebugModeAProductsOptionsMustAgree) {
    const vxtest::SavedCatalogueServices services(&CatalogueServices::debugMode);
    CatalogueServices::update([](CatalogueServices& s) { s.debugMode = [] { return true; }; });
    manager().getOptInfo(call);
    ASSERT_EQ(sent.size(), 1u);
    auto style = record(other);
    style->exerciseStyle = '0';
    vxtest::AssertCounter asserts;
    manager().onOptInfoReceived(*sent[0], {record(call, 10), record(put, 5), style});
    EXPECT_EQ(asserts.delta(), 2u);
}
