#pragma once
// The selection of a set of radio buttons. The group and its buttons are members of the
// same dialog; the owner clears the selection before the selected button dies.

class VXButtonView;

class VXRadioGroup {
public:
    // False when the button is already selected (nothing repaints); otherwise the old
    // and the new selection repaint.
    bool select(VXButtonView* button);
    VXButtonView* selected() const { return m_selected; }
    void clear() { m_selected = nullptr; }

private:
    VXButtonView* m_selected = nullptr;  // not owned
};
