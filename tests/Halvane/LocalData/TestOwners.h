/*
 * Supplies plain in-memory objects behind the stored-object interfaces, so the cases can queue
 * them without the real owners. The cases set the public fields directly, the store reads them
 * through the virtual getters, and save or toJson writes the part that belongs in the JSON text.
 * Where a type has a constructor taking a JDoc, it reads the same keys, so a key must be changed
 * in both places. Groups and accounts have no JSON form here and are described by their getters
 * alone.
 */
#pragma once
// Small owners of persistent objects that follow the owners' contracts: ids,
// deleted marks and a JSON form that reads back into an equal object.

#include <cmath>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "Halvane/LocalData/StoredObjects.h"
#include "Include/VXFunctions.h"
#include "VXUtility/Json/Json.h"

namespace ldtest {

inline std::string str(const JDoc& doc, const char* key) { return doc.root().getStr(key); }
inline int32_t num(const JDoc& doc, const char* key) { return doc[key].toInt(); }
// A value that is not finite has no JSON form: the object cannot be written.
inline void spoilIf(bool unwritable, JObjMut& o) {
    // Adds the bad value under an extra key and leaves the real fields as they are, so clearing
    // the flag is enough to make the same object writable again.
    if (unwritable) o.addDouble("x", std::nan(""));
}

// The released state is not part of the JSON text, so an order built from a document starts as not
// released.
struct TestOrder : StoredRootOrder {
    int32_t id = 0, acc = 0;
    bool released = false;
    bool unwritable = false;
    std::string payload;
    // Mutable because the store takes the lock through a const reference, and locking changes the
    // mutex. The account and the condition do the same.
    mutable std::shared_mutex lock;
    TestOrder(int32_t i, int32_t a, std::string p) : id(i), acc(a), payload(std::move(p)) {}
    explicit TestOrder(const JDoc& d) : id(num(d, "id")), acc(num(d, "acc")), payload(str(d, "p")) {}
    int32_t getID() const override { return id; }
    int32_t getAccGroupID() const override { return acc; }
    bool isMainOrderReleased() const override { return released; }
    std::shared_mutex& rootLock() const override { return lock; }
    void save(JObjMut& o) const override {
        o.addInt("id", id);
        o.addInt("acc", acc);
        o.addStr("p", payload);
        spoilIf(unwritable, o);
    }
};

// The total and the legs are independent fields: closing a position in a case means setting the
// remaining volume and each leg to zero.
struct TestArbDPos : StoredArbDPos {
    int32_t id = 0, day = 0, remain = 0;
    std::vector<int32_t> legs;
    bool unwritable = false;
    TestArbDPos(int32_t i, int32_t d, int32_t r, std::vector<int32_t> l) : id(i), day(d), remain(r), legs(std::move(l)) {}
    explicit TestArbDPos(const JDoc& doc) : id(num(doc, "id")), day(num(doc, "day")), remain(num(doc, "r")) {
        // Reads back as many legs as the stored count says. With a count of 2 and the values 3 and
        // 0, the first pass reads l0 and the second l1, which gives legs 3 and 0 again.
        for (int i = 0; i < num(doc, "n"); ++i) legs.push_back(num(doc, i == 0 ? "l0" : "l1"));
    }
    int32_t getID() const override { return id; }
    int32_t getTradingDay() const override { return day; }
    int32_t getRemainVolume() const override { return remain; }
    int getLegCount() const override { return static_cast<int>(legs.size()); }
    // A leg number out of range throws here instead of reading past the end, so a wrong index
    // fails the case.
    int32_t getLegRemainVolume(int leg) const override { return legs.at(leg); }
    void save(JObjMut& o) const override {
        o.addInt("id", id);
        o.addInt("day", day);
        o.addInt("r", remain);
        // The count is written next to the legs because the reading constructor relies on it to
        // know how many to expect.
        o.addInt("n", static_cast<int32_t>(legs.size()));
        if (legs.size() > 0) o.addInt("l0", legs[0]);
        if (legs.size() > 1) o.addInt("l1", legs[1]);
        spoilIf(unwritable, o);
    }
};

struct TestGroup : StoredGroup {
    int32_t id;
    std::wstring name;
    bool multiple;
    TestGroup(int32_t i, std::wstring n, bool m) : id(i), name(std::move(n)), multiple(m) {}
    int32_t getID() const override { return id; }
    std::wstring getName() const override { return name; }
    bool isMultipleVolume() const override { return multiple; }
};

// Carries two kinds of access: the getters for saving, and the setters that let stored values be
// put into an account that already exists, as happens with the login.
struct TestAccount : StoredAccount {
    int32_t id;
    std::string userId;
    Password password;
    std::wstring nick, server;
    bool disabled = false;
    double multiple = 1, scale = 1;
    // Does not keep the group alive. Once the last owner of the group lets go, getGroup returns
    // null, so a case has to hold the group itself.
    std::weak_ptr<StoredGroup> group;
    mutable std::shared_mutex lock;
    TestAccount(int32_t i, std::string user, const char* pwd) : id(i), userId(std::move(user)) { password.setPwd(pwd); }
    int32_t getID() const override { return id; }
    std::string getUserID() const override { return userId; }
    std::wstring getNickName() const override { return nick; }
    bool isDisabled() const override { return disabled; }
    double getMultiple() const override { return multiple; }
    double getScale() const override { return scale; }
    std::shared_mutex& accLock() const override { return lock; }
    Password getMaskedPassword() const override { return password; }
    std::wstring getTradeServerName() const override { return server; }
    std::shared_ptr<StoredGroup> getGroup() const override { return group.lock(); }
    void setNickName(const char* utf8) override { nick = to_wideFromUtf8(utf8); }
    void setMultiple(double m) override { multiple = m; }
    void setScale(double s) override { scale = s; }
    void disable() override { disabled = true; }
    void setGroup(std::weak_ptr<StoredGroup> g) override { group = std::move(g); }
    // The plain form is a temporary that lives until the end of this statement. Returning a
    // std::string copies the characters before it is destroyed.
    std::string plainPassword() const { return Password::Plain(password).c_str(); }
};

// The name, type and deleted mark stay outside the JSON text, which holds only the codes. The
// loading cases pass the whole text as codes, so a loaded block compares with the JSON object and
// not with the original string.
struct TestBlock : StoredBlock {
    int32_t id;
    std::wstring name;
    uint8_t type;
    bool deleted = false;
    bool unwritable = false;
    std::string codes;
    TestBlock(int32_t i, std::wstring n, uint8_t t, std::string c) : id(i), name(std::move(n)), type(t), codes(std::move(c)) {}
    int32_t getID() const override { return id; }
    std::wstring getName() const override { return name; }
    uint8_t getBlockType() const override { return type; }
    bool isDeleted() const override { return deleted; }
    void toJson(JObjMut& o) const override {
        o.addStr("codes", codes);
        spoilIf(unwritable, o);
    }
};

// Needs no separate flag for a failed write, since its own value can be set to one that is not
// finite.
struct TestRule : StoredRule {
    int32_t id;
    bool deleted = false;
    double value;
    TestRule(int32_t i, double v) : id(i), value(v) {}
    explicit TestRule(const JDoc& d) : id(num(d, "id")), value(d["v"].toDouble(0)) {}
    int32_t getID() const override { return id; }
    bool isDeleted() const override { return deleted; }
    void save(JObjMut& o) const override {
        o.addInt("id", id);
        // A fixed value that the reading constructor does not look at.
        o.addStr("j", "split");
        o.addDouble("v", value);  // a value that is not finite has no JSON form
    }
};

struct TestCondition : StoredCondition {
    int32_t id, day;
    uint8_t validity = 0, state = 0;
    bool deleted = false;
    bool unwritable = false;
    std::string payload;  // makes the row as long as wanted
    mutable std::shared_mutex lock;
    TestCondition(int32_t i, int32_t d) : id(i), day(d) {}
    // The day comes first and separately because it is not in the JSON text. Validity and state
    // are not there either, so a loaded condition has 0 in both whatever was saved.
    TestCondition(int32_t d, const JDoc& doc) : id(num(doc, "id")), day(d), payload(str(doc, "p")) {}
    int32_t getID() const override { return id; }
    int32_t getTradingDay() const override { return day; }
    uint8_t getValidity() const override { return validity; }
    std::shared_mutex& ruleLock() const override { return lock; }
    uint8_t getState() const override { return state; }
    bool isDeleted() const override { return deleted; }
    void save(JObjMut& o) const override {
        o.addInt("id", id);
        if (!payload.empty()) o.addStr("p", payload);
        spoilIf(unwritable, o);
    }
};

// The four fields that tell one entry from another are available only through the getters. The
// JSON text holds just the tag, which lets a case see which of several versions was kept.
struct TestSPL : StoredSPL {
    int32_t acc;
    std::string code;
    char dir, hedge;
    bool deleted = false;
    bool unwritable = false;
    std::string tag;
    TestSPL(int32_t a, std::string c, char d, char h, std::string t)
        : acc(a), code(std::move(c)), dir(d), hedge(h), tag(std::move(t)) {}
    int32_t getAccID() const override { return acc; }
    std::string getTradeCode() const override { return code; }
    char getPosDirection() const override { return dir; }
    char getHedgeType() const override { return hedge; }
    bool isDeleted() const override { return deleted; }
    void save(JObjMut& o) const override {
        o.addStr("tag", tag);
        spoilIf(unwritable, o);
    }
};

}  // namespace ldtest
