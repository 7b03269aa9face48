#include "Achievements/PieceInscription.h"

#include <vector>

#include "Foundation/Calendar.h"
#include "Foundation/LocalDateFormat.h"

namespace vessamire {

namespace {

constexpr std::string_view separator = " \xC2\xB7 ";  // U+00B7 MIDDLE DOT between spaces

}  // namespace

std::string PieceInscription::text(const EarnedAchievement& earned, const Achievement* achievement,
                                   const Calendar& calendar, std::string_view localeIdentifier) {
  // The local fields come from the calendar's zone; ICU only puts the day
  // and the month's name in the locale's order.
  std::string date;
  if (const auto local = calendar.components(earned.earnedAt)) date = formatLocalDateTime(*local, localeIdentifier, "MMMMd");
  std::vector<std::string> parts;
  parts.push_back(date.empty() ? std::string("Earned") : "Earned " + date);
  if (achievement != nullptr && !achievement->title.empty()) parts.push_back(achievement->title);
  if (!earned.detail.empty()) parts.push_back(earned.detail);
  if (earned.whileYouWereAway) parts.push_back("from work before Lumbra");

  std::string inscription;
  for (const std::string& part : parts) {
    if (!inscription.empty()) inscription.append(separator);
    inscription.append(part);
  }
  return inscription;
}

}  // namespace vessamire
