#pragma once
// The pop-up list of every account of the manager, in its order, for owners
// that are no combo (the spread order panel opens it with PopCmbListViewT and
// maps a clicked row to its account with getAccKey).

#include "Halvane/Controls/AccCmbList.h"
#include "VXCtrl/List/PopCmbListViewT.h"

class ListAccountsView : public AccCmbList {
public:
    using AccCmbList::AccCmbList;
};

using PopListAccounts = PopCmbListViewT<ListAccountsView>;
