// The one-line inscription under a furniture piece an achievement gave:
// "Earned 9 March · Ship It · Your first push". The day and the full month
// name are written in the locale's order and words, on the local date of the
// calendar handed in (its zone, never the process's or ICU's default zone).
//
//   PieceInscription::text(earned, catalogue.achievement(earned.id), calendar, "en_GB");
#pragma once

#include <string>
#include <string_view>

#include "Achievements/Achievement.h"

namespace vessamire {

class Calendar;

namespace PieceInscription {

// The parts "Earned " and the date; the achievement's title when one is
// given and its title is not empty; the record's detail when not empty;
// "from work before Lumbra" when earned while away; joined by " · ". An
// instant the calendar cannot place (not finite, or beyond its years) leaves
// the date out, so the first part reads "Earned".
std::string text(const EarnedAchievement& earned, const Achievement* achievement, const Calendar& calendar,
                 std::string_view localeIdentifier);

}  // namespace PieceInscription

}  // namespace vessamire
