/*
 * Keeps each quote consumer's watch set and passes its changes to the quotation facade. A
 * replacement is first split into keys to add and keys to drop, and then both sets go to the
 * facade in one call under the handler's lock. Plain consumers register by their own address, weak
 * ones through getWeakRef. Dropping everything is the same path with nothing to add.
 */
#include "VXQuotation/VXQuoteHandler.h"

#include <mutex>

#include "Include/VXLog.h"
#include "VXQuotation/VXQuotation.h"

VXQuoteHandlerBase::~VXQuoteHandlerBase() { unregAll(); }

void VXQuoteHandlerBase::addRegQuote(const CodeKey& key) {
    if (!key) return;
    std::unique_lock lock(m_lock);
    // Only a key new to the set goes on to the facade, so repeated calls count this consumer once
    // per key.
    if (m_keys.insert(key).second) {
        VXQuotation::getInstance().addRegPush(this, key);
        return;
    }
    if (!VXQuotation::getInstance().isRegPush(key)) VX_ASSERT_FAIL();
}

template <class Keys>
CodeKeySet VXQuoteHandlerBase::replaceUnsafe(const Keys& keys, CodeKeySet& dropped) {
    // Callers pass an empty set, so this swap also clears m_keys for the rebuild below.
    dropped.swap(m_keys);
    CodeKeySet added;
    for (const CodeKey& key : keys) {
        if (!key) {
            VX_ASSERT_FAIL();
            continue;
        }
        if (!m_keys.insert(key).second) continue;  // given twice
        // Going from {a, b} to {b, c}: b is erased from dropped and stays registered, c goes into
        // added, and a remains in dropped.
        if (dropped.erase(key) == 0) added.insert(key);
    }
    return added;
}

void VXQuoteHandlerBase::regOneUnsafe(const CodeKey& key) { _regQuote(CodeKeySet{key}); }

void VXQuoteHandlerBase::_regQuote(const std::vector<CodeKey>& keys) {
    std::unique_lock lock(m_lock);
    CodeKeySet dropped;
    CodeKeySet added = replaceUnsafe(keys, dropped);
    VXQuotation::getInstance().regPush(this, added, dropped);
}

void VXQuoteHandlerBase::_regQuote(const CodeKeySet& keys) {
    std::unique_lock lock(m_lock);
    CodeKeySet dropped;
    CodeKeySet added = replaceUnsafe(keys, dropped);
    VXQuotation::getInstance().regPush(this, added, dropped);
}

void VXQuoteHandlerBase::unregAll() {
    std::unique_lock lock(m_lock);
    CodeKeySet dropped;
    dropped.swap(m_keys);
    CodeKeySet none;
    VXQuotation::getInstance().regPush(this, none, dropped);
}

CodeKeySet VXQuoteHandlerBase::getRegKeys() const {
    std::shared_lock lock(m_lock);
    return m_keys;
}

template <class Keys>
void VXQuoteHandlerWRefBase::regQuoteImpl(const Keys& keys) {
    std::unique_lock lock(m_lock);
    CodeKeySet dropped;
    CodeKeySet added = replaceUnsafe(keys, dropped);
    VXQuotation::getInstance().regPush(getWeakRef(), added, dropped);
}

void VXQuoteHandlerWRefBase::_regQuote(const std::vector<CodeKey>& keys) { regQuoteImpl(keys); }
void VXQuoteHandlerWRefBase::_regQuote(const CodeKeySet& keys) { regQuoteImpl(keys); }

// An empty new set leaves every old key in dropped. It also empties m_keys, so the base destructor
// that runs later finds no key to drop.
void VXQuoteHandlerWRefBase::unregAll() { regQuoteImpl(CodeKeySet{}); }

void VXQuoteHandlerWRefBase::deferUnregAll(const std::weak_ptr<VXQuoteHandlerWRefBase>& consumer) {
    if (std::shared_ptr<VXQuoteHandlerWRefBase> alive = consumer.lock()) alive->unregAll();
}
