#pragma once
// The X server's Caps Lock, for the on-screen keyboard: its state read from the
// keyboard's locked modifiers, and toggled by a faked press and release of the
// Caps Lock key (XTest), as a user's key would.

#include <memory>

#include "Halvane/Controls/PasswordKeyboard.h"

// Null when no X display can be opened.
std::unique_ptr<PasswordKeyboard::CapsLock> makeSystemCapsLock();
