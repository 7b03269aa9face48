/*
 * Turns the rate-limit figures that Claude Code and Codex write into one common shape. Small
 * validators each take a possibly missing JSON member and give none for anything unusable; a
 * window is built only when all its members pass, and a reading only when at least one window
 * does. `claude` takes the bytes of a whole file, `codex` a single line, and `lastCodexUsage`
 * feeds `codex` the lines of a file's tail from last to first until one gives a reading. Nothing
 * is kept between calls.
 */
#include "Stats/SubscriptionUsage.h"

#include <cmath>
#include <limits>
#include <variant>

#include <nlohmann/json.hpp>

#include "Foundation/Json.h"
#include "Foundation/Text.h"
#include "Listeners/TranscriptJSON.h"
#include "Platform/FileRange.h"
#include "Platform/FileStatus.h"

namespace vessamire {

// 1,048,576 bytes, which bounds what is loaded from a long rollout file.
const SubscriptionUsage::Limits SubscriptionUsage::Limits::standard{1024 * 1024};

namespace {

// 5 × 60 and 7 × 24 × 60 minutes. Claude's windows are given these lengths by their key, while
// Codex states its own, and the naming below compares both against them.
constexpr long long fiveHours = 300;
constexpr long long week = 10080;

// A JSON number (never a boolean) that is finite.
std::optional<double> finiteNumber(const Json* value) {
  // Null is accepted so that a member lookup can be passed in unchecked.
  if (value == nullptr || !value->is_number()) return std::nullopt;
  const double number = value->get<double>();
  // A NaN would slip through the range test in `percentage`, where both comparisons would be
  // false.
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

// Out-of-range values are refused, not clamped: 100 passes, 100.5 gives none and so drops its
// window.
std::optional<double> percentage(const Json* value) {
  const auto number = finiteNumber(value);
  if (!number || *number < 0 || *number > 100) return std::nullopt;
  return number;
}

// Unix seconds above 0 as a date.
std::optional<Time> resetDate(const Json* value) {
  const auto number = finiteNumber(value);
  if (!number || !(*number > 0)) return std::nullopt;
  return TimeBase::fromUnixSeconds(*number);
}

// A whole number of minutes above 0; fractions and booleans are refused.
std::optional<long long> positiveMinutes(const Json* value) {
  if (value == nullptr) return std::nullopt;
  // The unsigned case must come first: the JSON library also calls an unsigned number an integer,
  // and a value above 9223372036854775807 would wrap if read as signed. A number written 300.0 is
  // stored as floating point and is refused by both branches.
  if (value->is_number_unsigned()) {
    const auto minutes = value->get<std::uint64_t>();
    if (minutes == 0 || minutes > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) return std::nullopt;
    return static_cast<long long>(minutes);
  }
  if (value->is_number_integer()) {
    const auto minutes = value->get<std::int64_t>();
    if (minutes <= 0) return std::nullopt;
    return minutes;
  }
  return std::nullopt;
}

std::optional<SubscriptionUsage::Window> claudeWindow(const Json& limits, std::string_view key, long long minutes) {
  const Json* window = TranscriptJSON::member(limits, key);
  if (window == nullptr || !window->is_object()) return std::nullopt;
  const auto used = percentage(TranscriptJSON::member(*window, "used_percentage"));
  const auto resets = resetDate(TranscriptJSON::member(*window, "resets_at"));
  if (!used || !resets) return std::nullopt;
  return SubscriptionUsage::Window{minutes, *used, *resets};
}

// The length comes from the data, so neither key implies one: a "primary" of 120 minutes is as
// valid as one of 300.
std::optional<SubscriptionUsage::Window> codexWindow(const Json& limits, std::string_view key) {
  const Json* window = TranscriptJSON::member(limits, key);
  if (window == nullptr || !window->is_object()) return std::nullopt;
  const auto minutes = positiveMinutes(TranscriptJSON::member(*window, "window_minutes"));
  const auto used = percentage(TranscriptJSON::member(*window, "used_percent"));
  const auto resets = resetDate(TranscriptJSON::member(*window, "resets_at"));
  if (!minutes || !used || !resets) return std::nullopt;
  return SubscriptionUsage::Window{*minutes, *used, *resets};
}

// The type test must precede `get_ref`, which throws on a value that is not a string.
bool isText(const Json* value, std::string_view text) {
  return value != nullptr && value->is_string() && value->get_ref<const std::string&>() == text;
}

// The bytes from `start` to the end of the file; none on any failure.
std::optional<std::string> bytesFrom(const platform::FileReader& reader, std::uint64_t start) {
  std::string bytes;
  constexpr std::size_t chunk = 64 * 1024;
  std::uint64_t offset = start;
  for (;;) {
    const std::size_t had = bytes.size();
    // Grow first, then take the pointer, as growing may move the buffer; the second resize cuts
    // off what the read did not fill.
    bytes.resize(had + chunk);
    const auto read = reader.readAt(offset, bytes.data() + had, chunk);
    const auto* count = std::get_if<std::size_t>(&read);
    if (count == nullptr) return std::nullopt;
    bytes.resize(had + *count);
    if (*count == 0) return bytes;
    offset += *count;
  }
}

}  // namespace

std::string SubscriptionUsage::Window::name() const {
  if (minutes == fiveHours) return "5-hour";
  if (minutes == week) return "Weekly";
  return std::to_string(minutes) + "-minute";
}

std::string SubscriptionUsage::Window::shortName() const {
  if (minutes == fiveHours) return "5h";
  // Must be tested before the whole hours, since 10080 divides by 60 and would come out as "168h".
  if (minutes == week) return "Week";
  if (minutes % 60 == 0) return std::to_string(minutes / 60) + "h";
  return std::to_string(minutes) + "m";
}

std::optional<double> SubscriptionUsage::Window::usedPercentAt(Time date) const {
  if (date >= resetsAt) return std::nullopt;
  return usedPercent;
}

// The data is not searched for a time, so the caller supplies it. Each window is judged alone: a
// bad "five_hour" still leaves "seven_day".
std::optional<SubscriptionUsage> SubscriptionUsage::claude(std::string_view data, Time observedAt) {
  const auto limits = json::parse(data);
  if (!limits || !limits->is_object()) return std::nullopt;
  SubscriptionUsage usage;
  usage.observedAt = observedAt;
  if (auto window = claudeWindow(*limits, "five_hour", fiveHours)) usage.windows.push_back(*window);
  if (auto window = claudeWindow(*limits, "seven_day", week)) usage.windows.push_back(*window);
  if (usage.windows.empty()) return std::nullopt;
  return usage;
}

std::optional<SubscriptionUsage> SubscriptionUsage::codex(std::string_view line) {
  const auto event = TranscriptJSON::object(line);
  if (!event || !isText(TranscriptJSON::member(*event, "type"), "event_msg")) return std::nullopt;
  const Json* payload = TranscriptJSON::member(*event, "payload");
  if (payload == nullptr || !payload->is_object() || !isText(TranscriptJSON::member(*payload, "type"), "token_count")) {
    return std::nullopt;
  }
  const Json* limits = TranscriptJSON::member(*payload, "rate_limits");
  if (limits == nullptr || !limits->is_object()) return std::nullopt;
  // A line without a usable time is no reading, because readings are ranked by `observedAt`.
  const auto observedAt = TranscriptJSON::timestamp(TranscriptJSON::member(*event, "timestamp"));
  if (!observedAt) return std::nullopt;
  SubscriptionUsage usage;
  usage.observedAt = *observedAt;
  if (auto window = codexWindow(*limits, "primary")) usage.windows.push_back(*window);
  if (auto window = codexWindow(*limits, "secondary")) usage.windows.push_back(*window);
  if (usage.windows.empty()) return std::nullopt;
  // The plan is optional: when it is missing or not a string, the reading stands without it.
  if (const Json* plan = TranscriptJSON::member(*limits, "plan_type"); plan != nullptr && plan->is_string()) {
    usage.plan = plan->get<std::string>();
  }
  return usage;
}

std::optional<SubscriptionUsage> SubscriptionUsage::lastCodexUsage(const std::string& path, const Limits& limits) {
  auto opened = platform::FileReader::open(path);
  auto* reader = std::get_if<platform::FileReader>(&opened);
  if (reader == nullptr) return std::nullopt;
  const auto status = FileStatus::of(path, true);
  if (!status) return std::nullopt;
  // The comparison keeps the unsigned subtraction from wrapping for short files. A file of
  // 3,000,000 bytes is read from 1,951,424, which may fall in the middle of a line.
  const std::uint64_t start = status->size > limits.rolloutTailBytes ? status->size - limits.rolloutTailBytes : 0;
  const auto bytes = bytesFrom(*reader, start);
  if (!bytes) return std::nullopt;
  std::string_view rest(*bytes);
  // Takes lines off the end. For "a\nb\n" the pieces are an empty one, which is skipped, then "b",
  // then "a". The piece at the very start, possibly a cut line, is tried last.
  while (!rest.empty()) {
    const std::size_t cut = rest.find_last_of('\n', rest.size() - 1);
    const std::string_view piece = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(0, cut);
    if (piece.empty()) continue;
    // Starting at an arbitrary byte can split a multi-byte character, so a piece that is not valid
    // UTF-8 is repaired before parsing.
    const std::string line = text::isValidUTF8(piece) ? std::string(piece) : text::repairUTF8(piece);
    // The position in the file decides, not the timestamps: the first hit from the end wins.
    if (auto usage = codex(line)) return usage;
  }
  return std::nullopt;
}

}  // namespace vessamire
