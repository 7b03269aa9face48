// A time zone: an IANA zone of the system's zone database (/usr/share/zoneinfo,
// kept current by tzdata, read through the date library) or a fixed offset from
// UTC. It answers the offset at an instant, the local date and time of an
// instant and the instant of a local date and time. ICU's own zone data never
// reaches these answers: ICU ships an older copy that is wrong for zones whose
// rules changed since (Mexico City, Cairo).
//
// Instants are Time values (seconds since 2001). Only finite instants within
// `TimeZone::Limits::instantMagnitude` seconds of 2001 (about 31,000 years) have
// local fields; others give none. Past the last transition written in a zone's
// file (2037 in Debian's), the rule at the file's end (a POSIX TZ string) goes
// on giving daylight saving. A zone value is cheap to copy and safe to use from
// any thread.
//
//   auto zone = TimeZone::named("America/New_York");   // error when unknown
//   if (zone) auto local = zone->localDateTime(now);
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Expected.h"
#include "Foundation/Time.h"

namespace date {
class time_zone;
}

namespace vessamire {

// A wall-clock date and time. As an answer its fields are in range and
// `fraction` is the part of the second in [0, 1). As a question the fields are
// combined arithmetically, as lenient calendars do: month 13 is January of the
// next year, day 0 the last day of the month before, hour 24 the next midnight.
struct LocalDateTime {
  long long year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  double fraction = 0;

  bool operator==(const LocalDateTime&) const = default;
};

// Which instant a local time means when the zone's clock skipped it (spring
// forward) or showed it twice (fall back): the earlier or the later reading.
enum class LocalTimeChoice { earlier, later };

// What a zone's clock did at a local time.
enum class LocalTimeKind { unique, skipped, repeated };

enum class TimeZoneError {
  unknownIdentifier,    // no such zone in the system's database
  databaseUnavailable,  // the database or the zone's file could not be read
};

class TimeZone {
 public:
  struct Limits {
    double instantMagnitude;
    long long yearMagnitude;
    static const Limits standard;
  };
  // The rule that goes on past a zone file's last transition (opaque).
  struct Tail;

  // The zone of that IANA identifier ("Europe/Paris", "UTC", "US/Eastern").
  [[nodiscard]] static Expected<TimeZone, TimeZoneError> named(std::string_view identifier);
  // A zone always this many seconds east of UTC; none beyond 18 hours. Its
  // identifier is "GMT" for 0, else like "GMT+0530" or "GMT-0800".
  [[nodiscard]] static std::optional<TimeZone> fixed(int offsetSeconds);
  // UTC, which needs no database.
  static TimeZone utc();

  const std::string& identifier() const { return identifier_; }

  // Seconds east of UTC at the instant, daylight saving included.
  std::optional<int> offset(Time instant) const;
  // Whether the zone observes daylight saving at the instant (false when none).
  bool isDaylightSavingTime(Time instant) const;
  std::optional<LocalDateTime> localDateTime(Time instant) const;
  // The instant the local date and time names in this zone; a skipped or
  // repeated local time is resolved by `choice`. The fraction is carried over.
  std::optional<Time> instant(const LocalDateTime& local,
                              LocalTimeChoice choice = LocalTimeChoice::earlier) const;
  std::optional<LocalTimeKind> kind(const LocalDateTime& local) const;

  bool operator==(const TimeZone& other) const {
    return zone_ == other.zone_ && fixedOffset_ == other.fixedOffset_ && identifier_ == other.identifier_;
  }

 private:
  TimeZone(std::string identifier, const date::time_zone* zone, int fixedOffset,
           std::shared_ptr<const Tail> tail = nullptr)
      : identifier_(std::move(identifier)), zone_(zone), fixedOffset_(fixedOffset), tail_(std::move(tail)) {}

  struct Info {
    int offset;
    bool daylightSaving;
  };
  std::optional<Info> info(long long unixSeconds) const;

  struct Reading {
    long long first;   // seconds since 1970 of the earlier reading
    long long second;  // of the later one (equal to first when unique)
    LocalTimeKind kind;
  };
  std::optional<Reading> read(const LocalDateTime& local) const;

  std::string identifier_;
  const date::time_zone* zone_;  // none for a fixed offset; owned by the database, never freed
  int fixedOffset_;
  std::shared_ptr<const Tail> tail_;  // the rule past the file's last transition, when it has one
};

}  // namespace vessamire
