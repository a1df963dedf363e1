/*
 * Compiles the template's members here for users of the extern declaration.
 */
#include "Halvane/Controls/CmbPrice2549.h"

template class CmbPriceBaseT<2, 5, 4, 9>;
