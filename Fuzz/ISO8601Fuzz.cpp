// The ISO 8601 date-time reader: a time it reads is finite and within the
// four-digit years, the fractional form lies within a second after the
// same text without its fraction, and the time written back in UTC (by an
// independent civil-date formatter) reads back to the same whole second.
#include <cmath>
#include <cstdio>
#include <string>

#include "Foundation/Time.h"
#include "FuzzSupport.h"

namespace {
namespace iso8601Fuzz {

using namespace vessamire;

// "YYYY-MM-DDTHH:MM:SSZ" of whole Unix seconds (years 0 to 9999).
std::string utcText(long long unixSeconds) {
  long long days = unixSeconds / 86400;
  long long rest = unixSeconds % 86400;
  if (rest < 0) {
    rest += 86400;
    days -= 1;
  }
  // Civil date from days since 1970 (proleptic Gregorian).
  const long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long dayOfEra = z - era * 146097;
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long mp = (5 * dayOfYear + 2) / 153;
  const long long day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", year, month, day, rest / 3600,
                rest / 60 % 60, rest % 60);
  return buffer;
}

}  // namespace iso8601Fuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace iso8601Fuzz;
  const auto text = fuzz::text(data, size);
  const auto plain = parseInternetDateTime(text, false);
  const auto fractional = parseInternetDateTime(text, true);
  fuzz::check(!(plain && fractional), "a text is plain or fractional, never both");
  const auto either = parseISO8601(text);
  fuzz::check(either == (fractional ? fractional : plain), "parseISO8601 is fractional, then plain");
  if (!either) return 0;
  // A day's offset either way of years 0000 to 9999.
  const Time earliest = TimeBase::fromUnixSeconds(-62167219200.0 - 86400);
  const Time latest = TimeBase::fromUnixSeconds(253402300800.0 + 86400);
  fuzz::check(std::isfinite(*either) && *either >= earliest && *either <= latest, "a time is within the years");

  if (fractional) {
    const size_t dot = text.find('.', 19);
    size_t end = dot + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    const std::string withoutFraction = std::string(text.substr(0, dot)) + std::string(text.substr(end));
    const auto whole = parseInternetDateTime(withoutFraction, false);
    fuzz::check(whole.has_value(), "the text without its fraction reads");
    fuzz::check(*fractional >= *whole && *fractional <= *whole + 1, "the fraction adds less than a second");
  }

  const double unix = std::floor(TimeBase::toUnixSeconds(*either));
  const std::string written = utcText(static_cast<long long>(unix));
  if (written.size() == 20 && written.front() != '-') {  // years before 0000 have no text
    const auto again = parseInternetDateTime(written, false);
    fuzz::check(again.has_value(), "a time written in UTC reads back");
    fuzz::check(*again == TimeBase::fromUnixSeconds(unix), "a time written in UTC keeps its second");
  }
  return 0;
}
