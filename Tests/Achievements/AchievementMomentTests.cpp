/*
 * Pins down how a new moment joins the waiting queue, how a moment is written to and read from
 * JSON, and how the inscription on a piece is worded. The queue cases are a table of queue,
 * additions and expected queue, run through one loop. The inscription tests pass in a calendar and
 * a locale, and one of them also changes ICU's process-wide default zone, which a guard object
 * puts back at the end of the scope.
 */
#include <gtest/gtest.h>

#include <unicode/timezone.h>

#include <memory>

#include "Achievements/AchievementMoment.h"
#include "Achievements/PieceInscription.h"
#include "Foundation/Calendar.h"
#include "Foundation/JsonCoding.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace achievementMomentTests {

using Size = AchievementMoment::Size;

// A moment whose texts and piece are named after its id.
AchievementMoment moment(const std::string& id, Size size, bool away, Time earnedAt = 100) {
  // Id "n" gives title "Tn", detail "Dn" and piece "pn", so a merged moment in the expected values
  // shows which part came from where.
  return {id, "T" + id, "D" + id, size, {"p" + id}, earnedAt, away};
}

// Takes the queue by value because enqueue changes it in place; the case's own data stays as it
// was. Moments are added one at a time, so each sees the result of the one before.
std::vector<AchievementMoment> enqueued(std::vector<AchievementMoment> queue,
                                        const std::vector<AchievementMoment>& moments) {
  for (const AchievementMoment& next : moments) AchievementMoment::enqueue(next, queue);
  return queue;
}

struct EnqueueCase {
  const char* name;
  std::vector<AchievementMoment> queue;
  std::vector<AchievementMoment> added;
  std::vector<AchievementMoment> expected;
};

// A small moment merges into a small last one when at least two are waiting and both have the same
// away flag; a lone waiting moment is left as it is. Merging joins ids with "+", titles with " and
// " and details with "; ", and keeps the later instant: 300 and 200 give 300.
TEST(AchievementMomentEnqueue, FoldsSmallRunsAndSumsUpAwayFloods) {
  const auto s = Size::small;
  const auto m = Size::medium;
  const auto b = Size::big;
  const auto l = Size::legendary;
  // Rising instants make it visible which one a summary has kept.
  const AchievementMoment a1 = moment("1", b, true, 10);
  const AchievementMoment a2 = moment("2", b, true, 20);
  const AchievementMoment a3 = moment("3", b, true, 30);
  const AchievementMoment a4 = moment("4", b, true, 40);
  // Four away moments fill the queue's allowance: the next away one starts a summary,
  // "away-more-5" titled "And 1 more", and the one after is folded in, giving "away-more-5+6" and
  // "And 2 more". A moment that is not away is still appended as usual.
  const std::vector<AchievementMoment> fourAway = {a1, a2, a3, a4};
  // A summary's running count lives only in its title, so several cases feed in odd titles. "And
  // +41   more" reads as 41 and becomes 42, -5 becomes -4, and a missing count or one beyond 64
  // bits counts as 1 and becomes 2. The largest 64-bit count stays where it is. The case with two
  // small away moments shows that the small rule comes before the summary rule: the title turns
  // into "And 1 more and T6" and not "And 2 more".
  const EnqueueCase cases[] = {
      {"empty queue: appended", {}, {moment("n", s, false)}, {moment("n", s, false)}},
      {"one small waiting: appended, not merged",
       {moment("a", s, false)},
       {moment("n", s, false)},
       {moment("a", s, false), moment("n", s, false)}},
      {"two small not away: merged",
       {moment("a", b, false), moment("b", s, false, 300)},
       {moment("n", s, false, 200)},
       {moment("a", b, false), {"b+n", "Tb and Tn", "Db; Dn", s, {"pb", "pn"}, 300, false}}},
      {"merged moments take the later instant, the new one's when equal",
       {moment("a", b, false), moment("b", s, false, 300)},
       {moment("n", s, false, 400)},
       {moment("a", b, false), {"b+n", "Tb and Tn", "Db; Dn", s, {"pb", "pn"}, 400, false}}},
      {"small away after small not away: appended",
       {moment("a", b, false), moment("b", s, true)},
       {moment("n", s, false)},
       {moment("a", b, false), moment("b", s, true), moment("n", s, false)}},
      {"medium after small: appended",
       {moment("a", b, false), moment("b", s, false)},
       {moment("n", m, false)},
       {moment("a", b, false), moment("b", s, false), moment("n", m, false)}},
      {"six big away moments: four, a summary, a fold",
       {},
       {a1, a2, a3, a4, moment("5", b, true, 50), moment("6", b, true, 60)},
       {a1, a2, a3, a4, {"away-more-5+6", "And 2 more", "T5, T6", b, {"p5", "p6"}, 60, true}}},
      {"not away after four away: appended",
       fourAway,
       {moment("n", b, false)},
       {a1, a2, a3, a4, moment("n", b, false)}},
      {"a summary keeps the largest size",
       {a1, a2, a3, a4, {"away-more-5", "And 1 more", "T5", m, {"p5"}, 50, true}},
       {moment("6", l, true, 45)},
       {a1, a2, a3, a4, {"away-more-5+6", "And 2 more", "T5, T6", l, {"p5", "p6"}, 50, true}}},
      {"small away after a small summary joins by the small rule",
       fourAway,
       {moment("5", s, true, 50), moment("6", s, true, 60)},
       {a1, a2, a3, a4, {"away-more-5+6", "And 1 more and T6", "T5; D6", s, {"p5", "p6"}, 60, true}}},
      {"last away but no summary: a new summary",
       {a1, a2, a3, {"x+y", "Tx and Ty", "Dx; Dy", s, {"px", "py"}, 40, true}},
       {moment("n", m, true, 50)},
       {a1, a2, a3, {"x+y", "Tx and Ty", "Dx; Dy", s, {"px", "py"}, 40, true},
        {"away-more-n", "And 1 more", "Tn", m, {"pn"}, 50, true}}},
      {"a summary's count read from its title",
       {a1, a2, a3, a4, {"away-more-x", "And  +41   more", "Tx", b, {}, 50, true}},
       {moment("n", b, true, 60)},
       {a1, a2, a3, a4, {"away-more-x+n", "And 42 more", "Tx, Tn", b, {"pn"}, 60, true}}},
      {"a title without a count counts one",
       {a1, a2, a3, a4, {"away-more-x", "And more", "Tx", b, {}, 50, true}},
       {moment("n", b, true, 60)},
       {a1, a2, a3, a4, {"away-more-x+n", "And 2 more", "Tx, Tn", b, {"pn"}, 60, true}}},
      {"a count beyond 64 bits is no count",
       {a1, a2, a3, a4, {"away-more-x", "And 9223372036854775808 more", "Tx", b, {}, 50, true}},
       {moment("n", b, true, 60)},
       {a1, a2, a3, a4, {"away-more-x+n", "And 2 more", "Tx, Tn", b, {"pn"}, 60, true}}},
      {"the largest count does not overflow",
       {a1, a2, a3, a4, {"away-more-x", "And 9223372036854775807 more", "Tx", b, {}, 50, true}},
       {moment("n", b, true, 60)},
       {a1, a2, a3, a4, {"away-more-x+n", "And 9223372036854775807 more", "Tx, Tn", b, {"pn"}, 60, true}}},
      {"a negative count",
       {a1, a2, a3, a4, {"away-more-x", "And -5 more", "Tx", b, {}, 50, true}},
       {moment("n", b, true, 60)},
       {a1, a2, a3, a4, {"away-more-x+n", "And -4 more", "Tx, Tn", b, {"pn"}, 60, true}}},
  };
  for (const EnqueueCase& c : cases) {
    EXPECT_EQ(enqueued(c.queue, c.added), c.expected) << c.name;
  }
}

TEST(AchievementMomentJson, RoundTripsAndRequiresEveryKey) {
  // The quarter second has an exact binary form, so the number survives the round trip unchanged.
  const AchievementMoment written{"ship-it", "Ship It", "Your first push", Size::big, {"bed", "mat"}, 731325600.25, false};
  const Json encoded = json::encode(written);
  // Compared as text, which fixes the key names, their alphabetical order and the size being
  // stored as the number 2 for big. Moments already saved depend on these.
  EXPECT_EQ(json::write(encoded),
            R"({"detail":"Your first push","earnedAt":731325600.25,"id":"ship-it","pieceIDs":["bed","mat"],)"
            R"("size":2,"title":"Ship It","whileYouWereAway":false})");
  EXPECT_EQ(json::decode<AchievementMoment>(encoded).value(), written);
  for (const char* key : {"id", "title", "detail", "size", "pieceIDs", "earnedAt", "whileYouWereAway"}) {
    // A fresh copy for each round, so exactly one key is missing at a time.
    Json missing = encoded;
    missing.erase(key);
    EXPECT_FALSE(json::decode<AchievementMoment>(missing)) << key;
  }
  Json badSize = encoded;
  // Big is written as 2 and legendary is the one size above it, so 4 matches no size and decoding
  // must fail instead of picking a nearby one.
  badSize["size"] = 4;
  EXPECT_FALSE(json::decode<AchievementMoment>(badSize));
  Json badPieces = encoded;
  // One element of the wrong type fails the whole moment; it is not dropped from the list.
  badPieces["pieceIDs"] = Json::array({"bed", 3});
  EXPECT_FALSE(json::decode<AchievementMoment>(badPieces));
}

// Sets ICU's default zone for the life of the value, then puts the old one back.
class IcuDefaultZone {
 public:
  // createDefault returns a new object that the caller owns, hence the unique_ptr.
  explicit IcuDefaultZone(const char* identifier) : saved_(icu::TimeZone::createDefault()) {
    // adoptDefault takes ownership of the new zone, so it must not be deleted here.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(identifier));
  }
  // setDefault copies the zone it is given, so `saved_` still frees its own object afterwards.
  ~IcuDefaultZone() { icu::TimeZone::setDefault(*saved_); }

 private:
  std::unique_ptr<icu::TimeZone> saved_;
};

const Achievement shipIt{"ship-it", "Ship It", "Push code", "Your first push", false, true, Size::big,
                         {"bed"}, Achievement::Condition::atLeast(1, Achievement::Metric::pushes)};

// 9 March 2024, 12:00 UTC.
const Time ninthOfMarchNoon = TimeBase::fromUnixSeconds(1709985600);

TEST(PieceInscription, WritesTheDateInTheLocalesOrder) {
  // Noon in UTC keeps the date well away from midnight, so these cases differ by locale alone.
  const Calendar calendar(TimeZone::utc(), WeekendRule::saturdayAndSunday());
  const EarnedAchievement earned{"ship-it", ninthOfMarchNoon, "Your first push", false};
  struct Case {
    const char* locale;
    const char* text;
  };
  const Case cases[] = {
      {"en_US", "Earned March 9 · Ship It · Your first push"},
      {"en_GB", "Earned 9 March · Ship It · Your first push"},
      {"de_DE", "Earned 9. März · Ship It · Your first push"},
  };
  for (const Case& c : cases) EXPECT_EQ(PieceInscription::text(earned, &shipIt, calendar, c.locale), c.text) << c.locale;
}

TEST(PieceInscription, LeavesOutEmptyPartsAndMarksAwayWork) {
  const Calendar calendar(TimeZone::utc(), WeekendRule::saturdayAndSunday());
  // An empty detail drops out together with its separator, and the away flag adds a closing part
  // of its own.
  const EarnedAchievement away{"ship-it", ninthOfMarchNoon, "", true};
  EXPECT_EQ(PieceInscription::text(away, &shipIt, calendar, "en_GB"),
            "Earned 9 March · Ship It · from work before Lumbra");
  // With no achievement to look up there is no title either, and the date stands alone.
  const EarnedAchievement bare{"gone", ninthOfMarchNoon, "", false};
  EXPECT_EQ(PieceInscription::text(bare, nullptr, calendar, "en_GB"), "Earned 9 March");
  Achievement untitled = shipIt;
  untitled.title.clear();
  EXPECT_EQ(PieceInscription::text({"ship-it", ninthOfMarchNoon, "Pushed", false}, &untitled, calendar, "en_GB"),
            "Earned 9 March · Pushed");
  // An infinite instant has no date. The word "Earned" stays and the remaining parts follow it.
  EXPECT_EQ(PieceInscription::text({"x", std::numeric_limits<double>::infinity(), "Pushed", false}, nullptr, calendar,
                                   "en_GB"),
            "Earned · Pushed");
}

TEST(PieceInscription, UsesTheCalendarsZoneNotIcusDefault) {
  // 00:30 on 10 March in Berlin is still the evening of 9 March in Los Angeles.
  const IcuDefaultZone losAngeles("America/Los_Angeles");
  const Calendar berlin(TimeZone::named("Europe/Berlin").value(), WeekendRule::saturdayAndSunday());
  // 23:30 UTC is 00:30 on the 10th in Berlin (UTC+1) but 15:30 on the 9th in Los Angeles (UTC-8).
  // With ICU's default set to Los Angeles, a formatter that ignored the calendar would print March
  // 9.
  const Time justAfterMidnight = TimeBase::fromUnixSeconds(1710027000);  // 2024-03-09T23:30:00Z
  const EarnedAchievement earned{"ship-it", justAfterMidnight, "", false};
  EXPECT_EQ(PieceInscription::text(earned, &shipIt, berlin, "en_US"), "Earned March 10 · Ship It");
  EXPECT_EQ(PieceInscription::text(earned, &shipIt, berlin, "de_DE"), "Earned 10. März · Ship It");

  const Calendar losAngelesCalendar(TimeZone::named("America/Los_Angeles").value(), WeekendRule::saturdayAndSunday());
  // The opposite check: in Tokyo the same instant is 08:30 on the 10th, so March 9 can come only
  // from the calendar. This guard is destroyed before the first one, so the defaults are put back
  // in reverse order and the original zone ends up restored.
  const IcuDefaultZone tokyo("Asia/Tokyo");
  EXPECT_EQ(PieceInscription::text(earned, &shipIt, losAngelesCalendar, "en_US"), "Earned March 9 · Ship It");
}

}  // namespace achievementMomentTests
}  // namespace
}  // namespace vessamire
