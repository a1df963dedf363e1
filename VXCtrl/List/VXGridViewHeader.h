#pragma once
// The grid with its column header that the report grids derive from: the header layer
// over the plain grid, compiled once (VXGridViewHeader.cpp) rather than in every user.

#include "VXCtrl/List/VXGridView.h"
#include "VXCtrl/List/VXGridViewHeaderT.h"

extern template class VXGridViewHeaderT<VXGridView>;

class VXGridViewHeader : public VXGridViewHeaderT<VXGridView> {
public:
    using VXGridViewHeaderT<VXGridView>::VXGridViewHeaderT;
};
