#pragma once
// What windows, orders and rules keep to name the selected account or account
// group: a kind (1 account, 2 group, 0 none) and the id, comparable through the
// view every account, group and handle offers, and stored as {"agk0": kind,
// "agk2": id} inside Accounts.json, condition orders and others.

#include <cstdint>
#include <memory>

class Account;
class JValue;
class JObjMut;
class SelAccGroup;
class SelAccGroupBase;

class SelAccGroupKeyView {
public:
    enum Type : int32_t { kNone = 0, kAccount = 1, kGroup = 2 };

    virtual ~SelAccGroupKeyView() = default;
    virtual int32_t getType() const = 0;
    virtual uint32_t getID() const = 0;

    bool operator==(const SelAccGroupKeyView& other) const {
        return getType() == other.getType() && getID() == other.getID();
    }
};

class SelAccGroupKey : public SelAccGroupKeyView {
public:
    SelAccGroupKey() = default;
    SelAccGroupKey(int32_t type, uint32_t id) : m_type(type), m_id(id) {}
    explicit SelAccGroupKey(const SelAccGroupKeyView& view) : m_type(view.getType()), m_id(view.getID()) {}
    // From the stored form: a member counts only when it is a non-negative
    // integer; missing, negative or any other type reads as 0.
    explicit SelAccGroupKey(const JValue& obj);
    // Kind 1 and the account's id; a null account is kind 0, with a record.
    explicit SelAccGroupKey(const std::shared_ptr<Account>& account);
    SelAccGroupKey(const SelAccGroupKey&) = default;
    SelAccGroupKey& operator=(const SelAccGroupKey&) = default;

    int32_t getType() const override { return m_type; }
    uint32_t getID() const override { return m_id; }
    void toJson(JObjMut& obj) const;

    // The account or group the key names among the account manager's; empty
    // when none has the id, and with a record for a kind that is neither.
    SelAccGroup getSelAccGroup() const;
    std::shared_ptr<SelAccGroupBase> getSelRef() const;

private:
    int32_t m_type = kNone;
    uint32_t m_id = 0;
};
