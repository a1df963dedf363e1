#pragma once
// What every order grid offers on its orders: the context menu (cancel, cancel
// all, the counter-party re-price, the conversion into condition orders, the
// futures and options filters, export), which of its items the selection
// disables, the reason an order cannot become a condition order, and the
// cancel of everything the message group has selected. The grid supplies its
// selection through three accessors; the actions themselves stay with the
// grid. UI thread only.

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "VXCtrl/Menu/VXMenuView.h"

class Account;
class OrderInfo;

class OrderGridBase : public VXListView::INotify {
public:
    enum MenuItem : int32_t {
        kCancel = 0,
        kCancelAll = 1,
        kOppoPrice = 2,
        kToPreOrder = 4,
        kToAuction = 5,
        kToContinuous = 6,
        kFuturesOnly = 8,
        kOptionsOnly = 9,
        kExport = 10,
        kMenuRows = 11,
    };

    // The 11 rows; the list kind and the disabled items are copies taken when
    // it opens, so nothing of the menu outlives one showing.
    class Menu : public VXMenuView {
    public:
        explicit Menu(OrderGridBase& owner) : VXMenuView(&owner) {}
        void open(VXWnd* owner, int32_t listKind, std::set<int32_t> disabled);
        void setState(int32_t listKind, std::set<int32_t> disabled) {
            m_listKind = listKind;
            m_disabled = std::move(disabled);
        }

        int32_t getRowCount() override { return kMenuRows; }
        int32_t getItemType(int32_t row) override { return row == 3 || row == 7 ? Separator : Item; }
        int32_t getSeparatorCount() override { return 2; }
        bool hasCheckColumn() override { return true; }
        bool isItemChecked(int32_t row) override;
        bool isItemDisabled(int32_t row) override { return m_disabled.count(row) != 0; }
        int32_t getMaxTextWidth(VXFontRes* font) override;
        const wchar_t* getItemText(int32_t row, wchar_t* buffer, int32_t capacity) override;

        int32_t listKind() const { return m_listKind; }
        const std::set<int32_t>& disabled() const { return m_disabled; }

    private:
        int32_t m_listKind = 0;
        std::set<int32_t> m_disabled;
    };

    OrderGridBase() : m_orderMenu(*this) {}
    OrderGridBase(const OrderGridBase&) = delete;
    OrderGridBase& operator=(const OrderGridBase&) = delete;
    virtual ~OrderGridBase() = default;

    // The items the current selection disables; computed at every opening.
    std::set<int32_t> getDisableMenuIDs();
    // Null when the order of the key may become a condition order of that item
    // (4, 5 or 6), else why not.
    static const wchar_t* checkToCondition(int32_t item, const std::shared_ptr<Account>& account,
                                           const AccountBase::OrderListKey& key);
    // Cancels every order of the message group's account or group after the
    // cancel-all question.
    void cancelAll(int32_t logType);
    // The same for any selection, the boxes over view.
    static void cancelAllOf(VXUIBase* view, const SelAccGroup& selection, int32_t logType);

    Menu& orderMenu() { return m_orderMenu; }

protected:
    // The message group's selection.
    virtual SelAccGroup orderSelection() = 0;
    // The selected orders, in selection order.
    virtual std::vector<AccountBase::OrderListKey> selectedOrderKeys() = 0;
    // The view whose window owns the boxes.
    virtual VXUIBase* orderView() = 0;

    Menu m_orderMenu;
};
