#pragma once
// Quote consumers. Anything that needs live quotes of some instruments embeds
// one: it remembers which instruments it watches and keeps the quotation
// facade's reference counts right whatever its owner does. Watch sets are
// replaced with minimal add and drop sets, and the destructor drops
// everything, so an owner that dies never leaves a registration behind.
//
// Lock order: the handler lock is held across the call into the facade, so
// it is always taken before the facade's registration lock.

#include <memory>
#include <set>
#include <shared_mutex>
#include <vector>

#include "VXQuotation/CodeKey.h"
#include "VXQuotation/QuoteData.h"

using CodeKeySet = std::set<CodeKey>;

// The plain consumer: it only keeps quotes flowing; its owner reads
// snapshots (VXQuotation::getQuoteData) when it needs them.
class VXQuoteHandlerBase {
public:
    VXQuoteHandlerBase() = default;
    VXQuoteHandlerBase(const VXQuoteHandlerBase&) = delete;
    VXQuoteHandlerBase& operator=(const VXQuoteHandlerBase&) = delete;
    ~VXQuoteHandlerBase();

    // Watches one more key; a key already watched sends nothing.
    void addRegQuote(const CodeKey& key);
    // Makes the watch set exactly {key}. The caller holds its owner's lock.
    void regOneUnsafe(const CodeKey& key);
    // Makes the watch set exactly the given keys (null keys are refused).
    void _regQuote(const std::vector<CodeKey>& keys);
    void _regQuote(const CodeKeySet& keys);
    // Drops every key.
    void unregAll();

    CodeKeySet getRegKeys() const;

protected:
    // Splits a new watch set against the old one; the old set keeps the keys
    // to drop, the returned set the keys to add. Handler lock held.
    template <class Keys>
    CodeKeySet replaceUnsafe(const Keys& keys, CodeKeySet& dropped);

    mutable std::shared_mutex m_lock;
    CodeKeySet m_keys;
};

// The mixin through which owners embed a plain consumer.
class VXQuoteHandler : public VXQuoteHandlerBase {};

// The weak-reference consumer: the facade holds only a weak reference to it
// and calls onQuote with every pushed snapshot of its instruments, on the
// delivering thread, with a strong reference held for the call. onQuote may
// run on two source threads at once and may (un)register keys itself.
class VXQuoteHandlerWRefBase : public VXQuoteHandlerBase {
public:
    virtual ~VXQuoteHandlerWRefBase() = default;
    virtual std::weak_ptr<VXQuoteHandlerWRefBase> getWeakRef() = 0;
    virtual void onQuote(const QuoteDataPtr& quote) = 0;

    void _regQuote(const std::vector<CodeKey>& keys);
    void _regQuote(const CodeKeySet& keys);
    // Drops every key; the facade finds the entries by the weak reference,
    // which still orders correctly after it expired.
    void unregAll();
    // A task for a queue: drops the keys when the consumer still lives.
    static void deferUnregAll(const std::weak_ptr<VXQuoteHandlerWRefBase>& consumer);

private:
    template <class Keys>
    void regQuoteImpl(const Keys& keys);
};

// Binds the weak-reference consumer to its owner, which is created through
// std::make_shared. The destructor drops the registrations before the owner's
// shared-ownership part goes, so the weak reference still identifies it.
template <class Owner>
class VXQuoteHandlerWRefBaseT : public VXQuoteHandlerWRefBase, public std::enable_shared_from_this<Owner> {
public:
    ~VXQuoteHandlerWRefBaseT() override { VXQuoteHandlerWRefBase::unregAll(); }
    std::weak_ptr<VXQuoteHandlerWRefBase> getWeakRef() override {
        return std::weak_ptr<VXQuoteHandlerWRefBaseT>(this->weak_from_this());
    }
};
