/*
 * Counts which consumers watch which instrument, so that callers can tell when an instrument gains
 * its first holder or loses its last. m_forms maps each key form in use to one instrument key, and
 * m_entries holds the consumers of each instrument. Adding and deleting replace the caller's key
 * set with the instruments concerned. No lock is taken here, so callers must serialize access.
 */
#include "VXQuotation/QuoteRegister.h"

#include "Include/VXLog.h"
#include "VXQuotation/CodeInfo.h"

namespace {

// The explicit reference return matters: addUnsafe and delUnsafe change the counts in the entry
// itself, not in a copy.
auto plainOf = [](QuoteRegister::Entry& e) -> auto& { return e.plain; };
auto weakOf = [](QuoteRegister::Entry& e) -> auto& { return e.weak; };

}  // namespace

CodeKey QuoteRegister::instrumentKey(const CodeKey& key) {
    if (!key || key.getType() == CKT_ARB) return key;
    const CodeInfoPtr info = key.getCodeInfo();
    return instrumentKeyOf(key, info.get());
}

// The trade key wins over the quote key, and the key itself is the last resort. The result refers
// into key or info, so both must outlive it.
const CodeKey& QuoteRegister::instrumentKeyOf(const CodeKey& key, const CodeInfo* info) {
    if (!info) return key;
    if (info->tradeCodeKey) return info->tradeCodeKey;
    return info->vxCodeKey ? info->vxCodeKey : key;
}

// The instrument remembered at registration comes first, so a later change of the code info cannot
// lead to a different entry.
CodeKey QuoteRegister::instrumentOf(const CodeKey& key) const {
    auto form = m_forms.find(key);
    return form != m_forms.end() ? form->second.instrument : instrumentKey(key);
}

// If a quote key and a trade key lead to the same instrument, they make two forms but one entry,
// and only the first reports it as created.
std::pair<QuoteRegister::Entry*, bool> QuoteRegister::addForm(const CodeKey& key) {
    auto [form, first] = m_forms.try_emplace(key);
    if (first) form->second.instrument = instrumentKey(key);
    ++form->second.holders;
    auto [entry, created] = m_entries.try_emplace(form->second.instrument);
    return {&entry->second, created};
}

bool QuoteRegister::_addRegPushEntry(VXQuoteHandlerBase* consumer, const CodeKey& key) {
    auto [entry, created] = addForm(key);
    ++entry->plain[consumer];
    return created;
}

template <class Consumer, class SetOf>
void QuoteRegister::addUnsafe(const Consumer& consumer, CodeKeySet& keys, SetOf setOf) {
    CodeKeySet created;
    for (const CodeKey& key : keys) {
        if (!key) {
            VX_ASSERT_FAIL();
            continue;
        }
        auto [entry, isNew] = addForm(key);
        ++setOf(*entry)[consumer];
        if (isNew) created.insert(instrumentOf(key));
    }
    // The set now holds only instruments that had no entry before, which may be none.
    keys.swap(created);
}

template <class Consumer, class SetOf>
void QuoteRegister::delUnsafe(const Consumer& consumer, CodeKeySet& keys, SetOf setOf) {
    CodeKeySet emptied;
    for (const CodeKey& key : keys) {
        if (!key) {
            VX_ASSERT_FAIL();
            continue;
        }
        auto form = m_forms.find(key);
        auto entry = form == m_forms.end() ? m_entries.end() : m_entries.find(form->second.instrument);
        if (entry == m_entries.end()) {
            VX_ASSERT_FAIL();
            // An unknown key is handed back as it came, so the caller sees it among the released
            // ones.
            emptied.insert(key);
            continue;
        }
        // Copied because erasing the form below destroys the original.
        const CodeKey instrument = form->second.instrument;
        if (--form->second.holders == 0) m_forms.erase(form);
        auto& holders = setOf(entry->second);
        auto held = holders.find(consumer);
        if (held == holders.end()) VX_ASSERT_FAIL();
        else if (--held->second == 0) holders.erase(held);
        if (!entry->second.empty()) continue;  // somebody still watches the instrument
        m_entries.erase(entry);
        emptied.insert(instrument);
    }
    keys.swap(emptied);
}

void QuoteRegister::_addRegPushUnsafe(VXQuoteHandlerBase* consumer, CodeKeySet& keys) {
    addUnsafe(consumer, keys, plainOf);
}

void QuoteRegister::_addRegPushUnsafe(const WeakRef& consumer, CodeKeySet& keys) {
    addUnsafe(consumer, keys, weakOf);
}

void QuoteRegister::_delRegPushUnsafe(VXQuoteHandlerBase* consumer, CodeKeySet& keys) {
    delUnsafe(consumer, keys, plainOf);
}

void QuoteRegister::_delRegPushUnsafe(const WeakRef& consumer, CodeKeySet& keys) {
    delUnsafe(consumer, keys, weakOf);
}

// The pointer is borrowed and goes stale when delUnsafe erases the entry.
const QuoteRegister::Entry* QuoteRegister::find(const CodeKey& key) const {
    if (!key) return nullptr;
    auto it = m_entries.find(instrumentOf(key));
    return it == m_entries.end() ? nullptr : &it->second;
}

// Gives instrument keys, not the forms in which consumers registered them.
CodeKeySet QuoteRegister::keys() const {
    CodeKeySet all;
    for (const auto& [key, entry] : m_entries) {
        if (!key) {
            VX_ASSERT_FAIL();
            continue;
        }
        all.insert(all.end(), key);
    }
    return all;
}
