#pragma once
// Every kind of button, for code that uses several.

#include "VXCtrl/Controls/ButtonClose.h"
#include "VXCtrl/Controls/ButtonGlyphs.h"
#include "VXCtrl/Controls/ButtonImage.h"
#include "VXCtrl/Controls/ButtonSpin.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonRadioView.h"
#include "VXCtrl/Controls/VXCheckBoxView.h"
