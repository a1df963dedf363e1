/*
 * Identifies positions by instrument text, direction and hedge flag, and compares, hashes, saves
 * and loads such keys. The account and detail keys call PosKey's compare and hash and add their
 * own fields to the result. Each hash reads the same fields as its compare, so equal keys hash
 * alike; a field added to one must be added to the other. Keys can also be made from CTP position
 * records, and the detail keys answer grid columns.
 */
#include "Trade/VXTrade/PosKey.h"

#include <cstring>
#include <functional>

#include "Include/HashCombine.h"
#include "Include/VXLog.h"
#include "VXQuotation/CodeInfos.h"
#include "VXUtility/Json/Json.h"

namespace {

template <class T>
int cmp3(T a, T b) {
    // Compares instead of subtracting, which could overflow for signed values and wrap for
    // unsigned ones.
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

PosKey::PosKey(const JObj& obj) : code(CodeInfos::getInstance().loadTradeCodeKey(obj)) {
    JValue pok = obj.get("pok");
    if (!pok.isArr()) {
        VX_ASSERT_FAIL();
        // The code is loaded by now; direction and hedge keep their default values.
        return;
    }
    JArr arr(pok);
    // Flags are saved as character numbers, '0' as 48, and cast back here. A missing entry reads
    // as 0.
    direction = static_cast<DirectionType>(static_cast<char>(arr.get(0).toUInt(0)));
    hedge = static_cast<HedgeType>(static_cast<char>(arr.get(1).toUInt(0)));
}

void PosKey::save(JObjMut& obj) const {
    if (const TradeCodeKey* tk = code.asTradeCodeKey()) tk->saveTo(obj);
    else VX_ASSERT(!code);  // positions are keyed by trade keys
    JArrMut pok = obj.addArr("pok");
    pok.addUInt(static_cast<uint8_t>(direction));
    pok.addUInt(static_cast<uint8_t>(hedge));
}

const char* PosKey::getTradeCode() const {
    const TradeCodeKey* tk = code.asTradeCodeKey();
    // An empty text rather than null for a key without a trade code, as compare and Hash hand the
    // result straight to string functions.
    return tk ? tk->getTradeCode() : "";
}

CodeKey PosKey::getTradeCodeKey() const { return code.getTradeCodeKey(); }

int PosKey::compare(const PosKey& a, const PosKey& b) {
    // Unequal code keys may still have the same text; they then count as the same instrument and
    // the direction decides.
    if (a.code != b.code) {
        int c = std::strcmp(a.getTradeCode(), b.getTradeCode());
        if (c != 0) return c < 0 ? -1 : 1;
    }
    if (a.direction != b.direction)
        return cmp3(static_cast<uint8_t>(a.direction), static_cast<uint8_t>(b.direction));
    return cmp3(static_cast<uint8_t>(a.hedge), static_cast<uint8_t>(b.hedge));
}

size_t PosKey::Hash::operator()(const PosKey& k) const {
    // Hashes the text, not the code key, because compare treats different code keys with one text
    // as equal.
    size_t seed = std::hash<std::string_view>()(k.getTradeCode());
    hashCombine(seed, static_cast<uint8_t>(k.direction));
    hashCombine(seed, static_cast<uint8_t>(k.hedge));
    return seed;
}

PosKey fromCTP_PosDir(const CTP_677::CThostFtdcInvestorPositionField& rec) {
    PosKey key;
    char id[sizeof(rec.InstrumentID)];
    std::memcpy(id, rec.InstrumentID, sizeof(id));
    // Ends the local copy even if the record fills the whole field, so the string_view stops
    // inside the buffer.
    id[sizeof(id) - 1] = 0;
    key.code = CodeInfos::getInstance().getTradeCodeKey(std::string_view(id));
    key.hedge = static_cast<HedgeType>(rec.HedgeFlag);
    // Only long and short set a direction; with other values the key keeps its default one.
    switch (rec.PosiDirection) {
        case THOST_FTDC_PD_Long: key.direction = DirectionType::Buy; break;
        case THOST_FTDC_PD_Short: key.direction = DirectionType::Sell; break;
        case THOST_FTDC_PD_Net: VX_ASSERT_FAIL(); break;
        default: break;
    }
    return key;
}

bool isToday(const CTP_677::CThostFtdcInvestorPositionDetailField& rec) {
    // Two empty dates would compare equal below, so a trading day is demanded first.
    VX_ASSERT(rec.TradingDay[0]);
    return strncmp(rec.OpenDate, rec.TradingDay, sizeof(rec.OpenDate)) == 0;
}

int AccPosKey::compare(const AccPosKey& a, const AccPosKey& b) {
    // The account comes first, so in sorted order the positions of one account lie together.
    if (a.getAccountID() != b.getAccountID()) return cmp3(a.getAccountID(), b.getAccountID());
    return PosKey::compare(a, b);
}

size_t AccPosKey::Hash::operator()(const AccPosKey& k) const {
    size_t seed = PosKey::Hash()(k);
    hashCombine(seed, std::hash<int32_t>()(k.getAccountID()));
    return seed;
}

FieldValue DPosKey::getFieldValue(int column) const {
    switch (column) {
        case 66: return FieldValue::ofTradeID(tradeID);
        case 147: return FieldValue::ofInt(FVT_DATE, static_cast<int32_t>(openDate));
        case 270: return FieldValue::ofChar(FVT_DIRECTION, static_cast<char>(direction));
        case 348: return FieldValue::ofChar(FVT_HEDGE, static_cast<char>(hedge));
        default: return FieldValue();
    }
}

int DPosKey::compare(const DPosKey& a, const DPosKey& b) {
    if (int c = PosKey::compare(a, b)) return c;
    if (a.openDate != b.openDate) return cmp3(a.openDate, b.openDate);
    // The three-way result is an ordering type, not an int, so it is turned into -1, 0 or 1 by
    // hand.
    auto c = a.tradeID <=> b.tradeID;
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

size_t DPosKey::Hash::operator()(const DPosKey& k) const {
    size_t seed = PosKey::Hash()(k);
    hashCombine(seed, std::hash<uint32_t>()(k.openDate));
    hashCombine(seed, TradeID_t::Hash()(k.tradeID));
    return seed;
}

FieldValue AccTradedKeyEx::getFieldValue(int column) const {
    switch (column) {
        case 8103: {
            if (!account) return FieldValue();
            auto name = std::make_shared<const std::wstring>(account->getDisplayName());
            FieldValue f = FieldValue::ofWText(name->c_str());
            // The text lives in `name`; the account stays alive with it.
            f.owner = std::shared_ptr<const void>(
                std::make_shared<std::pair<AccKeyPtr, std::shared_ptr<const std::wstring>>>(account, name));
            return f;
        }
        case 51: {
            FieldValue f;
            // This column carries no text or number: the account itself travels in owner, null if
            // there is none.
            f.owner = account;
            return f;
        }
        // Other columns go to the base key, which answers an unknown one with an empty value.
        default: return DPosKey::getFieldValue(column);
    }
}
