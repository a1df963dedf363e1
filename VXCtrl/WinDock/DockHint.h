#pragma once
// What an empty dock shows: a grey two-line hint in a dashed rounded outline, telling
// the user where panels come from. A panel child covers it.

#include "Platform/UI/WinTypes.h"

class VXDC;

void paintDockHint(VXDC& dc, const RECT& dock, int dpi);
