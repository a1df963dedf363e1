#include "Trade/VXTrade/Position/ArbDPosLegInfo.h"

#include <algorithm>
#include <string_view>
#include <cmath>
#include <limits>
#include <mutex>

#include "Include/VXBase.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "VXQuotation/CodeInfos.h"
#include "VXUtility/Json/Json.h"

namespace {

// Element i of a stored array as an unsigned number; anything else keeps 0
// and sets `bad` (the caller writes one record for the whole array).
uint64_t readUInt(const JArr& arr, size_t i, bool& bad) {
    const JValue v = arr[i];
    if (v.isUInt()) return v.toUInt();
    bad = true;
    return 0;
}

// A price a batch can store and save: a price that is not finite (a broken
// report) becomes the invalid marker, so averages show a dash and the row
// still writes.
double storablePrice(double price) {
    if (std::isfinite(price)) return price;
    VX_ASSERT_FAIL();
    return INVALID_VALUE;
}

// Broker trade ids are ASCII (digits behind blanks). Anything else, cut at 20
// bytes, may end inside a UTF-8 sequence, and the row could not be written
// again: such ids are neither read nor written.
bool isAsciiID(std::string_view id) {
    return std::all_of(id.begin(), id.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void loadTradeIDs(const JValue& value, std::set<TradeID_t>& ids) {
    if (!value.isValid()) return;
    bool bad = !value.isArr();
    for (const JValue v : JArr(value)) {
        // The system writes trade ids as strings of at most 20 characters;
        // anything else is read as well as it can be, with one record.
        if (v.isStr()) {
            if (v.toUtf8().size() > TradeID_t::kMaxChars) bad = true;
            if (!isAsciiID(v.toUtf8())) {
                bad = true;
                continue;
            }
        } else if (v.isUInt()) {
            bad = true;
        } else {
            bad = true;
            continue;
        }
        TradeID_t id;
        id.load(v);
        if (!id.empty()) ids.insert(id);
    }
    if (bad) VX_ASSERT_FAIL();
}

void saveTradeIDs(JObjMut& obj, const char* key, const std::set<TradeID_t>& ids) {
    JArrMut arr = obj.addArr(key);
    for (const TradeID_t& id : ids) {
        if (VX_ASSERT(isAsciiID(id.c_str()))) id.save(arr);
    }
}

}  // namespace

ArbDPosLegInfo::ArbDPosLegInfo(ArbDPosInfo* parent, const AccKey& account, CodeKey code, DirectionType posDirection,
                               HedgeType hedge, uint32_t ratio)
    : AccPosKey(account, std::move(code), posDirection, hedge), ratio_(ratio), parent_(parent) {
    VX_ASSERT(ratio != 0);
}

ArbDPosLegInfo::ArbDPosLegInfo(ArbDPosInfo* parent, const JObj& obj) : parent_(parent) {
    CodeKey key = CodeInfos::getInstance().loadTradeCodeKey(obj);
    // A leg instrument the catalogue does not know values at nothing; the row
    // stays as it is.
    if (key && !key.getCodeInfo()) VX_ASSERT_FAIL();
    this->code = key;

    const JValue adl0 = obj["adl0"];
    const JArr head(adl0);
    bool bad = !adl0.isArr();
    const uint64_t accountId = readUInt(head, 0, bad);
    const uint64_t direction = readUInt(head, 1, bad);
    const uint64_t hedgeFlag = readUInt(head, 2, bad);
    const uint64_t ratio = readUInt(head, 3, bad);
    if (accountId > uint64_t(std::numeric_limits<int32_t>::max()) || (direction != '0' && direction != '1') ||
        hedgeFlag > 0x7F || ratio > std::numeric_limits<uint32_t>::max())
        bad = true;
    // A ratio of 0 also counts as broken: unit arithmetic divides by it.
    if (ratio == 0) bad = true;
    if (bad) VX_ASSERT_FAIL();
    accountId_ = accountId <= uint64_t(std::numeric_limits<int32_t>::max()) ? static_cast<int32_t>(accountId) : 0;
    this->direction = direction == '1' ? DirectionType::Sell : DirectionType::Buy;
    this->hedge = static_cast<HedgeType>(hedgeFlag <= 0x7F ? hedgeFlag : 0);
    ratio_ = ratio <= std::numeric_limits<uint32_t>::max() ? static_cast<uint32_t>(ratio) : 0;

    loadTradeIDs(obj["adl3"], openIds_);
    loadTradeIDs(obj["adl4"], closeIds_);

    const JValue adl1 = obj["adl1"];
    if (!adl1.isValid()) return;
    bool badBatch = !adl1.isArr();
    int64_t sum = 0;
    for (const JValue b : JArr(adl1)) {
        const JArr pair(b);
        const JValue v = pair[0];
        const JValue p = pair[1];
        const int64_t volume = v.isUInt() ? static_cast<int64_t>(std::min<uint64_t>(v.toUInt(), 1ull << 32)) : 0;
        double price = INVALID_VALUE;
        if (p.isReal()) price = p.toDouble(INVALID_VALUE);
        else if (p.isUInt()) price = static_cast<double>(p.toUInt());
        else badBatch = true;  // kept with no price: the contracts are held all the same
        // A batch holds contracts: none or fewer is a broken row; the sum
        // must stay within the leg's 32-bit volume.
        if (!b.isArr() || volume <= 0 || sum + volume > INT32_MAX) {
            badBatch = true;
            continue;
        }
        batches_.push_back({static_cast<int32_t>(volume), price});
        sum += volume;
    }
    if (badBatch) VX_ASSERT_FAIL();
    volume_.store(static_cast<int32_t>(sum), std::memory_order_relaxed);
}

void ArbDPosLegInfo::save(JObjMut& obj) const {
    std::shared_lock lock(lock_);
    if (const TradeCodeKey* key = code.asTradeCodeKey()) key->saveTo(obj);
    JArrMut head = obj.addArr("adl0");
    head.addUInt(static_cast<uint32_t>(accountId_));
    head.addUInt(static_cast<uint8_t>(direction));
    head.addUInt(static_cast<uint8_t>(hedge));
    head.addUInt(ratio_);
    saveTradeIDs(obj, "adl3", openIds_);
    saveTradeIDs(obj, "adl4", closeIds_);
    JArrMut batches = obj.addArr("adl1");
    for (const Batch& b : batches_) {
        JArrMut pair = batches.addArr();
        pair.addInt(b.volume);
        pair.addDouble(b.price);
    }
}

uint32_t ArbDPosLegInfo::getArbPosVol() const {
    const int32_t v = getVolume();
    return ratio_ == 0 || v <= 0 ? 0 : static_cast<uint32_t>(v) / ratio_;
}

uint32_t ArbDPosLegInfo::getArbPosVolCeil() const {
    const int32_t v = getVolume();
    if (ratio_ == 0 || v <= 0) return 0;
    return static_cast<uint32_t>((uint64_t(uint32_t(v)) + ratio_ - 1) / ratio_);
}

void ArbDPosLegInfo::addOpenInfoUnsafe(int32_t n, double price) {
    const int32_t held = getVolume();
    if (!VX_ASSERT(n > 0 && n <= INT32_MAX - held)) return;
    batches_.push_back({n, storablePrice(price)});
    volume_.store(held + n, std::memory_order_relaxed);
}

int32_t ArbDPosLegInfo::addCloseInfoUnsafe(int32_t n) {
    const int32_t held = getVolume();
    if (n > held) {
        VXLOG_ERR("ArbDPosLegInfo::addCloseInfoUnsafe volClose({}) > volPos({})", n, held);
        VX_ASSERT_FAIL();
    }
    if (n <= 0) return 0;
    int32_t closed = 0;
    while (n > 0 && !batches_.empty()) {
        Batch& oldest = batches_.front();
        if (n < oldest.volume) {
            oldest.volume -= n;
            closed += n;
            break;
        }
        closed += oldest.volume;
        n -= oldest.volume;
        batches_.pop_front();
    }
    volume_.store(held - closed, std::memory_order_relaxed);
    return -closed;
}

double ArbDPosLegInfo::getAvgOpenPriceUnsafe(int32_t n) const {
    if (n <= 0) return 0;
    double sum = 0;
    int32_t left = n;
    for (auto it = batches_.rbegin(); it != batches_.rend() && left > 0; ++it) {
        const int32_t take = std::min(left, it->volume);
        if (!isValidNumber(it->price)) return INVALID_VALUE;
        sum += take * it->price;
        left -= take;
    }
    if (!isValidNumber(sum)) return INVALID_VALUE;
    return sum / n;
}

bool ArbDPosLegInfo::onOpenTraded_rs(const TradedInfo& trade, bool orderOpens) {
    std::unique_lock lock(lock_);
    if (!openIds_.insert(trade.tradeID).second) {
        VX_ASSERT_FAIL();  // a replayed report
        return false;
    }
    VX_ASSERT(orderOpens);
    addOpenInfoUnsafe(trade.volume, trade.price);
    return true;
}

int32_t ArbDPosLegInfo::onCloseTraded_rs(const TradedInfo& trade, int32_t n, bool orderCloses) {
    std::unique_lock lock(lock_);
    if (!closeIds_.insert(trade.tradeID).second) {
        VX_ASSERT_FAIL();
        return 0;
    }
    VX_ASSERT(orderCloses && !trade.isOpen() && n != 0);
    return addCloseInfoUnsafe(n);
}

int32_t ArbDPosLegInfo::onRepairOpenTraded(const TradedInfo& trade, int32_t n, int32_t ceiling) {
    if (!VX_ASSERT(trade.isOpen() && n > 0)) return 0;
    std::unique_lock lock(lock_);
    const int64_t missing = getMissVol(ceiling);
    if (missing <= 0) return 0;
    const int32_t k = static_cast<int32_t>(std::min<int64_t>(n, missing));
    addOpenInfoUnsafe(k, trade.price);
    return k;
}

int32_t ArbDPosLegInfo::onMissCloseTraded(const TradedInfo& trade, int32_t n) {
    if (!VX_ASSERT(!trade.isOpen() && n > 0)) return 0;
    std::unique_lock lock(lock_);
    return addCloseInfoUnsafe(n);
}

void ArbDPosLegInfo::onCloseOrder_rs(const OrderInfo& record) const { VX_ASSERT(record.offsetFlag != '0'); }

void ArbDPosLegInfo::clearTradeIDs() {
    std::unique_lock lock(lock_);
    openIds_.clear();
    closeIds_.clear();
}

std::deque<ArbDPosLegInfo::Batch> ArbDPosLegInfo::getBatches() const {
    std::shared_lock lock(lock_);
    return batches_;
}

std::set<TradeID_t> ArbDPosLegInfo::getOpenTradeIDs() const {
    std::shared_lock lock(lock_);
    return openIds_;
}

std::set<TradeID_t> ArbDPosLegInfo::getCloseTradeIDs() const {
    std::shared_lock lock(lock_);
    return closeIds_;
}
