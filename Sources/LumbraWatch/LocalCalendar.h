// The user's calendar for the game's days and the room's light: the zone
// TZ names (with or without its leading ":"), else the one /etc/localtime
// links to, else UTC; weeks end on Saturday and Sunday.
#pragma once

#include "Foundation/Calendar.h"
#include "Foundation/Environment.h"

namespace vessamire::watch {

Calendar localCalendar(const Environment& environment);

}  // namespace vessamire::watch
