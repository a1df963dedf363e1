#pragma once
// Mutable views of the configuration layer: arrays of arrays, as the settings
// files write their records ("Login.json" "c10" and "c12").

#include "VXUtility/Json/JValueMut.h"

struct JConfigMut {
    class JConfigArrMut : public JArrMut {
    public:
        using JArrMut::JArrMut;
        explicit JConfigArrMut(const JArrMut& array) : JArrMut(array.store(), array.node()) {}

        // Appends an empty array and returns it; an empty view when this is
        // not an array.
        JConfigArrMut addArr();
    };
};
