/*
 * Turns instrument and spread codes into shared key objects and finds the record behind each.
 * CodeKey is a handle on such an object, which holds either a market id with a quote code or a
 * trade code, plus an atomic link to its record. The link is null until first asked, then holds a
 * record or a marker for a known miss. The first question takes the catalogue's key lock and may
 * read the contract store; later ones read the link alone. Conversion between quote and trade keys
 * goes through the record, so it fails for an unknown instrument. Combination texts and the JSON
 * form are handled here too.
 */
#include "VXQuotation/CodeKey.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/NullCodeInfo.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"

namespace {

// The marker is one shared object, so comparing addresses is enough.
bool isNull(const CodeInfoBasePtr& link) { return link.get() == NullCodeInfo::instance().get(); }

// Takes the loaded link over: every instrument look-up passes here, and a copy
// costs two more atomic counts.
CodeInfoBasePtr answerOfLink(CodeInfoBasePtr&& link) {
    // The marker must not leave this class: callers test for null and would take it for a real
    // record.
    if (isNull(link)) return nullptr;
    return std::move(link);
}

}  // namespace

// ---------------------------------------------------------------------------
// CodeKeyBase

void CodeKeyBase::_setMasterType(uint8_t) const { VX_ASSERT_FAIL(); }

CodeInfoBasePtr CodeKeyBase::getCodeInfoBase() const {
    // The usual path, without a lock. The acquire load pairs with the release store that set the
    // link, so the record's fields are visible along with the pointer.
    if (CodeInfoBasePtr link = link_.load(std::memory_order_acquire)) return answerOfLink(std::move(link));
    const uint8_t kind = getType();
    if (kind != CKT_VXCODE && kind != CKT_TRADE) return nullptr;  // spreads are linked when registered

    CodeInfos& infos = CodeInfos::getInstance();
    // A month-roll key waits for its leg 0, however often it is asked.
    if (const auto* tk = kind == CKT_TRADE ? static_cast<const TradeCodeKey*>(this) : nullptr;
        tk && tk->text().starts_with("!B"))
        return answerOfLink(infos.resolveMonthRoll(*tk));
    // The lock is exclusive and not recursive: a thread that already holds the key lock must use
    // getLinkedCodeInfoUnsafe, or it would deadlock here.
    std::unique_lock lock(infos.keyLock());
    // Asked again because another thread may have linked the key during the wait. Without this,
    // the store would be read twice, and its older row could replace a live record.
    if (CodeInfoBasePtr link = link_.load(std::memory_order_acquire)) return answerOfLink(std::move(link));
    return infos.resolveUnsafe(*this);
}

CodeInfoPtr CodeKeyBase::getCodeInfo() const { return toCodeInfo(getCodeInfoBase()); }

CodeInfoPtr CodeKeyBase::getLinkedCodeInfo() const {
    // Answers from the link alone and never reads the store, so null can also mean that nobody has
    // asked for this key yet.
    std::shared_lock lock(CodeInfos::getInstance().keyLock());
    return getLinkedCodeInfoUnsafe();
}

CodeInfoPtr CodeKeyBase::getLinkedCodeInfoUnsafe() const {
    // For callers that already hold the key lock, such as the merge of live records and the
    // store's save.
    const CodeInfoBasePtr link = link_.load(std::memory_order_acquire);
    if (!link || isNull(link)) return nullptr;
    return toCodeInfo(link);
}

CodeKey CodeKeyBase::getVXCodeKey() const {
    // May read the store on the first call. A trade key without a record gives an empty key.
    CodeInfoPtr info = getCodeInfo();
    return info ? info->vxCodeKey : CodeKey();
}

// ---------------------------------------------------------------------------
// VXCodeKey

VXCodeKey::VXCodeKey(int32_t marketId, std::string_view code) : marketId_(marketId) {
    // Cut to kMaxCode bytes, which leaves room for the closing zero. The source view need not be
    // zero-terminated, so the length is taken from the cut text.
    len_ = static_cast<uint8_t>(utf8Prefix(code, kMaxCode).size());
    std::memcpy(code_, code.data(), len_);
    code_[len_] = 0;
}

// Relaxed is enough: the value stands alone and no other data is published through it.
void VXCodeKey::_setMasterType(uint8_t type) const { masterType_.store(type, std::memory_order_relaxed); }

const char* VXCodeKey::getVXCode() const {
    VX_ASSERT(len_ != 0);
    return code_;
}

// ---------------------------------------------------------------------------
// TradeCodeKey

TradeCodeKey::TradeCodeKey(std::string_view code) {
    // Cut as the catalogue cuts before hashing, and so that a stored key is
    // always valid UTF-8 for the JSON files that keep it.
    len_ = static_cast<uint8_t>(utf8Prefix(code, kMaxCode).size());
    std::memcpy(code_, code.data(), len_);
    code_[len_] = 0;
    // Filled once here so that readers on any thread never race on it.
    std::wstring wide = to_wide(std::string_view(code_, len_));
    // Bounds the copy to the array whatever length the conversion returns; for plain ASCII both
    // lengths are equal.
    size_t n = std::min(wide.size(), kMaxCode);
    std::wmemcpy(codeW_, wide.data(), n);
    codeW_[n] = 0;
}

// Asks the catalogue for the shared handle by text; wrapping this object in a new handle would
// give it a second owner.
CodeKey TradeCodeKey::getTradeCodeKey() const { return CodeInfos::getInstance().getTradeCodeKey(text()); }

bool TradeCodeKey::isArbCustomCode() const {
    bool byText = text().starts_with("!A");
    // Prefix and kind are two marks of the same fact; where they differ, the text decides the
    // answer.
    VX_ASSERT(byText == (getType() == CKT_ARB));
    return byText;
}

CodeKey TradeCodeKey::getLegTradeCodeKey(int leg) const {
    // If the text has no such leg, the helper leaves legText empty and the catalogue is asked with
    // that. An unknown leg gets a new key.
    std::string legText;
    if (leg == 0) getLeg0Code(text(), legText);
    else if (leg == 1) getLeg1Code(text(), legText);
    else {
        VX_ASSERT_FAIL();
        return {};
    }
    return CodeInfos::getInstance().getOrNewTradeCodeKey(legText);
}

// ---------------------------------------------------------------------------
// Combination codes: "prefix leg0&leg1"

bool getLeg0Code(std::string_view text, std::string& leg) {
    leg.clear();
    size_t space = text.find(' ');
    if (space == std::string_view::npos) {
        VX_ASSERT_FAIL();
        return false;
    }
    // For "SPD rb2501&rb2505" the space is at 3, the rest is "rb2501&rb2505", and the cut at "&"
    // leaves "rb2501".
    std::string_view rest = text.substr(space + 1);
    // Without "&" the rest of the text is taken; it never reads past the text.
    rest = rest.substr(0, rest.find('&'));
    leg.assign(rest.substr(0, TradeCodeKey::kMaxCode));
    return true;
}

bool getLeg1Code(std::string_view text, std::string& leg) {
    leg.clear();
    size_t amp = text.find('&');
    if (amp == std::string_view::npos) {
        VX_ASSERT_FAIL();
        return false;
    }
    // For "SPD rb2501&rb2505" the "&" is at 10 and the leg is "rb2505". An "&" at the very end
    // gives an empty leg and still returns true, since substr accepts a start equal to the size.
    leg.assign(text.substr(amp + 1, TradeCodeKey::kMaxCode));
    return true;
}

bool isNetComboTradeCode(std::string_view text) {
    // True when both legs are the same text, as in "SPD rb2501&rb2501". A code without a space is
    // an ordinary one and simply answers false; a space without "&" after it is unexpected and
    // asserts.
    size_t space = text.find(' ');
    if (space == std::string_view::npos) return false;
    size_t amp = text.find('&', space + 1);
    if (amp == std::string_view::npos) {
        VX_ASSERT_FAIL();
        return false;
    }
    return text.substr(space + 1, amp - space - 1) == text.substr(amp + 1);
}

bool isFirstLeg(std::string_view combo, std::string_view leg) {
    if (combo.empty() || leg.empty()) {
        VX_ASSERT_FAIL();
        return false;
    }
    if (combo.find('&') == std::string_view::npos) VX_ASSERT_FAIL();
    if (leg.find('&') != std::string_view::npos) VX_ASSERT_FAIL();
    size_t pos = combo.find(leg);
    if (pos == std::string_view::npos) return false;
    // With "SPD rb2501&rb2505", leg "rb2501" is found at 4 and ends at 10, on the "&": true. Leg
    // "rb2505" is found at 11 and ends at 17, the size of the text: false, and the size test
    // prevents a read past the end.
    size_t after = pos + leg.size();
    return after < combo.size() && combo[after] == '&';
}

// ---------------------------------------------------------------------------
// CodeKey

CodeKey::CodeKey(const CodeInfo& info) {
    // The quote key is preferred, so handles built from either side of an instrument compare
    // equal.
    if (info.vxCodeKey) {
        key_ = info.vxCodeKey.key_;
        return;
    }
    if (info.tradeCodeKey) {
        // Only a check that the catalogue knows no quote key this record lacks; the trade key is
        // used either way. It can take the key lock, so don't construct a key this way while
        // holding it.
        CodeInfoPtr resolved = info.tradeCodeKey->getCodeInfo();
        if (resolved && resolved->vxCodeKey) VX_ASSERT_FAIL();
    }
    key_ = info.tradeCodeKey.key_;
}

CodeKey CodeKey::fromCodeInfo(const CodeInfo& info) {
    CodeKey vx = info.getVXCodeKey();
    return vx ? vx : info.tradeCodeKey;
}

const VXCodeKey* CodeKey::asVXCodeKey() const {
    return getType() == CKT_VXCODE ? static_cast<const VXCodeKey*>(key_.get()) : nullptr;
}

const TradeCodeKey* CodeKey::asTradeCodeKey() const {
    // Spread keys are TradeCodeKey objects as well, so both kinds allow the cast. The pointer is
    // borrowed: it is valid while a handle holds the key.
    uint8_t t = getType();
    return (t == CKT_TRADE || t == CKT_ARB) ? static_cast<const TradeCodeKey*>(key_.get()) : nullptr;
}

CodeKey CodeKey::getVXCodeKey() const {
    if (!key_) return {};
    if (getType() == CKT_VXCODE) return *this;
    return key_->getVXCodeKey();
}

CodeKey CodeKey::_getVXCodeKey() const {
    // For callers that know they hold a quote key; no lookup is made.
    VX_ASSERT(getType() == CKT_VXCODE);
    return *this;
}

CodeKey CodeKey::getTradeCodeKey() const {
    if (!key_) return {};
    // Trade and spread keys answer with themselves; a quote key needs its record and gives an
    // empty key when there is none.
    if (getType() == CKT_VXCODE) {
        CodeInfoPtr info = key_->getCodeInfo();
        return info ? info->tradeCodeKey : CodeKey();
    }
    return *this;
}

bool CodeKey::isSameCode(const CodeKey& a, const CodeKey& b) {
    CodeKey va = a.getVXCodeKey();
    CodeKey vb = b.getVXCodeKey();
    // If just one side has a quote key, the two differ. Trade codes decide only when neither has
    // one, and two empty keys count as the same.
    if (va || vb) return va == vb;
    return a.getTradeCodeKey() == b.getTradeCodeKey();
}

bool CodeKey::less(const CodeKey& a, const CodeKey& b) {
    if (a && b) {
        CodeKey ta = a.getTradeCodeKey();
        CodeKey tb = b.getTradeCodeKey();
        // Trade keys order first, so a quote key and a trade key of one instrument sort together;
        // the keys themselves break the tie.
        if (ta != tb) return ta < tb;
    }
    return a < b;
}

bool CodeKey::less(const CodeKey& a, const CodeKeyBase* b) {
    // std::less gives a total order even for unrelated objects, which the built-in < on pointers
    // does not promise.
    std::less<const CodeKeyBase*> byAddress;
    if (a && b) {
        CodeKey ta = a.getTradeCodeKey();
        const CodeKeyBase* tb = b;
        if (b->getType() == CKT_VXCODE) {
            CodeInfoPtr info = b->getCodeInfo();
            // The pointer may outlive the record it came from; that is allowed because it is only
            // compared from here on, never followed.
            tb = info ? info->tradeCodeKey.get() : nullptr;
        }
        if (ta.get() != tb) return byAddress(ta.get(), tb);
    }
    return byAddress(a.get(), b);
}

bool CodeKey::isComboCode() const {
    // The handle is kept in a local because tk borrows from it. Quote keys are converted first,
    // unlike in parseComboCode, which gives an empty pair for them.
    CodeKey t = getTradeCodeKey();
    const TradeCodeKey* tk = t.asTradeCodeKey();
    return tk && tk->text().find('&') != std::string_view::npos;
}

std::pair<CodeKey, CodeKey> CodeKey::parseComboCode(const CodeKey& key) {
    const TradeCodeKey* tk = key.asTradeCodeKey();
    if (!tk) return {};
    std::string_view text = tk->text();
    std::match_results<std::string_view::const_iterator> m;
    try {
        // Compiled once, on first use. \w takes letters, digits and underscore, so the space ends
        // the first leg: "SPD rb2501&rb2505" gives "rb2501" and "rb2505". Both compiling and
        // searching can throw, hence the try.
        static const std::regex s_combo(R"((\w+)&(\w+))", std::regex::ECMAScript);
        if (!std::regex_search(text.begin(), text.end(), m, s_combo)) return {};
    } catch (const std::exception& e) {
        VXLOG_ERR("combination code search failed: {}", e.what());
        return {};
    }
    CodeInfos& infos = CodeInfos::getInstance();
    // Each group holds at least one character, so taking the address of its first is valid. The
    // views point into the key's text, which the caller's handle keeps alive.
    return {infos.getOrNewTradeCodeKey(std::string_view(&*m[1].first, m[1].length())),
            infos.getOrNewTradeCodeKey(std::string_view(&*m[2].first, m[2].length()))};
}

bool CodeKey::matchRegex(std::string_view text, const std::regex* re) {
    if (!re) return false;
    try {
        // The whole text must match, not a part of it; a missing pattern matches nothing.
        return std::regex_match(text.begin(), text.end(), *re);
    } catch (const std::exception& e) {
        VXLOG_ERR("code pattern match failed: {}", e.what());
        return false;
    }
}

CodeInfoPtr CodeKey::getCodeInfo() const { return key_ ? key_->getCodeInfo() : nullptr; }

std::shared_ptr<ArbCodeInfo> CodeKey::getArbCodeInfo() const {
    const TradeCodeKey* tk = asTradeCodeKey();
    if (!tk) {
        // Callers convert quote keys with getTradeCodeKey first.
        VX_ASSERT(!key_);
        return nullptr;
    }
    return CodeInfos::getInstance().getArbCodeInfo(tk->text());
}

uint8_t CodeKey::getPrecision() const { return getPrecisionOr(2); }

uint8_t CodeKey::getPrecisionOr(uint8_t def) const {
    // Asks for the base record so that spreads give their own decimals too; the default applies
    // when no record is found.
    CodeInfoBasePtr info = key_ ? key_->getCodeInfoBase() : nullptr;
    return info ? info->priceDecimals : def;
}

// 2 is a floor: a record with 0 or 1 decimals gives 2, one with 4 gives 4.
uint8_t CodeKey::getPrecisionMin2() const { return std::max<uint8_t>(getPrecision(), 2); }

// ---------------------------------------------------------------------------
// JSON form: [1, market id, quote code] or [kind, trade code]

CodeKey::CodeKey(const JArr& arr) {
    // The first element decides how the rest is read. A kind outside the three cases, or an empty
    // code, leaves the key empty.
    const uint64_t kind = arr[0].toUInt(0);
    CodeInfos& infos = CodeInfos::getInstance();
    switch (kind) {
    case CKT_VXCODE: {
        const uint64_t market = arr[1].toUInt(0);
        std::string_view code = arr[2].toUtf8();
        if (code.empty()) return;
        // Ids are 32-bit signed, and save writes them as unsigned: an id of -1 would be stored as
        // 4294967295 and is refused here rather than wrapped.
        if (market > static_cast<uint64_t>(INT32_MAX)) {
            VX_ASSERT_FAIL();
            return;
        }
        *this = infos.getVXCodeKey(static_cast<int32_t>(market), code);
        return;
    }
    case CKT_TRADE: {
        std::string_view code = arr[1].toUtf8();
        if (code.empty()) return;
        // A month-roll key is kind 2 too; read back as a plain key it would
        // resolve to nothing and the order or position would lose its instrument.
        if (code.starts_with("!B")) {
            *this = infos.getTradeCodeKey(code);
            return;
        }
        // The Unsafe call may insert a new key, so it needs the exclusive lock.
        std::unique_lock lock(infos.keyLock());
        *this = infos.getOrNewTradeCodeKeyUnsafe(code);
        return;
    }
    case CKT_ARB: {
        std::string_view code = arr[1].toUtf8();
        if (code.empty()) return;
        *this = infos.getArbTradeCodeKey(code);
        return;
    }
    default:
        VX_ASSERT_FAIL();
        return;
    }
}

void CodeKey::save(JArrMut& arr) const {
    // An empty key writes nothing, so the array stays empty.
    if (!key_) return;
    const uint8_t kind = getType();
    if (const VXCodeKey* vx = asVXCodeKey()) {
        arr.addInt(kind);
        arr.addUInt(static_cast<uint32_t>(vx->getMarketId()));
        arr.addStr(vx->code());
    } else if (const TradeCodeKey* tk = asTradeCodeKey()) {
        arr.addInt(kind);
        arr.addStr(tk->text());
    } else {
        VX_ASSERT_FAIL();
    }
}

void TradeCodeKey::saveTo(JObjMut& obj) const {
    if (!obj.isObj()) return;
    obj.addStr("a", text());
}
