#pragma once
// Small rules for the rule tests: any type number, a value of their own and a
// programmable answer to newOrder.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Trade/VXTrade/Order/SmartOrderBase.h"
#include "Trade/VXTrade/Strategy/OrderRuleBase.h"
#include "VXUtility/Json/Json.h"

namespace ruletest {

// What newOrder does: build a node, decline, or fail.
using BuildFn = std::function<SmartOrderRef(const SmartOrderRef& parent, InsertOrderInfo& info, bool& error)>;

template <uint32_t N>
class TestRule : public OrderRuleBaseType<N> {
public:
    using Base = OrderRuleBaseType<N>;

    explicit TestRule(std::wstring name, int value = 0, BuildFn build = {})
        : Base(std::move(name)), value(value), build(std::move(build)) {}

    void save(JObjMut& obj) const override {
        OrderRuleBase::save(obj);
        obj.addInt("tv", value);
    }
    void getDescribe(std::wstring& text) const override { text += this->getName(); }
    SmartOrderRef newOrder(const SmartOrderRef& parent, InsertOrderInfo& info, bool& error,
                           const OrderRuleRef& self) override {
        ++asked;
        (void)self;
        return build ? build(parent, info, error) : nullptr;
    }
    OrderRuleRef clone() const override {
        auto copy = std::shared_ptr<TestRule>(new TestRule(*this, typename Base::CloneOf{*this}));
        return copy;
    }

    int value = 0;
    BuildFn build;
    int asked = 0;

private:
    TestRule(const TestRule& source, typename Base::CloneOf from)
        : Base(from), value(source.value), build(source.build) {}
};

template <uint32_t N>
std::shared_ptr<TestRule<N>> rule(std::wstring name, int value = 0, BuildFn build = {}) {
    return std::make_shared<TestRule<N>>(std::move(name), value, std::move(build));
}

constexpr uint32_t kSplit = 1, kLine = 4, kSPL = 5, kReverse = 51, kTransMonth = 52, kGrid = 101;

// "type:name" of each rule, in list order.
inline std::vector<std::wstring> names(const std::vector<OrderRuleRef>& rules) {
    std::vector<std::wstring> out;
    for (const OrderRuleRef& r : rules) out.push_back(std::to_wstring(r->getType()) + L":" + r->getName());
    return out;
}

// The written form of what save writes.
inline std::string jsonOf(const std::function<void(JObjMut&)>& save) {
    JDocMut doc;
    doc.create();
    save(doc);
    return JsonText(doc).text();
}

}  // namespace ruletest
