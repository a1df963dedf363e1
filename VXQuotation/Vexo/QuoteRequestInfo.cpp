/*
 * Default handling for quote requests: parsers come from the given cache, and a failure is only
 * asserted unless a subclass stores it.
 */
#include "VXQuotation/Vexo/QuoteRequestInfo.h"

#include "Include/VXLog.h"
#include "VXQuotation/Vexo/Parser/DynParserCache.h"

DynPackageParser* QuoteRequestInfo::getParser(DynParserCache& cache, int package) { return cache.get(package); }

void QuoteRequestInfo::onError(uint32_t, std::wstring_view) { VX_ASSERT_FAIL(); }

void QuoteRequestInfoCallBackBase::onError(uint32_t code, std::wstring_view text) {
    if (code == 0) VX_ASSERT_FAIL();
    // A later error overwrites an earlier one.
    m_errorCode = code;
    m_errorText.assign(text);
}
