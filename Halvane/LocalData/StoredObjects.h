#pragma once
// The store's side of the owners' contracts: what "local.db" reads of each
// persistent object when it writes the object's row. The owners' classes
// (root smart orders, spread detail positions, accounts, groups, custom
// blocks, named rules, condition orders, stop watchers) implement these.
// Spread instruments are stored as the catalogue's ArbCodeInfo itself.

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>

#include "Include/SecretChars.h"

class JObjMut;

// A root smart order.
class StoredRootOrder {
public:
    virtual ~StoredRootOrder() = default;
    virtual int32_t getID() const = 0;
    // The account or account group it belongs to; 0 for a spread order.
    virtual int32_t getAccGroupID() const = 0;
    // The main order's released flag: the root order is deleted.
    virtual bool isMainOrderReleased() const = 0;
    virtual std::shared_mutex& rootLock() const = 0;
    // Runs with rootLock() held shared.
    virtual void save(JObjMut& obj) const = 0;
};

// A spread detail position.
class StoredArbDPos {
public:
    virtual ~StoredArbDPos() = default;
    virtual int32_t getID() const = 0;
    virtual int32_t getTradingDay() const = 0;
    virtual int32_t getRemainVolume() const = 0;
    virtual int getLegCount() const = 0;
    virtual int32_t getLegRemainVolume(int leg) const = 0;
    virtual void save(JObjMut& obj) const = 0;
};

// An account group.
class StoredGroup {
public:
    virtual ~StoredGroup() = default;
    virtual int32_t getID() const = 0;
    virtual std::wstring getName() const = 0;
    virtual bool isMultipleVolume() const = 0;
};

// A trading account. The members marked "locked" run with accLock() held
// (shared for getters, exclusive for setters) by the store.
class StoredAccount {
public:
    static constexpr size_t kPasswordBytes = 41;  // at most 40 characters
    using Password = SecretChars<kPasswordBytes>;

    virtual ~StoredAccount() = default;
    virtual int32_t getID() const = 0;
    virtual std::string getUserID() const = 0;
    virtual std::wstring getNickName() const = 0;
    virtual bool isDisabled() const = 0;
    virtual double getMultiple() const = 0;
    virtual double getScale() const = 0;
    virtual std::shared_mutex& accLock() const = 0;
    // A copy, taken under the owner's password lock where it has one.
    virtual Password getMaskedPassword() const = 0;
    virtual std::wstring getTradeServerName() const = 0;    // locked; "" without a server
    virtual std::shared_ptr<StoredGroup> getGroup() const = 0;  // locked; empty when gone

    // The stored row of the login account (loading).
    virtual void setNickName(const char* utf8) = 0;
    virtual void setMultiple(double multiple) = 0;
    virtual void setScale(double scale) = 0;
    virtual void disable() = 0;
    virtual void setGroup(std::weak_ptr<StoredGroup> group) = 0;  // locked
};

// A custom block (watch list).
class StoredBlock {
public:
    virtual ~StoredBlock() = default;
    virtual int32_t getID() const = 0;
    virtual std::wstring getName() const = 0;
    virtual uint8_t getBlockType() const = 0;
    virtual bool isDeleted() const = 0;
    virtual void toJson(JObjMut& obj) const = 0;
};

// A named order rule; id 0 is never stored.
class StoredRule {
public:
    virtual ~StoredRule() = default;
    virtual int32_t getID() const = 0;
    virtual bool isDeleted() const = 0;
    virtual void save(JObjMut& obj) const = 0;
};

// A condition order.
class StoredCondition {
public:
    static constexpr uint8_t kValidityAlways = 1;  // not limited to its trading day
    static constexpr uint8_t kStateStopped = 3;

    virtual ~StoredCondition() = default;
    virtual int32_t getID() const = 0;
    virtual int32_t getTradingDay() const = 0;
    virtual uint8_t getValidity() const = 0;
    virtual std::shared_mutex& ruleLock() const = 0;
    virtual uint8_t getState() const = 0;  // runs with ruleLock() held shared
    virtual bool isDeleted() const = 0;
    virtual void save(JObjMut& obj) const = 0;
};

// A stop-profit/stop-loss watcher, keyed by the position it watches.
class StoredSPL {
public:
    virtual ~StoredSPL() = default;
    virtual int32_t getAccID() const = 0;
    virtual std::string getTradeCode() const = 0;  // "" without an instrument
    virtual char getPosDirection() const = 0;
    virtual char getHedgeType() const = 0;
    virtual bool isDeleted() const = 0;
    virtual void save(JObjMut& obj) const = 0;
};
