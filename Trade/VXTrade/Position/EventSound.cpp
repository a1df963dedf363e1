#include "Trade/VXTrade/Position/EventSound.h"

namespace event_sound {

void play(int32_t slot) {
    // The application shell's player arrives with the shell; until then the
    // request goes nowhere.
    (void)slot;
}

}  // namespace event_sound
