// Keyboard-trading shortcuts ("Trade"."c1"."c2") and default order volumes
// per product ("Trade"."c0") of the user's "Global.json", held typed in the
// store: read once at load, replaced whole by their settings pages, written at
// save.

#include <mutex>
#include <string>
#include <vector>

#include "Halvane/Configure/Configs.h"
#include "Include/VXLog.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/Variety.h"
#include "VXUtility/Json/JsonNode.h"

namespace {

// Removes every member of an object.
void removeAllMembers(JObjMut& obj) {
    std::vector<std::string> names;
    for (auto [name, value] : obj) names.emplace_back(name);
    for (const std::string& name : names) obj.remove(name);
}

}  // namespace

// ---------------------------------------------------------------------------
// Shortcuts

void Configs::readTradeKeyboardUnsafe(const JsonMutBase& c1) {
    m_shortKeys.clear();
    const JsonMutBase c2 = c1.get("c2");
    if (!c2.isArr()) {
        buildDefaultTradeShortKeys(m_shortKeys);
        return;
    }
    for (const JsonMutBase element : JArrMut(c2)) {
        // Items by position; a missing one reads as its default with a record.
        std::vector<JsonMutBase> items;
        for (const JsonMutBase item : JArrMut(element)) items.push_back(item);
        items.resize(7);
        TradeShortKey key;
        key.keyCode = static_cast<uint16_t>(items[0].toInt(0) & 0xFFFF);
        if (items[1].toBool(false)) key.modifiers |= TradeShortKey::kCtrl;
        if (items[2].toBool(false)) key.modifiers |= TradeShortKey::kShift;
        if (items[3].toBool(false)) key.modifiers |= TradeShortKey::kAlt;
        key.action = static_cast<uint8_t>(items[4].toUInt(0) & 0xFF);
        key.direction = static_cast<char>(items[5].toUInt(0) & 0xFF);
        key.offsetFlag = static_cast<char>(items[6].toUInt(0) & 0xFF);
        m_shortKeys.push_back(key);
    }
}

std::vector<TradeShortKey> Configs::getTradeShortKeys() {
    std::shared_lock lock(m_tradeLock);
    return m_shortKeys;
}

void Configs::setTradeShortKeys(std::vector<TradeShortKey> keys) {
    std::unique_lock lock(m_tradeLock);
    m_shortKeys = std::move(keys);
}

void Configs::saveTradeKeyboard(JObjMut& c1) {
    if (!c1.isObj()) {
        VX_ASSERT_FAIL();
        return;
    }
    removeAllMembers(c1);
    JArrMut c2 = c1.addArr("c2");
    std::shared_lock lock(m_tradeLock);
    for (const TradeShortKey& key : m_shortKeys) {
        JArrMut item = c2.addArr();
        item.addInt(key.keyCode);
        item.addBool(key.modifiers & TradeShortKey::kCtrl);
        item.addBool(key.modifiers & TradeShortKey::kShift);
        item.addBool(key.modifiers & TradeShortKey::kAlt);
        item.addInt(key.action);
        item.addInt(static_cast<uint8_t>(key.direction));
        item.addInt(static_cast<uint8_t>(key.offsetFlag));
    }
}

// ---------------------------------------------------------------------------
// Default volumes

Configs::DefVolumes Configs::getDefVolumes() {
    std::shared_lock lock(m_defVolumeLock);
    return m_defVolumes;
}

void Configs::setDefVolumes(DefVolumes volumes) {
    std::unique_lock lock(m_defVolumeLock);
    m_defVolumes = std::move(volumes);
}

void Configs::readDefVolumes(const JsonMutBase& c0) {
    std::unique_lock lock(m_defVolumeLock);
    m_defVolumes.clear();
    if (!c0.isObj()) {
        VX_ASSERT_FAIL();
        return;
    }
    for (auto [name, value] : JObjMut(c0)) {
        int32_t volume = value.isInt() ? value.toInt(1) : (VX_ASSERT_FAIL(), 1);
        if (volume < 1) volume = 1;  // an order of 0 or fewer lots cannot be sent
        CodeKey key = CodeInfos::getInstance().getTradeCodeKey(name);
        if (!key) continue;  // refused by the catalogue (recorded there)
        m_defVolumes.emplace(std::move(key), volume);  // the first member wins
    }
}

void Configs::saveDefVolumes(JObjMut& c0) {
    if (!c0.isObj()) {
        VX_ASSERT_FAIL();
        return;
    }
    removeAllMembers(c0);
    std::shared_lock lock(m_defVolumeLock);
    for (const auto& [key, volume] : m_defVolumes) {
        const TradeCodeKey* tk = key.asTradeCodeKey();
        if (!tk) {
            VX_ASSERT_FAIL();
            continue;
        }
        // Member names are kept by reference: the document gets its own copy.
        const char* name = c0.store() ? c0.store()->copy(tk->text()) : nullptr;
        if (!name) continue;
        // Below 1 stored unsigned would come back as some four billion lots.
        c0.addUInt(name, static_cast<uint32_t>(volume < 1 ? 1 : volume));
    }
}

int32_t Configs::getDefVolume(const std::shared_ptr<VarietyBase>& variety) {
    if (!variety) return 1;
    if (!variety->getKey()) {
        VX_ASSERT_FAIL();
        return 1;
    }
    std::shared_lock lock(m_defVolumeLock);
    auto found = m_defVolumes.find(variety->getKey());
    return found == m_defVolumes.end() ? 1 : found->second;
}

int32_t Configs::getDefVolumeFor(const CodeInfoPtr& info) {
    if (!info || !info->varietyKey) return 1;
    const TradeCodeKey* tk = info->varietyKey.asTradeCodeKey();
    if (!tk) return 1;
    return getDefVolume(CatalogueServices::getTradeVariety(tk->text()));
}

int32_t Configs::getDefVolumeForTradeCode(const CodeKey& key) {
    // A spread resolves to no exchange instrument record: volume 1.
    return key ? getDefVolumeFor(key->getCodeInfo()) : 1;
}
