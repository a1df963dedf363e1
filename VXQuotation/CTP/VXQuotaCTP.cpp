#include "VXQuotation/CTP/VXQuotaCTP.h"

VXQuotaCTP& VXQuotaCTP::getInstance() {
    static VXQuotaCTP instance;
    return instance;
}
