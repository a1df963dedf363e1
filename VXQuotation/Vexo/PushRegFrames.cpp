/*
 * Turns a key set into registration payloads by appending one market and code pair per key to a
 * string that starts with a blank count field. close() fills in that field, adds the kind and
 * moves the string into the result; the open flag then tells build() to begin a fresh string for
 * the next key.
 */
#include "VXQuotation/Vexo/PushRegFrames.h"

#include <fmt/format.h>

#include "Include/VXLog.h"

namespace PushRegFrames {

namespace {

// "1=" and three places for the count, written when the frame is closed.
constexpr std::string_view kHead = "1=   ";

// Overwrites the blanks in place, so the text behind them does not move: a count of 12 turns "1=
// |2=" into "1=12 |2=", with one blank left over.
void close(std::string& payload, int count, int kind, std::vector<std::string>& out) {
    const std::string digits = std::to_string(count);
    payload.replace(2, digits.size(), digits);  // at most 3 digits: count ≤ 991
    payload += fmt::format("|7={}", kind);
    out.push_back(std::move(payload));
}

}  // namespace

std::vector<std::string> build(int kind, const CodeKeySet& keys) {
    std::vector<std::string> out;
    if (keys.empty()) return out;
    std::string payload(kHead);
    int count = 0;
    bool open = true;
    for (const CodeKey& key : keys) {
        if (!open) {
            payload.assign(kHead);
            count = 0;
            open = true;
        }
        const CodeKey vx = key ? key.getVXCodeKey() : CodeKey();
        const VXCodeKey* quoteKey = vx ? vx.asVXCodeKey() : nullptr;
        if (!quoteKey) continue;
        if (quoteKey->code().empty()) {
            VX_ASSERT_FAIL();
            continue;
        }
        payload += fmt::format("|2={}|3={}", static_cast<uint32_t>(quoteKey->getMarketId()), quoteKey->code());
        ++count;
        if (payload.size() > kCloseAfterBytes || count > kCloseAfterCount) {
            close(payload, count, kind, out);
            open = false;
        }
    }
    if (open) close(payload, count, kind, out);
    return out;
}

std::string removeAll() { return fmt::format("|7={}", kKindRemoveAll); }

}  // namespace PushRegFrames
