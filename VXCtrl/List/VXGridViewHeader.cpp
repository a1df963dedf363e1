/*
 * Compiles the header layer over the plain grid once, for every user.
 */
#include "VXCtrl/List/VXGridViewHeader.h"

template class VXGridViewHeaderT<VXGridView>;
