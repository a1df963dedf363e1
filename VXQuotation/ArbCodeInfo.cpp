#include "VXQuotation/ArbCodeInfo.h"

#include <fmt/format.h>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXQuotation/CodeInfos.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"

namespace {

std::atomic<uint32_t> g_lastArbId{0};

// One byte of a character code stored as an unsigned number; 0 otherwise.
char readCharCode(const JValue& v) {
    if (!v.isUInt()) return 0;
    uint64_t c = v.toUInt();
    return c <= 0xFF ? static_cast<char>(c) : 0;
}

}  // namespace

ArbCodeInfo::ArbCodeInfo(uint32_t arbId, const JObj& obj) : CodeInfoBase(obj), id(arbId) {
    tradeCodeKey = CodeInfos::getInstance().getArbTradeCodeKey(fmt::format("!A{:08d}", arbId));
    formulaText = obj.getStr("aci5", "");
    JValue nameValue = obj.get("h");
    if (nameValue.isStr()) name = nameValue.toStrW();
    JValue count = obj.get("aci8");
    if (count.isUInt()) {
        uint64_t n = count.toUInt();
        if (n > kMaxLegs) {
            VX_ASSERT_FAIL();
            n = kMaxLegs;
        }
        legCount = static_cast<uint32_t>(n);
    }
    JValue legsValue = obj.get("aci7");
    if (!legsValue.isArr()) return;
    JArr legsArr(legsValue);
    for (size_t i = 0; i < kMaxLegs && i < legsArr.size(); ++i) {
        JObj legObj(legsArr[i]);
        Leg& leg = legs[i];
        leg.key = CodeInfos::getInstance().loadTradeCodeKey(legObj);
        JValue ratio = legObj.get("aci0");
        leg.ratio = ratio.isUInt() && ratio.toUInt() <= UINT32_MAX ? static_cast<uint32_t>(ratio.toUInt()) : 1;
        leg.direction = readCharCode(legObj.get("aci2"));
        JValue account = legObj.get("r");
        leg.accountId = account.isInt() ? account.toInt() : 0;
        leg.hedge = readCharCode(legObj.get("aci3"));
    }
}

void ArbCodeInfo::save(JObjMut& obj) const {
    CodeInfoBase::save(obj);
    obj.addStr("aci5", formulaText);
    obj.add("h", name);
    obj.addUInt("aci8", legCount);
    JArrMut legsArr = obj.addArr("aci7");
    for (uint32_t i = 0; i < legCount && i < kMaxLegs; ++i) {
        const Leg& leg = legs[i];
        JObjMut legObj = legsArr.addObj();
        if (const TradeCodeKey* tk = leg.key.asTradeCodeKey()) tk->saveTo(legObj);
        else VX_ASSERT_FAIL();
        legObj.addUInt("aci0", leg.ratio);
        legObj.addUInt("aci2", static_cast<uint8_t>(leg.direction));
        legObj.addUInt("r", static_cast<uint32_t>(leg.accountId));
        legObj.addUInt("aci3", static_cast<uint8_t>(leg.hedge));
    }
}

char ArbCodeInfo::getHedgeType(int index) const {
    return index >= 0 && static_cast<uint32_t>(index) < legCount ? legs[index].hedge : 0;
}

CodeKey ArbCodeInfo::getLegKey(uint32_t index) const { return index < legCount ? legs[index].key : CodeKey(); }

std::wstring ArbCodeInfo::getPinyinInitials() const {
    std::lock_guard lock(pinyinLock_);
    if (pinyinInitials_.empty()) pinyinInitials_ = pinyinInitialsString(name);
    return pinyinInitials_;
}

uint32_t ArbCodeInfo::advanceArbId() {
    uint32_t last = g_lastArbId.load();
    uint32_t next;
    do {
        next = last + 1;
        if (next == 0) next = 1;
    } while (!g_lastArbId.compare_exchange_weak(last, next));
    return next;
}

void ArbCodeInfo::setLastArbId(uint32_t lastId) { g_lastArbId.store(lastId); }
