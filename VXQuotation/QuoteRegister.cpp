#include "VXQuotation/QuoteRegister.h"

#include "Include/VXLog.h"

namespace {

auto plainOf = [](QuoteRegister::Entry& e) -> auto& { return e.plain; };
auto weakOf = [](QuoteRegister::Entry& e) -> auto& { return e.weak; };

}  // namespace

bool QuoteRegister::_addRegPushEntry(VXQuoteHandlerBase* consumer, const CodeKey& key) {
    auto [it, created] = m_entries.try_emplace(key);
    it->second.plain.insert(consumer);
    return created;
}

template <class Consumer, class SetOf>
void QuoteRegister::addUnsafe(const Consumer& consumer, CodeKeySet& keys, SetOf setOf) {
    for (auto it = keys.begin(); it != keys.end();) {
        if (!*it) {
            VX_ASSERT_FAIL();
            it = keys.erase(it);
            continue;
        }
        auto [entry, created] = m_entries.try_emplace(*it);
        setOf(entry->second).insert(consumer);
        it = created ? std::next(it) : keys.erase(it);
    }
}

template <class Consumer, class SetOf>
void QuoteRegister::delUnsafe(const Consumer& consumer, CodeKeySet& keys, SetOf setOf) {
    for (auto it = keys.begin(); it != keys.end();) {
        if (!*it) {
            VX_ASSERT_FAIL();
            it = keys.erase(it);
            continue;
        }
        auto entry = m_entries.find(*it);
        if (entry == m_entries.end()) {
            VX_ASSERT_FAIL();
            ++it;
            continue;
        }
        if (setOf(entry->second).erase(consumer) == 0) VX_ASSERT_FAIL();
        if (!entry->second.empty()) {
            it = keys.erase(it);  // somebody else still watches it
            continue;
        }
        m_entries.erase(entry);
        ++it;
    }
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

const QuoteRegister::Entry* QuoteRegister::find(const CodeKey& key) const {
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second;
}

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
