/*
 * Turns local date fields into localized text by reading them as a UTC instant and formatting that
 * instant in GMT. formatLocalDateTime takes its formatter from a cache kept per thread, which
 * builds one on the first request for a locale and skeleton. monthName goes the same way with a
 * made-up date. When the fields give no instant or ICU gives no formatter, the result is an empty
 * string.
 */
#include "Foundation/LocalDateFormat.h"

#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <map>
#include <memory>

namespace vessamire {

namespace {

icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// A formatter of the locale's pattern for the skeleton, in GMT with a purely
// Gregorian calendar, so the local fields it is handed come out unchanged.
std::unique_ptr<icu::SimpleDateFormat> makeFormatter(const std::string& localeIdentifier,
                                                     std::string_view skeleton) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = icu::Locale::createCanonical(localeIdentifier.c_str());
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status) || !generator) return nullptr;
  const icu::UnicodeString pattern = generator->getBestPattern(unicode(skeleton), status);
  if (U_FAILURE(status) || pattern.isEmpty()) return nullptr;
  auto formatter = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
  if (U_FAILURE(status)) return nullptr;
  auto calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), locale, status);
  if (U_FAILURE(status)) return nullptr;
  // ICU's default calendar turns Julian before 15 October 1582, which would print earlier dates
  // with other day numbers than the fields hold.
  calendar->setGregorianChange(U_DATE_MIN, status);
  if (U_FAILURE(status)) return nullptr;
  formatter->adoptCalendar(calendar.release());
  return formatter;
}

// The pointer belongs to the calling thread's cache, which erases nothing, so it stays valid until
// that thread ends.
icu::SimpleDateFormat* formatter(std::string_view localeIdentifier, std::string_view skeleton) {
  thread_local std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>, std::less<>> cache;
  std::string key(localeIdentifier);
  // The NUL keeps the parts apart: without it "a" with "bc" and "ab" with "c" would share the key
  // "abc".
  key.push_back('\0');
  key.append(skeleton);
  auto found = cache.find(key);
  if (found == cache.end()) {
    // A failed build is stored as null too, so a refused locale or skeleton is not tried again on
    // this thread.
    found = cache.emplace(key, makeFormatter(std::string(localeIdentifier), skeleton)).first;
  }
  return found->second.get();
}

}  // namespace

std::string formatLocalDateTime(const LocalDateTime& local, std::string_view localeIdentifier,
                                std::string_view skeleton) {
  // The local fields read as a UTC instant: formatted in GMT they come back as they are.
  const auto asUTC = TimeZone::utc().instant(local);
  if (!asUTC) return {};
  // ICU counts in milliseconds. Floor rounds down before 1970 as well: -0.0005 s becomes -1, where
  // a cast would give 0.
  const double milliseconds = std::floor(TimeBase::toUnixSeconds(*asUTC) * 1000.0);
  icu::SimpleDateFormat* format = formatter(localeIdentifier, skeleton);
  if (format == nullptr) return {};
  icu::UnicodeString text;
  format->format(milliseconds, text);
  std::string result;
  text.toUTF8String(result);
  return result;
}

std::string monthName(int month, std::string_view localeIdentifier, bool abbreviated) {
  if (month < 1 || month > 12) return {};
  return formatLocalDateTime({2001, month, 1, 12, 0, 0}, localeIdentifier, abbreviated ? "LLL" : "LLLL");
}

}  // namespace vessamire
