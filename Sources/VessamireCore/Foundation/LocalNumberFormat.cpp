/*
 * Formats a double through an ICU number formatter that is built once per thread for each pair of
 * locale and precision, then reused. A locale that fails falls back to ICU's root locale, and only
 * when that fails too does the caller get an empty string.
 */
#include "Foundation/LocalNumberFormat.h"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

namespace vessamire {

namespace {

// Making a formatter loads locale data; keep one per locale and precision
// on each thread (ICU formatters are not safe to share between threads).
icu::NumberFormat* localNumberFormatFormatter(std::string_view localeIdentifier, int maximumFractionDigits) {
  using Key = std::tuple<std::string, int>;
  thread_local std::map<Key, std::unique_ptr<icu::NumberFormat>> cache;
  Key key{std::string(localeIdentifier), maximumFractionDigits};
  if (const auto found = cache.find(key); found != cache.end()) return found->second.get();
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = icu::Locale::createCanonical(std::get<0>(key).c_str());
  std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(locale, status));
  if (U_FAILURE(status) || !format) {
    // ICU calls do nothing when handed a failed status, so it is reset before the second attempt.
    status = U_ZERO_ERROR;
    format.reset(icu::NumberFormat::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) format.reset();
  }
  if (format) {
    format->setMinimumFractionDigits(0);
    format->setMaximumFractionDigits(maximumFractionDigits);
    // Ties go to the even digit: with no fraction digits 2.5 gives "2" and 3.5 gives "4".
    format->setRoundingMode(icu::NumberFormat::kRoundHalfEven);
  }
  // A null formatter is cached as well, so the failure is not repeated at each call.
  return cache.emplace(std::move(key), std::move(format)).first->second.get();
}

}  // namespace

std::string formatDecimal(double value, std::string_view localeIdentifier, int maximumFractionDigits) {
  // Clamping comes before the look-up, so -1 shares the entry of 0, and a locale has at most 17
  // entries.
  icu::NumberFormat* format = localNumberFormatFormatter(localeIdentifier, std::clamp(maximumFractionDigits, 0, 16));
  if (!format) return {};
  icu::UnicodeString text;
  format->format(value, text);
  std::string utf8;
  text.toUTF8String(utf8);
  return utf8;
}

}  // namespace vessamire
