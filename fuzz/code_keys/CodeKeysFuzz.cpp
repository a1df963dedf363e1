// Instrument key texts on arbitrary bytes: the JSON form of a key as stored
// orders, positions and watch lists hold it, the interning of trade and quote
// codes from the network, and the readers of combination codes. Promises
// checked: a key read from its JSON form saves and reads back to the same
// key; one text always gives one key, which holds at most 30 / 80 bytes of it;
// leg readers stay inside the text.

#include <cstdint>
#include <string>
#include <string_view>

#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/CodeKey.h"
#include "VXUtility/Json/Json.h"
#include "fuzz/support/FuzzSupport.h"

using vxfuzz::require;

namespace {

// The key of a document {"k": form}; empty when the text is no such document.
CodeKey keyOfForm(std::string_view form) {
    const std::string text = std::string(R"({"k":)").append(form) + "}";
    JDoc doc(text.data(), text.size());
    return doc.isValid() ? CodeKey(doc["k"].toArr()) : CodeKey();
}

void checkJsonForm(std::string_view bytes) {
    const CodeKey key = keyOfForm(bytes);
    if (!key) return;
    JDocMut out;
    out.create();
    JArrMut arr = out.addArr("k");
    key.save(arr);
    const std::string saved(JsonText(out).text());
    require(!saved.empty(), "a key's JSON form saves");
    require(keyOfForm(saved.substr(5, saved.size() - 6)) == key, "a key reads back from its JSON form as the same key");
}

void checkInterning(std::string_view text) {
    CodeInfos& infos = CodeInfos::getInstance();
    const CodeKey trade = infos.getTradeCodeKey(text);
    require(infos.getTradeCodeKey(text) == trade, "one trade code gives one key");
    if (const TradeCodeKey* tk = trade.asTradeCodeKey()) {
        require(tk->text().size() <= TradeCodeKey::kMaxCode, "a trade key holds at most 80 bytes");
        require(text.substr(0, tk->text().size()) == tk->text(), "a trade key holds the start of its text");
    }
    const CodeKey quote = infos.getVXCodeKey(static_cast<int32_t>(text.size()), text);
    require(infos.getVXCodeKey(static_cast<int32_t>(text.size()), text) == quote, "one quote code gives one key");
    if (const VXCodeKey* vx = quote.asVXCodeKey())
        require(vx->code().size() <= VXCodeKey::kMaxCode, "a quote key holds at most 30 bytes");

    std::string leg0, leg1;
    if (getLeg0Code(text, leg0)) require(leg0.size() <= TradeCodeKey::kMaxCode, "leg 0 is cut at 80");
    if (getLeg1Code(text, leg1)) require(leg1.size() <= TradeCodeKey::kMaxCode, "leg 1 is cut at 80");
    isNetComboTradeCode(text);
    isFirstLeg(text, leg0);
    if (trade) {
        trade.isComboCode();
        CodeKey::parseComboCode(trade);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkJsonForm(bytes);
    checkInterning(bytes);
    // Keys live for the whole run: drop them now and then so that a long
    // fuzzing run does not grow without bound.
    static int runs = 0;
    if (++runs % 4096 == 0) CodeInfos::getInstance().clearCodes();
    return 0;
}
