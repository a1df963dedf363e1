#include "Trade/VXTrade/Order/ArbSmartOrder.h"

#include <mutex>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/Account.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXUtility/Json/Json.h"

namespace arb_state {

const wchar_t* toText(uint8_t state) {
    static const wchar_t* const kTexts[] = {L"", L"建仓中", L"平仓中", L"缺腿", L"准备", L"正常", L"已删除", L""};
    if (!VX_ASSERT(state < std::size(kTexts))) return L"";
    return kTexts[state];
}

uint32_t toColor(uint8_t state) {
    switch (state) {
    case 1: return 0xFF3357FFu;
    case 3: return 0xFFD98418u;
    case 6: return 0xFF808080u;
    case 2:
    case 4:
    case 5: return 0xFF424242u;
    default: VX_ASSERT_FAIL(); return 0;
    }
}

}  // namespace arb_state

ArbSmartOrder::ArbSmartOrder(Params params) : params_(std::move(params)) {}

std::shared_ptr<ArbCodeInfo> ArbSmartOrder::getArbCodeInfo() const { return params_.code.getArbCodeInfo(); }

HedgeType ArbSmartOrder::getLegHedgeType(uint32_t leg) const {
    return leg < params_.legs.size() ? params_.legs[leg].hedge : HedgeType{};
}

AccKeyPtr ArbSmartOrder::getLegAccKey(uint32_t leg) const {
    return leg < params_.legs.size() ? params_.legs[leg].account : nullptr;
}

uint32_t ArbSmartOrder::getLegScale(uint32_t leg) const {
    return leg < params_.legs.size() ? params_.legs[leg].ratio : 0;
}

char ArbSmartOrder::getLegPosDirType_s(uint32_t leg) const {
    std::shared_lock lock(rootLock_);
    const std::shared_ptr<ArbCodeInfo> arb = getArbCodeInfo();
    if (!VX_ASSERT(arb)) return 0;
    const char dir = arb->getLegDirType(leg);
    // A sell that opens builds a short spread, a buy that closes closes one:
    // both hold each leg the other way round.
    const bool sell = params_.direction == DirectionType::Sell;
    const bool swap = sell == isOpen();
    if (!swap) return dir;
    return dir == '0' ? '1' : (dir == '1' ? '0' : dir);
}

int32_t ArbSmartOrder::getOpenArbDPosID_rs() const {
    std::shared_lock lock(rootLock_);
    VX_ASSERT(isOpen());
    return dposIds_.empty() ? 0 : *dposIds_.begin();
}

void ArbSmartOrder::setOpenArbDPosID_rs(int32_t id) {
    std::unique_lock lock(rootLock_);
    VX_ASSERT(isOpen() && dposIds_.empty());
    dposIds_.insert(id);
}

void ArbSmartOrder::addCloseArbDPosID_rs(int32_t id) {
    std::unique_lock lock(rootLock_);
    VX_ASSERT(dposIds_.insert(id).second);
}

std::set<int32_t> ArbSmartOrder::getArbDPosIDs_s() const {
    std::shared_lock lock(rootLock_);
    return dposIds_;
}

FrozenVolume ArbSmartOrder::getFrozenVolume_rs() const {
    std::shared_lock lock(rootLock_);
    return frozen_;
}

void ArbSmartOrder::setFrozenVolume_rw(FrozenVolume frozen) {
    std::unique_lock lock(rootLock_);
    frozen_ = frozen;
}

void ArbSmartOrder::save(JObjMut& obj) const {
    obj.addUInt("o0", static_cast<uint32_t>(params_.type));
    obj.addInt("o1", params_.id);
    obj.addInt("o2", static_cast<int32_t>(params_.createTime));
}

std::shared_ptr<Account> ArbSmartOrder::getAccRef() const {
    VX_ASSERT_FAIL();
    return nullptr;
}

const char* ArbSmartOrder::KeyView::getTradeCode() const {
    const TradeCodeKey* key = order_.params_.code.asTradeCodeKey();
    return key ? key->getTradeCode() : "";
}

DirectionType ArbSmartOrder::KeyView::getDirection() const {
    if (order_.isOpen()) return order_.params_.direction;
    return order_.params_.direction == DirectionType::Buy ? DirectionType::Sell : DirectionType::Buy;
}

size_t ArbSmartOrder::KeyView::getHedgeTypeCount() const {
    std::shared_lock lock(order_.rootLock_);
    return order_.getLegCountUnsafe();
}

HedgeType ArbSmartOrder::KeyView::getHedgeType(size_t leg) const {
    return leg < order_.params_.legs.size() ? order_.params_.legs[leg].hedge : HedgeType{};
}

size_t ArbSmartOrder::KeyView::getAccKeyCount() const {
    std::shared_lock lock(order_.rootLock_);
    return order_.getLegCountUnsafe();
}

AccKeyPtr ArbSmartOrder::KeyView::getAccKey(size_t leg) const {
    return leg < order_.params_.legs.size() ? order_.params_.legs[leg].account : nullptr;
}

RCArbSmartOrder::RCArbSmartOrder(Params params, std::shared_ptr<Account> account, ArbPosKey key)
    : ArbSmartOrder(std::move(params)), account_(std::move(account)), key_(std::move(key)) {}
