#pragma once
// The run details of one grid strategy: the account order grid limited to the
// exchange orders that strategy has produced, in the modal window
// "网格策略运行明细" that the strategy monitor opens from a row's detail
// image. The rows are a snapshot of the strategy's order keys, taken again
// whenever the grid reloads (1047, 1051, 1058, 4102), so the list follows the
// orders the strategy sends while the window is open. The account order
// grid's double-click cancel and cell editors stay; its context menu does not
// (it belongs to AccOrderGrid). UI thread only.

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>

#include "TradeUI/DlgReport/AccOrderGrid.h"
#include "VXCtrl/Dialogs/VXDlgWndModal.h"

class DlgReportStrategyOrder : public AccOrderGridBase {
public:
    static constexpr int32_t kGridStrategy = 101;

    DlgReportStrategyOrder() : AccOrderGridBase(0) {}

    // The strategy whose orders the rows show; 0 none.
    void setStrategyID(int32_t id) { m_strategyId = id; }
    int32_t getStrategyID() const { return m_strategyId; }
    // The strategy's order keys again, then the rows.
    void updateOrders() { reloadOrders(); }

protected:
    // A private copy of the keys of the strategy's exchange orders; empty
    // without an id, or when the strategy is gone (an "assert" record).
    AccountBase::OrderKeysView rowKeysOf(const Account& account) const override;

private:
    int32_t m_strategyId = 0;
    // Guards nothing shared: the snapshots are private, but the grid reads
    // every row source under a lock.
    std::shared_ptr<std::shared_mutex> m_snapshotLock = std::make_shared<std::shared_mutex>();
};

// The window of the run details: sizable, centred on its owner; Escape or
// the close box ends it.
class WndReportStrategyOrderFrame : public VXDlgWndModal<VXWndConfirm> {
public:
    // Default size in 96-DPI units.
    static constexpr int32_t kWidth = 900, kHeight = 400;
    WndReportStrategyOrderFrame(VXWnd* owner, const std::wstring& title, uint32_t style, VXUIBase* root)
        : VXDlgWndModal<VXWndConfirm>(owner, title, style, root) {}
    SIZE getInitSize() override;
};

class WndReportStrategyOrder : public VXDlgModalT<DlgReportStrategyOrder, WndReportStrategyOrderFrame> {
public:
    static constexpr const wchar_t* kTitle = L"网格策略运行明细";
    static constexpr uint32_t kStyle = VXWndStyle::Framed | VXWndStyle::NoMinimize;

    explicit WndReportStrategyOrder(VXWnd* owner) : VXDlgModalT(owner, kTitle, kStyle) {}

    // Builds the window of strategy `id` over the caller's window, runs it
    // modally and destroys it; its result (1 when it could not be shown).
    static int run(VXUIBase* caller, int32_t id);
};
