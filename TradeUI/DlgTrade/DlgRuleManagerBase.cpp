#include "TradeUI/DlgTrade/DlgRuleManagerBase.h"

void DlgRuleManagerBase::setCompact(bool compact) {
    if (compact == m_compact) return;
    m_compact = compact;
    layout();
    repaint();
}
