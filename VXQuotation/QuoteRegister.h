#pragma once
// Which consumers watch which instrument: the quotation facade's registration
// map. An entry exists exactly while at least one consumer of either kind
// holds the key, so an instrument is subscribed at a source when its first
// consumer comes and unsubscribed when its last one goes.
//
// Every operation expects the facade's registration lock held (exclusively
// for changes).

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "VXQuotation/CodeKey.h"
#include "VXQuotation/VXQuoteHandler.h"

class QuoteRegister {
public:
    using WeakRef = std::weak_ptr<VXQuoteHandlerWRefBase>;
    struct Entry {
        std::set<VXQuoteHandlerBase*> plain;
        // Ordered by control block: an expired reference still finds itself.
        std::set<WeakRef, std::owner_less<WeakRef>> weak;
        bool empty() const { return plain.empty() && weak.empty(); }
    };

    // Adds the consumer to the key's entry; true when the entry is new.
    bool _addRegPushEntry(VXQuoteHandlerBase* consumer, const CodeKey& key);
    // Adds the consumer to each key; the set keeps the keys that got their
    // first consumer (null keys are refused with a record and removed).
    void _addRegPushUnsafe(VXQuoteHandlerBase* consumer, CodeKeySet& keys);
    void _addRegPushUnsafe(const WeakRef& consumer, CodeKeySet& keys);
    // Removes the consumer from each key; the set keeps the keys that lost
    // their last consumer (and keys that had no entry, after a record).
    void _delRegPushUnsafe(VXQuoteHandlerBase* consumer, CodeKeySet& keys);
    void _delRegPushUnsafe(const WeakRef& consumer, CodeKeySet& keys);

    bool contains(const CodeKey& key) const { return m_entries.count(key) != 0; }
    const Entry* find(const CodeKey& key) const;
    // Every registered key, for a full re-registration.
    CodeKeySet keys() const;
    size_t size() const { return m_entries.size(); }

private:
    template <class Consumer, class SetOf>
    void addUnsafe(const Consumer& consumer, CodeKeySet& keys, SetOf setOf);
    template <class Consumer, class SetOf>
    void delUnsafe(const Consumer& consumer, CodeKeySet& keys, SetOf setOf);

    std::map<CodeKey, Entry> m_entries;
};
