#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/AccountBase.h"

void AccGroup::calcMoneyUnsafe() {
    MoneyInfo& money = moneyInfo();
    money.reset();
    for (const AccountRef& account : getAccs()) money.add(account->getMoneyInfo());
}
