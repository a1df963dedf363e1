#pragma once
// The one door through which an order request becomes a running smart order:
// it completes the request (cancel-pending flag, watch-list entry, automatic
// split, price), builds the root for the selected account or group, starts
// it under its root lock and hands the started root to its owner. No state;
// any thread. The confirmation step of the position grids' quick actions
// asks the windows above through TradeOrderHooks.

#include <cstdint>
#include <memory>

#include "Trade/VXTrade/Order/InsertOrderInfo.h"

class ArbPosKeyView;
class ArbSmartOrder;
class RootSmartOrderBase;
class VXUIBase;

class TradeOrders {
public:
    static constexpr const wchar_t* kStartFailedText = L"下单失败";

    // Completes the request in place: the cancel-pending flag ("t11", off for
    // a month roll), the automatic split when the request has no split and a
    // price type, then the price. False (after one error record) when the
    // price cannot be resolved.
    static bool initInfo(InsertOrderInfoEx& request, uint32_t logType);
    // The started root, empty on failure. A root that failed after sending
    // exchange orders is filed and saved all the same, its error bit set, so
    // that they can be seen and stopped; the answer is still empty. Either
    // way the instrument then goes on the default watch list ("t1").
    static std::shared_ptr<RootSmartOrderBase> startOrder(InsertOrderInfoEx& request, uint32_t logType);
    // A spread order (the priority variant when the request names a leg),
    // started and filed with the spread registry; empty when it did not start.
    static std::shared_ptr<ArbSmartOrder> startOrder(ArbInsertOrderInfoEx& request);
    // A leg repair order (3340 completes a missing leg, 3341 closes a leg
    // that runs ahead) of one account against a spread position.
    static std::shared_ptr<RootSmartOrderBase> startOrder(InsertOrderInfoEx& request, const ArbPosKeyView* position,
                                                          uint32_t logType);
    // The quick actions' start: the price, the confirmation by log type
    // ("t9" says whether to ask), then startOrder; true when a root started.
    // Failures are shown in error boxes on `panel`.
    static bool startOrderConfirm(VXUIBase* panel, InsertOrderInfoEx& request, uint32_t logType);

    // The title of the central confirmation of a log type; null for a log
    // type confirmed otherwise or not at all.
    static const wchar_t* confirmTitle(uint32_t logType);

private:
    // The starts under the holding of their records; the public starts add
    // the watch-list entry after them.
    static std::shared_ptr<RootSmartOrderBase> startHeld(InsertOrderInfoEx& request, uint32_t logType);
    static std::shared_ptr<RootSmartOrderBase> startRepairHeld(InsertOrderInfoEx& request,
                                                               const ArbPosKeyView* position, uint32_t logType);
    static std::shared_ptr<RootSmartOrderBase> startGroupOrder(InsertOrderInfoEx& request, uint32_t logType);
    // The "t1" entry of an order's instrument. Called once its requests have
    // left: the list's lock is the quote sheet's, and the order does not wait on it.
    static void addToWatchList(const CodeKey& code);
    // Appends order entry's split, sized by the instrument's order limit.
    static void addSystemSplit(InsertOrderInfoEx& request);
};
