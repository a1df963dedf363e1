// Trade keys: ids, order keys, position keys, selections, spread keys and totals.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "Trade/VXTrade/ArbPosKey.h"
#include "Trade/VXTrade/FieldStyle.h"
#include "Trade/VXTrade/PosKey.h"
#include "Trade/VXTrade/SelItemKey.h"
#include "Trade/VXTrade/TotalTradedKey.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"
#include "tests/VXQuotation/CatalogFixture.h"

namespace {

// Keys come from the fixture's catalog. key() alone leaves a code without a record, and publish()
// links one. The instrument rules test needs both states, so don't make key() publish.
class TradeKeysTest : public CatalogTest {
protected:
    static CodeKey key(const char* code) { return infos().getTradeCodeKey(std::string_view(code)); }

    // Publishes a record for a trade code.
    CodeKey publish(const char* code, const char* exchange, uint8_t commodity = CT_FUTURE) {
        // The record is filled in completely before link() hands it to the catalog, so a lookup
        // finds its exchange and commodity type in place.
        auto info = std::make_shared<CodeInfo>(CIS_TRADE);
        info->tradeCodeKey = key(code);
        info->setExchangeId(exchange);
        info->commodityType = commodity;
        link(info->tradeCodeKey, info);
        return info->tradeCodeKey;
    }
};

// toText works in the local buffer, so the result is returned as a std::wstring, which copies the
// text before the buffer goes out of scope. The colour is dropped.
std::wstring textOf(const FieldValue& f) {
    wchar_t buf[FieldStyle::kBufChars];
    uint32_t color = 0;
    return FieldStyle::toText(f, buf, color);
}

}  // namespace

TEST(TradeIDTest, SetIDKeepsBlanksAndFlagsNonDigits) {
    // An id is cut to 20 characters without an assertion: the 24 digit case keeps its first 20. A
    // non-digit such as the "a" in "12a45" is stored all the same and counted once. Blanks count
    // as neither digits nor errors.
    struct Case {
        const char* text;
        std::string stored;
        uint64_t asserts;
    } cases[] = {
        {"   12345", "   12345", 0},
        {"12a45", "12a45", 1},
        {"", "", 0},
        {nullptr, "", 0},
        {"123456789012345678901234", "12345678901234567890", 0},
        {"     ", "     ", 0},
    };
    for (const Case& c : cases) {
        vxtest::AssertCounter asserts;
        // Starting from "9" lets the empty and null cases prove that setID clears an old id, which
        // a blank start could not show.
        TradeID_t id("9");
        id.setID(c.text);
        EXPECT_EQ(std::string(id.c_str()), c.stored) << (c.text ? c.text : "null");
        EXPECT_EQ(asserts.delta(), c.asserts) << (c.text ? c.text : "null");
    }
    TradeID_t id(" 42");
    // This read has to come before setID: it makes the wide copy that the next check expects to be
    // gone.
    EXPECT_EQ(std::wstring(id.getIDW()), L" 42");
    id.setID("43");  // a new id drops the old wide copy
    EXPECT_EQ(std::wstring(id.getIDW()), L"43");
}

TEST(TradeIDTest, JsonRoundTripAndNumbers) {
    JDocMut doc;
    doc.create();
    // The leading blanks are part of the id and must survive the round trip. The id is saved once
    // under a name and once as an array element, as both forms of save exist.
    TradeID_t("   778899").save(doc, "t");
    JArrMut arr = doc.addArr("a");
    TradeID_t("5").save(arr);
    std::string text = JsonText(doc).text();

    JDoc read(text.c_str(), text.size());
    TradeID_t back;
    back.load(read["t"]);
    EXPECT_EQ(std::string(back.c_str()), "   778899");
    back.load(JArr(read["a"]).get(0));
    EXPECT_EQ(std::string(back.c_str()), "5");

    const char* numbers = R"({"n": 123456789012, "b": true, "big": 123456789012345678901234})";
    JDoc nums(numbers, std::strlen(numbers));
    // A JSON number is taken over as its decimal digits. 123456789012 does not fit in 32 bits, so
    // a narrower conversion would show here.
    back.load(nums["n"]);
    EXPECT_EQ(std::string(back.c_str()), "123456789012");
    back.load(nums["b"]);  // not a number or string: unchanged
    EXPECT_EQ(std::string(back.c_str()), "123456789012");
}

TEST(OrderKeyTest, EqualityIgnoresTheRequestIdAndOrdersByExchangeAndLocalId) {
    CTP_677::CThostFtdcExecOrderField rec{};
    strcpy(rec.ExchangeID, "SHFE");
    strcpy(rec.ExecOrderRef, "12");
    strcpy(rec.ExecOrderLocalID, "0007");
    strcpy(rec.ExecOrderSysID, "991");
    rec.RequestID = 1;
    OrderKey_t a(rec);
    // Only the request id changes between a and b. They must compare equal and also hash equal, or
    // the lookups with b further down would miss the entry stored under a.
    rec.RequestID = 2;
    OrderKey_t b(rec);
    EXPECT_EQ(a, b);
    EXPECT_EQ(OrderKey_t::Hash()(a), OrderKey_t::Hash()(b));
    // The local id goes from "0007" to "0008" with the exchange unchanged, so it alone decides
    // that a comes before c.
    strcpy(rec.ExecOrderLocalID, "0008");
    OrderKey_t c(rec);
    EXPECT_TRUE(a < c);
    EXPECT_FALSE(a == c);

    std::map<OrderKey_t, int> ordered{{a, 1}, {c, 2}};
    std::unordered_map<OrderKey_t, int, OrderKey_t::Hash> hashed{{a, 1}, {c, 2}};
    // Both maps were filled with a and c. Finding 1 under b shows that the ordering and the hash
    // agree with equality.
    EXPECT_EQ(ordered.at(b), 1);
    EXPECT_EQ(hashed.at(b), 1);

    vxtest::AssertCounter asserts;
    CTP_677::CThostFtdcExecOrderField empty{};
    OrderKey_t blank(empty);
    EXPECT_EQ(asserts.delta(), 3u);  // exchange, reference and local id

    // Exchange, reference and local id are all filled here, unlike in the blank record above, and
    // building the key still counts one assertion.
    CTP_677::CThostFtdcOptionSelfCloseField self{};
    strcpy(self.ExchangeID, "DCE");
    strcpy(self.OptionSelfCloseRef, "3");
    strcpy(self.OptionSelfCloseLocalID, "9");
    self.BrokerOptionSelfCloseSeq = 5;
    vxtest::AssertCounter selfAsserts;
    OrderKey_t s(self);
    EXPECT_EQ(selfAsserts.delta(), 1u);
}

TEST(OrderKeyTest, OrderKeyExKinds) {
    vxtest::AssertCounter asserts;
    OrderKeyEx id(OrderKeyEx::OrderID, 5);
    EXPECT_EQ(id.getOrderID(), 5);
    // Asking a key for the other kind of id gives 0 and counts an assertion. The 5 is not handed
    // out as if it were an OrderLID.
    EXPECT_EQ(id.getOrderLID(), 0);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(id, OrderKeyEx(OrderKeyEx::OrderID, 5));
    // The kind is part of the identity: the same number 5 under another kind is another key.
    EXPECT_FALSE(id == OrderKeyEx(OrderKeyEx::OrderLID, 5));
    // For the kind None the number does not matter, so a default key equals one built with 9.
    EXPECT_EQ(OrderKeyEx(), OrderKeyEx(OrderKeyEx::None, 9));
    // A key of a kind outside the enumeration equals nothing, not even a key with the same values.
    // The comparison brings the running count of assertions from 1 to 2.
    EXPECT_FALSE(OrderKeyEx(7, 1) == OrderKeyEx(7, 1));
    EXPECT_EQ(asserts.delta(), 2u);
    std::unordered_set<OrderKeyEx, OrderKeyEx::Hash> set{id, OrderKeyEx(OrderKeyEx::OrderLID, 5)};
    EXPECT_EQ(set.size(), 2u);
}

TEST_F(TradeKeysTest, PosKeyJsonRoundTrip) {
    PosKey pos(key("rb2505"), DirectionType::Sell, HedgeType::Hedge);
    JDocMut doc;
    doc.create();
    pos.save(doc);
    std::string text = JsonText(doc).text();
    // Direction and hedge flag are stored as character codes, not as text: Sell is '1', written as
    // 49, and Hedge is '3', written as 51.
    EXPECT_NE(text.find("\"pok\":[49,51]"), std::string::npos) << text;

    JDoc read(text.c_str(), text.size());
    PosKey back{JObj(read.root())};
    EXPECT_EQ(back, pos);
    EXPECT_EQ(back.code, pos.code);

    vxtest::AssertCounter asserts;
    const char* noPok = R"({"a":"rb2505"})";
    // Without "pok" the code is still read and one assertion is counted. Direction and hedge
    // become the character with value 0, which differs from Buy, whose character is '0' (48).
    JDoc bare(noPok, std::strlen(noPok));
    PosKey partial{JObj(bare.root())};
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(partial.code, pos.code);
    EXPECT_EQ(static_cast<char>(partial.direction), 0);
    EXPECT_EQ(static_cast<char>(partial.hedge), 0);
}

TEST_F(TradeKeysTest, PositionKeysOrderByCodeDirectionHedgeAndHash) {
    std::vector<PosKey> keys = {
        {key("rb2505"), DirectionType::Sell, HedgeType::Speculation},
        {key("ag2506"), DirectionType::Buy, HedgeType::Hedge},
        {key("rb2505"), DirectionType::Buy, HedgeType::Hedge},
        {key("rb2505"), DirectionType::Buy, HedgeType::Speculation},
        {CodeKey(), DirectionType::Buy, HedgeType::Speculation},
    };
    std::set<PosKey> ordered(keys.begin(), keys.end());
    std::vector<PosKey> sorted(ordered.begin(), ordered.end());
    ASSERT_EQ(sorted.size(), 5u);
    EXPECT_FALSE(sorted[0].code);  // no instrument: the empty code
    EXPECT_STREQ(sorted[1].getTradeCode(), "ag2506");
    // Three keys share rb2505, so direction decides first and hedge second: Buy with Speculation
    // (keys[3]), Buy with Hedge (keys[2]), then Sell (keys[0]).
    EXPECT_EQ(sorted[2], keys[3]);
    EXPECT_EQ(sorted[3], keys[2]);
    EXPECT_EQ(sorted[4], keys[0]);

    std::unordered_map<PosKey, int, PosKey::Hash> hashed;
    for (size_t i = 0; i < keys.size(); ++i) hashed[keys[i]] = int(i);
    EXPECT_EQ(hashed.size(), 5u);
    // Each key is mapped to its index in the list. A freshly built equal key has to find index 2,
    // so hash and equality work on the values.
    EXPECT_EQ(hashed.at(PosKey(key("rb2505"), DirectionType::Buy, HedgeType::Hedge)), 2);

    AccKey acc1(1), acc2(2);
    // The account is compared before the position. Account 1 with ag2506 therefore comes first,
    // although account 2 holds the same position and was inserted earlier.
    std::set<AccPosKey> accs{AccPosKey(acc2, keys[1]), AccPosKey(acc1, keys[0]), AccPosKey(acc1, keys[1])};
    EXPECT_EQ(accs.begin()->getAccountID(), 1);
    EXPECT_STREQ(accs.begin()->getTradeCode(), "ag2506");
    std::unordered_set<AccPosKey, AccPosKey::Hash> accHash(accs.begin(), accs.end());
    // A key built from separate parts must match the one built from a PosKey: keys[1] is ag2506,
    // Buy, Hedge.
    EXPECT_EQ(accHash.count(AccPosKey(acc2, keys[1].code, DirectionType::Buy, HedgeType::Hedge)), 1u);

    DPosKey d1(keys[0], 20250305, "  100");
    DPosKey d2(keys[0], 20250305, "  101");
    EXPECT_TRUE(d1 < d2);
    // d1 and d2 differ in the trade id alone. The third key repeats the values of d1, so two of
    // the three remain.
    std::unordered_set<DPosKey, DPosKey::Hash> dset{d1, d2, DPosKey(keys[0], 20250305, "  100")};
    EXPECT_EQ(dset.size(), 2u);
}

TEST_F(TradeKeysTest, DetailKeyReportValues) {
    auto account = std::make_shared<const AccKey>(8);
    AccTradedKeyEx detail(account, PosKey(key("rb2505"), DirectionType::Buy, HedgeType::Speculation), 20250305,
                          "  9001");
    // The number selects a report value: 66 gives the trade id with its blanks, 147 the date as
    // plain digits, 270 the direction and 348 the hedge flag.
    EXPECT_EQ(textOf(detail.getFieldValue(66)), L"  9001");
    EXPECT_EQ(textOf(detail.getFieldValue(147)), L"20250305");
    EXPECT_EQ(textOf(detail.getFieldValue(270)), L"买");
    EXPECT_EQ(textOf(detail.getFieldValue(348)), L"投机");
    EXPECT_EQ(detail.getFieldValue(51).getType(), FVT_EMPTY);
    // An empty type does not mean that nothing is passed on: value 51 carries the account itself
    // in owner. Code that skips empty values without looking at owner would lose it.
    EXPECT_EQ(detail.getFieldValue(51).owner, account);
    EXPECT_EQ(detail.getFieldValue(8103).getType(), FVT_WTEXT);
    EXPECT_EQ(detail.getFieldValue(1).getType(), FVT_EMPTY);
}

TEST_F(TradeKeysTest, CtpPositionsAndInstrumentRules) {
    CTP_677::CThostFtdcInvestorPositionField rec{};
    strcpy(rec.InstrumentID, "sc2507");
    rec.HedgeFlag = '1';
    // Position directions use other characters than trade directions: '2' becomes '0' (Buy) and
    // '3' becomes '1' (Sell). Both '1' and '9' give the character with value 0, but only '1'
    // counts an assertion.
    struct Case {
        char posi;
        char dir;
        uint64_t asserts;
    } cases[] = {{'2', '0', 0}, {'3', '1', 0}, {'1', 0, 1}, {'9', 0, 0}};
    for (const Case& c : cases) {
        vxtest::AssertCounter asserts;
        rec.PosiDirection = c.posi;
        PosKey pos = fromCTP_PosDir(rec);
        EXPECT_EQ(static_cast<char>(pos.direction), c.dir) << c.posi;
        EXPECT_STREQ(pos.getTradeCode(), "sc2507");
        EXPECT_EQ(asserts.delta(), c.asserts) << c.posi;
    }

    publish("sc2507", "INE");
    publish("m2505", "DCE");
    publish("m2505-C-3000", "DCE", CT_OPTION);
    PosKey ine(key("sc2507"), DirectionType::Buy, HedgeType::Speculation);
    PosKey dce(key("m2505"), DirectionType::Buy, HedgeType::Speculation);
    PosKey option(key("m2505-C-3000"), DirectionType::Buy, HedgeType::Speculation);
    // No record is published for this combination or for zz9999. The difference shows below: the
    // combination is turned down without an assertion, the plain unknown code with one.
    PosKey combo(key("SP m2505&m2509"), DirectionType::Buy, HedgeType::Speculation);
    PosKey unknown(key("zz9999"), DirectionType::Buy, HedgeType::Speculation);
    vxtest::AssertCounter asserts;
    // The exchange of the published record decides: the INE contract uses history, the DCE
    // contract does not.
    EXPECT_TRUE(useHistory(ine));
    EXPECT_FALSE(useHistory(dce));
    EXPECT_FALSE(useHistory(combo));
    EXPECT_EQ(asserts.delta(), 0u);
    EXPECT_FALSE(useHistory(unknown));
    EXPECT_EQ(asserts.delta(), 1u);
    // The flag is true for the option and false for the future on the same exchange. A code
    // without a record also gives false.
    EXPECT_TRUE(getCodeFlag(option));
    EXPECT_FALSE(getCodeFlag(dce));
    EXPECT_FALSE(getCodeFlag(unknown));

    CTP_677::CThostFtdcInvestorPositionDetailField detail{};
    strcpy(detail.OpenDate, "20250305");
    strcpy(detail.TradingDay, "20250305");
    // The opening date is compared with the trading day in the same record, not with the clock, so
    // the result stays the same on whatever day the test runs.
    EXPECT_TRUE(isToday(detail));
    strcpy(detail.TradingDay, "20250306");
    EXPECT_FALSE(isToday(detail));
}

TEST_F(TradeKeysTest, SelectionKeys) {
    PosKey pos(key("rb2505"), DirectionType::Sell, HedgeType::Hedge);
    SelItemKey sel;
    sel = pos;
    EXPECT_EQ(sel.kind, SelItemKey::KindCode);
    // compare() returns a number, not a bool. Here 1 is a match and 0 none, and a detail key
    // matches through the position it belongs to.
    EXPECT_EQ(sel.compare(pos), 1);
    EXPECT_EQ(sel.compare(PosKey(key("rb2505"), DirectionType::Buy, HedgeType::Hedge)), 0);
    EXPECT_EQ(sel.compare(DPosKey(pos, 20250305, "1")), 1);
    // Assigning a position without a code clears the selection, so the kind must go back from
    // KindCode to KindNone.
    sel = PosKey();
    EXPECT_EQ(sel.kind, SelItemKey::KindNone);

    // No hedge flags: speculation.
    SelItemKey bare;
    bare.kind = SelItemKey::KindArbDPos;
    bare.code = key("rb2505");
    bare.direction = DirectionType::Buy;
    EXPECT_EQ(bare.getPosKey().hedge, HedgeType::Speculation);
    // For this kind a match with a plain position gives 2, not 1. Callers that test for 1 would
    // miss it.
    EXPECT_EQ(bare.compare(PosKey(key("rb2505"), DirectionType::Buy, HedgeType::Speculation)), 2);

    auto a1 = std::make_shared<const AccKey>(1);
    auto a2 = std::make_shared<const AccKey>(2);
    // Hedge flags and accounts are parallel lists: the first flag belongs to a1, the second to a2.
    ArbPosKey spread(key("!A00000001"), DirectionType::Buy, {HedgeType::Speculation, HedgeType::Hedge}, {a1, a2});
    SelItemKey arb;
    arb.setArbPosKey(spread);
    EXPECT_EQ(arb.kind, SelItemKey::KindArbPos);
    EXPECT_EQ(arb.compare(spread), 1);
    EXPECT_EQ(arb.getLegCount(), 2u);
    // The same two accounts in the other order make a different key, as the position in the list
    // ties an account to its leg.
    ArbPosKey other(key("!A00000001"), DirectionType::Buy, {HedgeType::Speculation, HedgeType::Hedge}, {a2, a1});
    EXPECT_EQ(arb.compare(other), 0);
    EXPECT_EQ(ArbPosKey(arb.arbPosKeyView()), spread);

    SelItemKey copy = arb;
    EXPECT_TRUE(copy == arb);
    // setHedgeType replaces the whole list by one flag. The leg count follows the flags and drops
    // from 2 to 1, although the accounts stay.
    copy.setHedgeType(HedgeType::Speculation);
    EXPECT_FALSE(copy == arb);
    vxtest::AssertCounter asserts;
    EXPECT_EQ(copy.getLegCount(), 1u);
    copy.hedges.assign(3, HedgeType::Speculation);
    EXPECT_EQ(copy.getLegCount(), 3u);  // three flags for two accounts
    EXPECT_EQ(asserts.delta(), 1u);
}

TEST_F(TradeKeysTest, SpreadPositionKeysOrderAndHash) {
    auto a1 = std::make_shared<const AccKey>(1);
    auto a2 = std::make_shared<const AccKey>(2);
    using H = HedgeType;
    std::vector<ArbPosKey> keys = {
        {key("!A00000002"), DirectionType::Buy, {H::Speculation}, {a1}},
        {key("!A00000001"), DirectionType::Sell, {H::Speculation}, {a1}},
        {key("!A00000001"), DirectionType::Buy, {H::Speculation, H::Speculation}, {a1, a1}},
        {key("!A00000001"), DirectionType::Buy, {H::Speculation}, {a2}},
        {key("!A00000001"), DirectionType::Buy, {H::Speculation}, {a1}},
    };
    // Code is compared first, then direction, then the hedge list, then the accounts. So keys[2]
    // with two flags on account 1 comes after keys[3] with one flag on account 2.
    std::set<ArbPosKey> ordered(keys.begin(), keys.end());
    std::vector<ArbPosKey> sorted(ordered.begin(), ordered.end());
    ASSERT_EQ(sorted.size(), 5u);
    EXPECT_EQ(sorted[0], keys[4]);  // shorter hedge list, then account 1
    EXPECT_EQ(sorted[1], keys[3]);
    EXPECT_EQ(sorted[2], keys[2]);
    EXPECT_EQ(sorted[3], keys[1]);
    EXPECT_EQ(sorted[4], keys[0]);
    std::unordered_set<ArbPosKey, ArbPosKey::Hash> hashed(keys.begin(), keys.end());
    EXPECT_EQ(hashed.size(), 5u);

    vxtest::AssertCounter asserts;
    ArbPosKey withNull(key("!A00000001"), DirectionType::Buy, {H::Speculation}, {nullptr});
    EXPECT_TRUE(withNull < keys[4]);  // a null account counts as 0, with a record
    // Only a lower bound is checked, so the test does not depend on how often a comparison looks
    // at the null account.
    EXPECT_GE(asserts.delta(), 1u);
}

TEST_F(TradeKeysTest, TotalsKeysOrderByCodeHedgeDirectionOffset) {
    CTP_677::CThostFtdcTradeField trade{};
    strcpy(trade.InstrumentID, "rb2505");
    trade.Direction = '0';
    trade.OffsetFlag = '0';
    trade.HedgeFlag = '1';
    TradeRecordTotalKey own(trade);
    // This key takes code and hedge flag from the same trade, but direction and offset from the
    // arguments instead of the record's '0' and '0'.
    TradeRecordTotalKey closing(trade, DirectionType::Sell, OCType::CloseToday);
    EXPECT_EQ(own.getDirection(), DirectionType::Buy);
    EXPECT_EQ(closing.getOffsetFlag(), OCType::CloseToday);

    // The comparator orders by the key inside the object, not by the pointer. Two separate objects
    // with an equal key therefore count as one entry.
    std::set<std::shared_ptr<InstrumentTradedInfo>, LessInstrumentTradedInfoRef> totals;
    totals.insert(std::make_shared<CloseInstrumentTradedInfo>(closing));
    totals.insert(std::make_shared<OpenInstrumentTradedInfo>(own));
    totals.insert(std::make_shared<OpenInstrumentTradedInfo>(own));  // same key: kept once
    ASSERT_EQ(totals.size(), 2u);
    // The closing entry went in first, yet the opening one leads: code and hedge are equal, and
    // Buy sorts before Sell.
    EXPECT_TRUE((*totals.begin())->isOpen());
    // The lookup takes a bare key without building an entry for it. std::set allows this only with
    // a transparent comparator, so is_transparent has to stay on it.
    EXPECT_NE(totals.find(closing), totals.end());
    EXPECT_EQ(std::strcmp((*totals.begin())->getTradeCode(), "rb2505"), 0);
}

TEST(AccKeyJsonTest, StoredIdIsAnyIntegerElseZero) {
    // Only a JSON integer counts, and a negative one is kept. The real 7.0, the string "7", a
    // missing "r" and a root that is not an object all give 0.
    struct Case {
        const char* json;
        int32_t id;
    } cases[] = {
        {R"({"r":7})", 7},
        {R"({"r":-3})", -3},
        {R"({"r":7.0})", 0},
        {R"({"r":"7"})", 0},
        {R"({})", 0},
        {R"(7)", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const JDoc doc(c.json, std::strlen(c.json));
        // Every text must parse, so a 0 below comes from the rule for the value and not from a
        // broken document.
        ASSERT_TRUE(doc.isValid());
        EXPECT_EQ(AccKey(doc.root()).getAccountID(), c.id);
    }
    JDocMut out;
    out.create();
    AccKey(42).toJson(out);
    EXPECT_EQ(JsonText(out).text(), R"({"r":42})");
}
