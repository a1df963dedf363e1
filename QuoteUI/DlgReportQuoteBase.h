#pragma once
// The common part of the quote panels: a quote sheet above a strip of block
// tabs. The panel follows its window group (another panel's instrument brings
// up a tab that holds it), rebuilds its tabs when the user's lists change, and
// keeps the sheet's columns in its layout under "dlgReport". UI thread only.

#include <cstdint>
#include <string>

#include "Halvane/Blocks/BlockBase.h"
#include "Halvane/MsgCenter/VXUIBaseWndMsg.h"
#include "QuoteUI/DlgSheetBlock.h"
#include "VXCtrl/Tab/VXTabCtrlView.h"

class DlgReportQuoteBase : public VXUIBaseWndMsg<VXUIBase, kMsgBlockText, kMsgWatchListsChanged, kMsgSpreadListsChanged,
                                                 kMsgSpreadCodeChanged>,
                           public VXTabCtrlView::INotify {
public:
    // What the panel asks of its tab strip.
    class TabCtrlBase {
    public:
        // The first tab whose block holds the instrument; -1 for none.
        virtual int findTabOfCode(const CodeKey& code, BlockPtr& block) = 0;
        // The block a tab shows; empty for none.
        virtual BlockPtr getTabBlock(int index) = 0;
        // Makes a tab current without the tab-change notice.
        virtual void showTab(int index) = 0;
        // Recounts and lays out the tabs; a current tab past the end becomes the last.
        virtual void rebuild() = 0;
        virtual int currentTab() const = 0;
        virtual int tabCount() = 0;

    protected:
        ~TabCtrlBase() = default;
    };

    static constexpr const char* kLayoutKey = "dlgReport";

    // The sheet takes its default columns from the configuration's field
    // list under headerKey.
    explicit DlgReportQuoteBase(const char* headerKey = DlgSheetBlock_FieldValues::kKey);

    // The strip is the derived panel's member; set once from its constructor.
    void setTabCtrl(TabCtrlBase* tabs) { m_tabs = tabs; }
    DlgSheetBlock& sheet() { return m_sheet; }

    // Brings the instrument into view: in the shown block, else on the first
    // tab that holds it; nothing when no tab does.
    void showCodeKey(const CodeKey& code);
    // After every reload of the sheet.
    virtual void onSheetReloaded() {}
    virtual RECT getTabRect() = 0;

    void onTabChanged(VXTabCtrlView* view, int index) override;
    void onUserWndMsg(uint32_t id, const void* payload) override;
    void loadLayout(const JObj& obj) override;
    void saveLayout(JObjMut& obj) override;
    SIZE getSize(int32_t width, int32_t height) override;
    void onSize() override;

protected:
    float scale() const;
    // After the tabs were rebuilt: the tab that names the shown block becomes
    // current, and a shown block that is gone gives way to the current tab's.
    void followShownBlock();
    // The sheet's and the strip's rects, each set only when it changed.
    void placeChild(VXUIBase& child, const RECT& rect);
    virtual VXUIBase& tabView() = 0;
    // The tab strip along the bottom, 30 units high, ending 136 units before
    // the right edge (the room of the add button).
    RECT stripRect();
    // The add button's place beside the strip: 8 units from the strip and
    // from the edge, 20 units high, centred in the strip's height.
    RECT stripButtonRect();
    // The row beside the strip filled as the strip, and the strip's top line
    // carried on to the right edge.
    void paintStripRow(VXDC& dc, const TabStyle* style);

private:
    DlgSheetBlock m_sheet{this, this};
    TabCtrlBase* m_tabs = nullptr;  // the derived panel's member
};
