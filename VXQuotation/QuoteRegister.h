#pragma once
// Which consumers watch which instrument: the quotation facade's registration
// map. An entry exists exactly while at least one consumer of either kind
// holds the instrument, so an instrument is subscribed at a source when its
// first consumer comes and unsubscribed when its last one goes.
//
// Entries are kept by instrument, not by key form: a consumer of the quote key
// "2000,rb2505" and one of the trade key "rb2505" share one entry, one
// subscription and one snapshot (instrumentKey). The form a key was registered
// under is remembered with the instrument it named then, so a catalogue update
// that links a key later cannot split its entry's count.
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
        // Consumer → how many of its keys name this instrument.
        std::map<VXQuoteHandlerBase*, unsigned> plain;
        // Ordered by control block: an expired reference still finds itself.
        std::map<WeakRef, unsigned, std::owner_less<WeakRef>> weak;
        bool empty() const { return plain.empty() && weak.empty(); }
    };

    // The one key an instrument is registered, subscribed and filed under:
    // its record's trade key, else its quote key; a spread key or a key that
    // resolves to nothing stands for itself.
    static CodeKey instrumentKey(const CodeKey& key);
    // The same from the key's record, which the caller holds (null when the
    // key resolves to nothing); not for spread keys.
    static const CodeKey& instrumentKeyOf(const CodeKey& key, const CodeInfo* info);

    // Adds the consumer to the key's instrument; true when the entry is new.
    bool _addRegPushEntry(VXQuoteHandlerBase* consumer, const CodeKey& key);
    // Adds the consumer to each key; the set keeps the instruments (as
    // instrumentKey) that got their first consumer (null keys are refused with
    // a record and removed).
    void _addRegPushUnsafe(VXQuoteHandlerBase* consumer, CodeKeySet& keys);
    void _addRegPushUnsafe(const WeakRef& consumer, CodeKeySet& keys);
    // Removes the consumer from each key; the set keeps the instruments that
    // lost their last consumer (and keys that had no entry, after a record).
    void _delRegPushUnsafe(VXQuoteHandlerBase* consumer, CodeKeySet& keys);
    void _delRegPushUnsafe(const WeakRef& consumer, CodeKeySet& keys);

    bool contains(const CodeKey& key) const { return find(key) != nullptr; }
    const Entry* find(const CodeKey& key) const;
    // Every registered instrument, for a full re-registration.
    CodeKeySet keys() const;
    size_t size() const { return m_entries.size(); }

private:
    // A key form as consumers registered it.
    struct Alias {
        CodeKey instrument;  // what it named when first registered
        size_t holders = 0;  // registrations under this form, all consumers
    };

    // The instrument of a key: the one it was registered under, else its own.
    CodeKey instrumentOf(const CodeKey& key) const;
    // Registers one key form; the entry and whether it was created.
    std::pair<Entry*, bool> addForm(const CodeKey& key);
    template <class Consumer, class SetOf>
    void addUnsafe(const Consumer& consumer, CodeKeySet& keys, SetOf setOf);
    template <class Consumer, class SetOf>
    void delUnsafe(const Consumer& consumer, CodeKeySet& keys, SetOf setOf);

    std::map<CodeKey, Entry> m_entries;  // by instrumentKey
    std::map<CodeKey, Alias> m_forms;    // by the key as given
};
