#pragma once
// An order rule: a small parameter object a user attaches to an order (split
// it, chase it, lay a line, reverse, roll a month, lay a grid). It saves
// itself as one JSON object, describes itself in one line and builds the smart
// orders of its idea below a node of the order tree.
//
// Every rule is made shared and handed around as OrderRuleRef. A rule with id
// 0 is a copy riding on an order (a clone) and never reaches the RULES table;
// a named template has its own id and is its own stored row (StoredRule).
// Parameters are set on the UI thread before the rule is shared; the name is
// guarded because the store's writer reads it while a dialog may rename.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "Halvane/LocalData/StoredObjects.h"

class JObjMut;
class JValue;
class SmartOrderBase;
struct InsertOrderInfo;

// The rule types: the JSON "j" and getType.
enum class OrderRuleType : uint32_t {
    Split = 1,
    Pursue = 2,
    PingPong = 3,
    Line = 4,
    StopProfitLoss = 5,
    Reverse = 51,
    TransMonth = 52,
    Grid = 101,
};

class OrderRuleBase;
using OrderRuleRef = std::shared_ptr<OrderRuleBase>;

class OrderRuleBase : public StoredRule {
public:
    // Writes "or0" (name), "or1" (id), "j" (type); each class adds its own key.
    void save(JObjMut& obj) const override;
    ~OrderRuleBase() override = default;
    virtual uint32_t getType() const = 0;
    // Appends the one-line description for lists and confirmations.
    virtual void getDescribe(std::wstring& text) const = 0;
    // Whether the rule can work on an order with these parameters; a refusal
    // writes its reason into `reason`.
    virtual bool checkInfo(const InsertOrderInfo& info, std::wstring& reason) const;
    // Builds the rule's orders below `parent` and answers the top one, whose
    // parent is `parent`. Nothing with `error` left false: the rule does not
    // apply and the next rule is asked; nothing with `error` set: failure.
    // The parameters are the parent's, and a rule may change them in place.
    virtual std::shared_ptr<SmartOrderBase> newOrder(const std::shared_ptr<SmartOrderBase>& parent,
                                                     InsertOrderInfo& info, bool& error,
                                                     const OrderRuleRef& self) = 0;
    // The text of a display column; false (nothing written) for a rule
    // without columns.
    virtual bool getText(int field, std::wstring& text) const;
    // A copy of the same class, name and parameters, with id 0 and not deleted.
    virtual OrderRuleRef clone() const = 0;

    int32_t getID() const override { return m_id; }
    bool isDeleted() const override { return m_deleted.load(std::memory_order_acquire); }
    void setDeleted(bool deleted) { m_deleted.store(deleted, std::memory_order_release); }
    std::wstring getName() const;
    void setName(std::wstring name);

    // The next rule id from the process-wide counter ("RuleID"); never 0.
    static int32_t newRuleID();

protected:
    // A rule built from parameters: a fresh id.
    explicit OrderRuleBase(std::wstring name);
    // A rule rebuilt from its stored object: the stored id and name.
    explicit OrderRuleBase(const JValue& obj);
    // A clone's base: the other's name, id 0.
    struct CloneOf {
        const OrderRuleBase& source;
    };
    explicit OrderRuleBase(CloneOf from);

private:
    int32_t m_id = 0;
    mutable std::mutex m_nameLock;
    std::wstring m_name;
    std::atomic<bool> m_deleted{false};
};

// Supplies getType for a class of one fixed type.
template <uint32_t N, class B = OrderRuleBase>
class OrderRuleBaseType : public B {
public:
    static constexpr uint32_t kType = N;
    using B::B;
    uint32_t getType() const override { return N; }
};

// The check of rules that work on opening orders only: "不支持平仓" for
// any other offset.
bool checkOpeningOrder(const InsertOrderInfo& info, std::wstring& reason);

// Reads a rule's own key: an array, or an empty view after a record (the
// rule then keeps its defaults). `owner` is the rule's object.
JValue readOwnRuleKey(const JValue& owner, const char* key);
