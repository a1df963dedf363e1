#pragma once
// The JSON wrapper: documents, read-only and mutable views.

#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"
