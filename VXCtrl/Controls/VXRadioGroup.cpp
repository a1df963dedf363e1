/*
 * Moves a single selection between buttons, repainting the old and new ones if visible; null
 * deselects.
 */
#include "VXCtrl/Controls/VXRadioGroup.h"

#include "VXCtrl/Controls/VXButtonView.h"

bool VXRadioGroup::select(VXButtonView* button) {
    if (button == m_selected) return false;
    if (m_selected && m_selected->isVisible()) m_selected->repaint();
    m_selected = button;
    if (button && button->isVisible()) button->repaint();
    return true;
}
