#pragma once
// What the account combo and the account-and-group combo share: typing
// filters the list through the account manager's name search (upper case,
// substring of the initials key), and account and group events re-read the
// shown text and the rows. The chosen item is the combo's own; events never
// change it (an account that went shows an empty text). Framed like every
// combo of the application.

#include <cwctype>
#include <string>

#include "Halvane/MsgCenter/VXWndMsgHandler.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "VXCtrl/List/VXComboBoxFilterViewT.h"

template <class L, bool kWithGroups>
class AccComboBaseT : public VXUIBaseFrame<VXComboBoxFilterViewT<L>>, public VXWndMsgHandler {
public:
    AccComboBaseT(VXUIBase* parent, AccountMgr& mgr) : VXUIBaseFrame<VXComboBoxFilterViewT<L>>(parent), m_mgr(mgr) {
        this->dropList().setAccountMgr(mgr);
    }
    ~AccComboBaseT() override { unregAll(); }

    AccountMgr& accountMgr() const { return m_mgr; }

    void onFilterTextChanged(const std::wstring& text) override {
        if (text.empty()) {
            this->dropList().setFilter({});
        } else {
            std::wstring upper = text;
            for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
            this->dropList().setFilter(m_mgr.findSelKeysByName(upper, kWithGroups));
        }
        this->dropList().repaint();
    }

    // Account (and group) events: the text and the rows again.
    void onUserWndMsg(uint32_t, const void*) override {
        this->updateText();
        if (this->dropList().filterCount() >= 0) onFilterTextChanged(this->edit().getText());
        else this->dropList().resetRows();
        this->repaint();
    }

private:
    AccountMgr& m_mgr;
};
