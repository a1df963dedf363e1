/*
 * Shows a grid of server addresses that have answered a latency probe and lets the user pin one.
 * The rows are not stored here: the grid asks the TradeServers singleton for its count and
 * entries, and a timer repaints it while probes are running. A click changes the grid's own choice
 * and writes it to the server object at once. runPing ties the order together: start probing, run
 * the dialog, save the configuration, then report the chosen server.
 */
#include "Halvane/Login/DlgTradePing.h"

#include <algorithm>
#include <mutex>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXUtility/Json/Json.h"

namespace {
// Sizes in 96-DPI units.
constexpr int kMargin = 8, kButtonW = 80, kButtonH = 26;
constexpr UINT kLeft = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
constexpr UINT kCentre = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
}  // namespace

const wchar_t* DlgTradePing::grade(int latencyMs) {
    // The bounds are exclusive and tested in rising order, so 9 is 很快, 10 is 快, 50 is 一般 and 200
    // is 很慢.
    const unsigned ms = static_cast<unsigned>(latencyMs);
    if (ms < 10) return L"很快";
    if (ms < 50) return L"快";
    if (ms < 100) return L"一般";
    if (ms < 200) return L"较慢";
    return L"很慢";
}

DlgTradePing::GridInfo::GridInfo(DlgTradePing* dlg) : GridBase(nullptr, nullptr) {
    (void)dlg;
    if (VXUITheme* theme = getCurrentTheme()) setListStyle(&theme->list);
}

void DlgTradePing::GridInfo::setChosen(TradeServerInfoPtr server, CTPAddrPtr addr) {
    m_chosenServer = std::move(server);
    m_chosenAddr = std::move(addr);
}

int32_t DlgTradePing::GridInfo::getRowCount() {
    return static_cast<int32_t>(TradeServers::getInstance().getOnlineAddrCount());
}

std::shared_ptr<void> DlgTradePing::GridInfo::getRowData(VXListRowContext& row) {
    auto [server, addr] = TradeServers::getInstance().getOnlineAddr(static_cast<size_t>(std::max(0, row.row)));
    // The count and the entry are fetched in separate calls, so the entry may be gone by now; an
    // empty result then stands for no row.
    if (!server || !addr) return {};
    // The row data shares ownership of the server and address, so both outlive a change of the
    // list while the row is in use.
    return std::make_shared<RowData>(RowData{std::move(server), std::move(addr)});
}

void DlgTradePing::GridInfo::drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) {
    auto* data = static_cast<RowData*>(row.data.get());
    if (!data) {
        VX_ASSERT_FAIL();
        return;
    }
    if (cell.col < 0 || cell.col >= getColCount()) return;
    RECT r = cell.contentRect;
    // Cells are picked by field id, not by position, so the drawing follows a changed column
    // order.
    switch (getColFieldID(cell.col)) {
        case 1:
            if (!data->server->getName().empty()) dc.drawTextW(data->server->getName().c_str(), -1, &r, kLeft);
            break;
        case 2: dc.drawTextW(to_wide(data->addr->text()).c_str(), -1, &r, kLeft); break;
        case 3: dc.drawTextW(grade(data->addr->latency()), -1, &r, kCentre); break;
        case 4:
            // This compares the address objects, not their texts; another object with the same
            // text gets no tick.
            if (data->addr == m_chosenAddr) dc.drawTextW(L"\u2714", -1, &r, kCentre);
            break;
        default: break;
    }
}

void DlgTradePing::GridInfo::onRowClicked(VXListRowContext& ctx, POINT pt, MouseInfo* info) {
    VXListViewHover<VXGridViewHeader>::onRowClicked(ctx, pt, info);
    clickRow(ctx.row);
}

// The grid remembers one choice, but every server keeps its own address. Clicking a row of server
// A and then one of server B leaves A's address set. Clicking A's row again pins it anew instead
// of unpinning it, because the current choice is B's.
void DlgTradePing::GridInfo::clickRow(int32_t row) {
    if (row < 0) return;
    auto [server, addr] = TradeServers::getInstance().getOnlineAddr(static_cast<size_t>(row));
    if (!server || !addr) return;
    if (addr == m_chosenAddr) {
        m_chosenServer.reset();
        m_chosenAddr.reset();
    } else {
        m_chosenServer = server;
        m_chosenAddr = addr;
    }
    // The row's server takes the choice: the address, or none after a second click.
    server->setSelectedAddr(m_chosenAddr ? m_chosenAddr->text() : nullptr);
    repaint();
}

DlgTradePing::DlgTradePing(VXWnd* owner, const TradeServerInfoPtr& server) : DlgModalBase(owner, kTitle, SIZE{}) {
    addChild(&m_grid);
    addChild(&m_ok);
    addChild(&m_ping);
    if (VXUITheme* theme = getCurrentTheme()) {
        m_ok.setButtonStyle(&theme->greyFrameButton);
        m_ping.setButtonStyle(&theme->whiteButton);
    }
    m_ok.setText(L"确定");
    m_ping.setText(L"测速");
    // The server may have no chosen address yet. Then no row is ticked, and runPing returns null
    // unless the user clicks one.
    if (server) m_grid.setChosen(server, server->getSelectedAddr());
}

TradeServerInfoPtr DlgTradePing::runPing() {
    TradeServers::getInstance().startPing();
    // The dialog's result is not used: clickRow has already written the choices to the servers, so
    // closing the dialog does not cancel them.
    run();
    // The chosen addresses go to "Login.json" ("c12") at once.
    Configs::getInstance().saveLogin();
    return m_grid.chosenAddr() ? m_grid.chosenServer() : nullptr;
}

void DlgTradePing::onWndCreated() {
    // The timer belongs to a window, so it is started here and not in the constructor.
    if (VXWnd* w = getWnd()) w->setTimer(this, kRepaintTimer, kRepaintMs);
}

void DlgTradePing::onTimer(int id) {
    if (id == kRepaintTimer) repaint();
}

void DlgTradePing::onWndClosed(int) {
    // The timer is stopped with the same id it was started with, and probing ends with the dialog
    // whichever way it was closed.
    if (VXWnd* w = getWnd()) w->killTimer(this, kRepaintTimer);
    TradeServers::getInstance().stopPing();
}

void DlgTradePing::onButtonClicked(VXButtonView* button) {
    if (button == &m_ok) {
        close(DlgResult::Dismiss);
    } else if (button == &m_ping) {
        TradeServers::getInstance().startPing();
        // The rows belong to the previous pass, so the grid is reset once the new one has started.
        m_grid.resetRows();
    }
}

void DlgTradePing::onSize() {
    const RECT r = getRect();
    // At scale 1 the band is 26 + 3 * 8 = 50 high: a gap of 8 above the buttons, their height of
    // 26, and 16 below them.
    const int bottomBand = Y(kButtonH) + 3 * Y(kMargin);
    const RECT grid{r.left + X(kMargin), r.top + Y(kMargin), r.right - X(kMargin), r.bottom - bottomBand};
    m_grid.setRect(grid);
    const int top = grid.bottom + Y(kMargin);
    m_ok.setRect(RECT{grid.right - X(kButtonW), top, grid.right, top + Y(kButtonH)});
    const int pingRight = grid.right - X(kButtonW) - X(kMargin);
    m_ping.setRect(RECT{pingRight - X(kButtonW), top, pingRight, top + Y(kButtonH)});
}
