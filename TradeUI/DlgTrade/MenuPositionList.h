#pragma once
// The close-type menu of the three-key panel: one process-wide pop-up menu
// listing positions as "平多仓" (long) and "平空仓" (short). The panel that
// fills it last is its listener and hears the row click; a panel going away
// calls releaseListener, which closes the menu and forgets it, so a click
// never reaches a destroyed panel. UI thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "VXCtrl/Menu/VXMenuView.h"

class PosInfoBase;
class VXUITheme;
class VXWnd;

// "平多仓" for a long position ('0'), "平空仓" for a short one ('1'); another
// direction writes a record and gives the empty text.
const wchar_t* getCloseTypeName(char direction);

class MenuPositionList : public VXMenuView {
public:
    using Positions = std::vector<std::shared_ptr<PosInfoBase>>;

    static MenuPositionList& getInstance();

    // Takes the list over, re-targets the listener and pops up at the cursor
    // over the owner's window.
    void setPositions(Positions positions, VXWnd* owner, VXListView::INotify* listener);
    // The position of a row; none (after a record) out of range.
    std::shared_ptr<PosInfoBase> getPosition(int32_t row) const;
    // Forgets a listener that is going away, closing the menu when it was its.
    void releaseListener(VXListView::INotify* listener);
    VXListView::INotify* listener() const { return m_listener; }

    int32_t getRowCount() override { return static_cast<int32_t>(m_positions.size()); }
    int32_t getMaxTextWidth(VXFontRes* font) override;
    const wchar_t* getItemText(int32_t row, wchar_t* buffer, int32_t capacity) override;

private:
    // The menu hears its own clicks and passes them to the current listener.
    class Relay : public VXListView::INotify {
    public:
        explicit Relay(MenuPositionList& menu) : m_menu(menu) {}
        void onListViewRowClicked(VXListView* list, int32_t row, POINT pt) override;

    private:
        MenuPositionList& m_menu;
    };

    MenuPositionList();

    Relay m_relay{*this};
    Positions m_positions;
    VXListView::INotify* m_listener = nullptr;  // the panel that filled it, not owned
    const VXUITheme* m_theme;                   // current when built
};
