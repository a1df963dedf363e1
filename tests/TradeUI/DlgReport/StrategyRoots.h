#pragma once
// Grid strategy roots as an account reloads them: a paused root of kind 101
// over rb2410 with the exchange orders it produced, filed in the account's
// lists by hand.

#include <initializer_list>
#include <memory>
#include <string>

#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "TradeUI/DlgReport/DlgReportStrategyGrid.h"
#include "VXUtility/Json/JDoc.h"

namespace strategytest {

// A root that carries a grid strategy.
class StrategyRoot : public AccSmartOrder {
public:
    using AccSmartOrder::AccSmartOrder;
    int32_t getStrategyType() const override { return 101; }
};

// `orders`: the exchange orders it produced, newest first, as its saved
// object lists them.
inline std::shared_ptr<StrategyRoot> addStrategy(Account& account, int id, std::initializer_list<int> orders = {}) {
    std::string n;
    for (int o : orders) n += (n.empty() ? "" : ",") + std::to_string(o);
    const std::string json = R"({"e":[48,48,3500.0,0,1,3,51,49,49,1,"",false],"o1":)" + std::to_string(id) +
                             R"(,"o2":1718150400,"o0":1,"o5":[64],"r":)" + std::to_string(account.getID()) +
                             R"(,"a":"rb2410","rob0":[0,3306,2],"n":[)" + n + "]}";
    JDoc doc(json.data(), json.size());
    auto root = std::make_shared<StrategyRoot>(doc.root());
    account.addOrder({root, static_cast<RootSmartOrderBase*>(root.get())});
    return root;
}

// Ticks the grid's rows of these strategy ids.
inline void tick(DlgReportStrategyBase& grid, std::initializer_list<int32_t> ids) {
    for (int32_t id : ids)
        for (size_t r = 0; r < grid.rowIds().size(); ++r)
            if (grid.rowIds()[r] == id) grid.onCheckClicked(static_cast<int32_t>(r));
}

}  // namespace strategytest
