#pragma once
// The speed test of the login window ("网络测速"): every front of every trade
// server is probed, the answers are listed as they arrive with a grade of
// their latency, and a click on a row pins that address as its server's
// chosen address (a click on the pinned row unpins it). When the dialog
// closes the probe answers are dropped and the form selects the chosen
// row's server. UI thread only; the probe threads only add answers to the
// trade servers' list, which the grid reads under its lock once a second.
//
// Crossing: the grid's columns are a column layout of the main frame
// (HeaderData, Halvane/Frame), which every grid of the program shares; the
// login window opens before the main frame exists but uses none of it beyond
// that layout.

#include <memory>
#include <vector>

#include "Halvane/Configure/TradeServerInfo/TradeServerInfo.h"
#include "Halvane/Data/HeaderData.h"
#include "Halvane/Login/DlgModalBase.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXHeaderFieldsLoaderT.h"
#include "VXCtrl/List/VXListViewHover.h"

class DlgTradePing : public DlgModalBase {
public:
    static constexpr const wchar_t* kTitle = L"网络测速";
    static constexpr int kRepaintTimer = 1;
    static constexpr UINT kRepaintMs = 1000;

    // The grid's default columns.
    struct GridFieldList {
        static constexpr const char* kList =
            "交易站点,1,180,1,2,1|服务器地址,2,338,1,2,1|网络状况,3,88,1,2,1|优选,4,68,1,2,1|";
    };
    static constexpr const char* GridFields = GridFieldList::kList;

    // The grade of a latency in milliseconds (compared unsigned: a failed
    // measurement, -1, is the slowest).
    static const wchar_t* grade(int latencyMs);

    using GridBase = VXHeaderFieldsLoaderT<VXHeaderCtrlDataT<VXListViewHover<VXGridViewHeader>, HeaderData>, GridFieldList>;

    class GridInfo : public GridBase {
    public:
        // One probe answer.
        struct RowData {
            TradeServerInfoPtr server;
            CTPAddrPtr addr;
        };

        explicit GridInfo(DlgTradePing* dlg);

        // The chosen row: set at opening from the form's server.
        void setChosen(TradeServerInfoPtr server, CTPAddrPtr addr);
        const TradeServerInfoPtr& chosenServer() const { return m_chosenServer; }
        const CTPAddrPtr& chosenAddr() const { return m_chosenAddr; }
        // A click on a row: pins or unpins its address.
        void clickRow(int32_t row);
        // Every column, the visible ones first in display order.
        const HeaderData& header() const { return *this; }

        int32_t getRowCount() override;
        std::shared_ptr<void> getRowData(VXListRowContext& row) override;
        void drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override;
        void onRowClicked(VXListRowContext& ctx, POINT pt, MouseInfo* info) override;

    private:
        TradeServerInfoPtr m_chosenServer;
        CTPAddrPtr m_chosenAddr;
    };

    // `server`: the server selected in the login form (may be empty).
    DlgTradePing(VXWnd* owner, const TradeServerInfoPtr& server);

    // Starts a probe pass, runs the dialog; the chosen row's server after it
    // closed (empty when no row is chosen).
    TradeServerInfoPtr runPing();

    GridInfo& grid() { return m_grid; }
    VXButtonView& okButton() { return m_ok; }
    VXButtonView& pingButton() { return m_ping; }

    void onButtonClicked(VXButtonView* button) override;
    void onSize() override;
    void onWndCreated() override;
    void onWndClosed(int result) override;
    void onTimer(int id) override;

private:
    GridInfo m_grid{this};
    VXButtonText<ButtonBorderRadiusView> m_ok{nullptr, this};
    VXButtonText<ButtonBorderRadiusView> m_ping{nullptr, this};
};
