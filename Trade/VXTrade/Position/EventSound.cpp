// Climbs from the trade layer to the application shell on purpose: the books
// request the event sounds of orders and trades themselves, and the shell's
// player is the one place that plays them (the declared cycle of the trade
// library with the hub and the shell, CMakeLists.txt).

#include "Trade/VXTrade/Position/EventSound.h"

#include "Halvane/AudioPlayer.h"

namespace event_sound {

void play(int32_t slot) { AudioPlayer::getInstance().play(slot); }

}  // namespace event_sound
