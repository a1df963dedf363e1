#pragma once
// An account's orders without a broker: the books' catalogue and account,
// roots built from a request on rb2410, final orders filed by hand, and the
// account events and user-log records read back.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Position/BooksFixture.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/SmartOrderFactory.h"
#include "Trade/VXTrade/Order/TransMonthAccSmartOrder.h"
#include "VXUtility/Json/Json.h"

namespace orders {

using books::Order;

// The JSON text a save writes into a fresh object.
inline std::string textOf(const std::function<void(JObjMut&)>& save) {
    JDocMut doc;
    doc.create();
    save(doc);
    return JsonText(doc).text();
}

class OrderTest : public books::BooksTest {
protected:
    void SetUp() override {
        books::BooksTest::SetUp();
        CompanyMsgCenter::getInstance().takePending();
    }
    void TearDown() override {
        for (auto& root : roots) {
            std::unique_lock lock(root->rootLock());
            if (!root->isReleased()) root->release();
        }
        roots.clear();
        account->clearOrders();
        CompanyMsgCenter::getInstance().takePending();
        books::BooksTest::TearDown();
    }

    InsertOrderInfoEx request(int volume = 2, char direction = '0', char offset = '0') {
        InsertOrderInfoEx r;
        r.code = rb;
        r.target = SelAccGroup(account);
        r.direction = direction;
        r.offsetFlag = offset;
        r.price = 3500;
        r.volume = volume;
        r.priceType = PriceType::Limit;
        return r;
    }
    // A root with its final order built, nothing sent.
    template <class Root = AccSmartOrder>
    std::shared_ptr<Root> root(const InsertOrderInfoEx& r) {
        auto made = std::make_shared<Root>(r, 3306);
        {
            std::unique_lock lock(made->rootLock());
            made->genOrder_rw();
        }
        roots.push_back(made);
        return made;
    }
    std::shared_ptr<AccSmartOrder> root() { return root<AccSmartOrder>(request()); }
    static std::shared_ptr<FinalOrderBase> finalOf(const AccSmartOrder& r) {
        return std::static_pointer_cast<FinalOrderBase>(r.getChild());
    }
    static std::shared_ptr<RootSmartOrderBase> part(const std::shared_ptr<AccSmartOrder>& r) {
        return {r, static_cast<RootSmartOrderBase*>(r.get())};
    }

    // The root as the store writes it: under its root lock held shared.
    static std::string saved(const std::shared_ptr<AccSmartOrder>& r) {
        std::shared_lock lock(r->rootLock());
        return textOf([&](JObjMut& o) { r->save(o); });
    }
    // A root rebuilt by the factory from its saved text and kept until the
    // tear-down releases it; none when the factory refused the row.
    std::shared_ptr<AccSmartOrder> reload(const std::string& json) {
        JDoc doc(json.data(), json.size());
        const std::shared_ptr<RootSmartOrderBase> part = loadOrder(doc.root());
        if (!part) return nullptr;
        auto rebuilt = std::static_pointer_cast<AccSmartOrder>(part->getOrder()->shared_from_this());
        roots.push_back(rebuilt);
        return rebuilt;
    }

    // Account event ids posted since the last call.
    std::vector<uint32_t> events() {
        std::vector<uint32_t> ids;
        for (const auto& d : CompanyMsgCenter::getInstance().takePending())
            if (d.acc.id == static_cast<int32_t>(account->getID())) ids.push_back(d.id);
        return ids;
    }
    static bool has(const std::vector<uint32_t>& ids, uint32_t id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    // Keys of one order list, newest first.
    std::vector<int32_t> listIds(int type) const {
        std::vector<int32_t> ids;
        const AccountBase::OrderKeysView view = account->getOrderKeys(type);
        if (!view.lock || !view.list) return ids;
        std::shared_lock lock(*view.lock);
        for (const auto& k : *view.list) ids.push_back(k.id);
        return ids;
    }
    // Error records of the user log written since the test began.
    size_t errorRecordsWith(const std::wstring& text) const {
        size_t n = 0;
        auto& file = Logs::getInstance().ordinary();
        for (size_t i = 0; i < file.size(); ++i)
            if (auto r = file.at(i); r && r->isError && r->text.find(text) != std::wstring::npos) ++n;
        return n;
    }

    std::vector<std::shared_ptr<AccSmartOrder>> roots;
};

}  // namespace orders
