/*
 * Gives the panel factory a table pairing each quote panel's type id with a function that makes a
 * new panel. Registering builds no panel; that happens when such a function is called.
 */
#include "QuoteUI/QuotePanels.h"

#include "QuoteUI/DlgReportQuote.h"
#include "QuoteUI/DlgReportQuoteArbitrage.h"
#include "QuoteUI/DlgTReport.h"
#include "VXCtrl/WinDock/UIBaseFactory.h"

void registerQuotePanels() {
    static const UIBaseCreator kCreators[] = {
        {DlgReportQuote::kTypeID, nullptr, []() -> VXUIBase* { return new __NewLife<DlgReportQuote>(); }},
        {DlgReportQuoteArbitrage::kTypeID, nullptr,
         []() -> VXUIBase* { return new __NewLife<DlgReportQuoteArbitrage>(); }},
        {DlgTReport::kTypeID, nullptr, []() -> VXUIBase* { return new __NewLife<DlgTReport>(); }},
    };
    registerUIBases(kCreators);
}
