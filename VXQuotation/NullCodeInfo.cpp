/*
 * Answers for an instrument that does not exist: one shared object whose getters assert and then
 * return zero or empty text, so a caller still gets a defined value.
 */
#include "VXQuotation/NullCodeInfo.h"

#include "Include/VXLog.h"

const std::shared_ptr<const NullCodeInfo>& NullCodeInfo::instance() {
    // Built on the first call, once even when threads race, and returned by reference without a
    // count change.
    static const std::shared_ptr<const NullCodeInfo> s_null = std::make_shared<const NullCodeInfo>();
    return s_null;
}

// Nobody should ask the null record anything: resolution turns it into an empty handle.
uint8_t NullCodeInfo::getType() const {
    VX_ASSERT_FAIL();
    return 0;
}

std::wstring NullCodeInfo::getTradeName() const {
    VX_ASSERT_FAIL();
    return {};
}

std::wstring NullCodeInfo::getName() const {
    VX_ASSERT_FAIL();
    return {};
}

int NullCodeInfo::getHedgeTypeCount() const {
    VX_ASSERT_FAIL();
    return 0;
}

char NullCodeInfo::getHedgeType(int) const {
    VX_ASSERT_FAIL();
    return 0;
}

int NullCodeInfo::getAccKeyCount() const {
    VX_ASSERT_FAIL();
    return 0;
}
