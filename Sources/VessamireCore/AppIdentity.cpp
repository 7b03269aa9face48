/*
 * Works out the app's name, version and optional build number from the bundle's info dictionary,
 * falling back to defaults where a value is absent or blank. The dictionary is read through string
 * views, and the constructor then trims and copies them, so the finished identity does not depend
 * on the dictionary's lifetime.
 */
#include "AppIdentity.h"

#include <nlohmann/json.hpp>

#include "Foundation/Text.h"

namespace vessamire {

namespace {

// Trimmed and repaired to valid UTF-8, or `fallback` when nothing is left.
std::string trimmedOr(std::string_view text, std::string_view fallback) {
  const std::string_view trimmed = text::trimWhiteSpaceAndNewlines(text);
  return trimmed.empty() ? std::string(fallback) : text::repairUTF8(trimmed);
}

// The string stored under `key`, when the dictionary holds one there.
std::optional<std::string_view> stringValue(const Json* dictionary, const char* key) {
  if (!dictionary) return std::nullopt;
  const auto found = dictionary->find(key);
  // A value of another type, such as a number, is treated like a missing key.
  if (found == dictionary->end() || !found->is_string()) return std::nullopt;
  return std::string_view(found->get_ref<const std::string&>());
}

}  // namespace

AppIdentity::AppIdentity(std::string_view name, std::string_view version, std::optional<std::string_view> build)
    : name_(trimmedOr(name, defaultName)), version_(trimmedOr(version, developmentVersion)) {
  if (build) {
    std::string trimmed = trimmedOr(*build, "");
    // A blank build leaves build_ empty, so versionLabel shows no empty parentheses.
    if (!trimmed.empty()) build_ = std::move(trimmed);
  }
}

AppIdentity AppIdentity::fromInfoDictionary(const std::optional<Json>& infoDictionary) {
  const Json* dictionary = infoDictionary && infoDictionary->is_object() ? &*infoDictionary : nullptr;
  auto name = stringValue(dictionary, "CFBundleDisplayName");
  // Consulted only when the display name is absent or not a string; a blank one still counts as
  // found and becomes defaultName in the constructor.
  if (!name) name = stringValue(dictionary, "CFBundleName");
  const auto version = stringValue(dictionary, "CFBundleShortVersionString");
  return AppIdentity(name.value_or(defaultName), version.value_or(developmentVersion),
                     stringValue(dictionary, "CFBundleVersion"));
}

std::string AppIdentity::versionLabel() const {
  std::string label = "Version " + version_;
  if (build_) label += " (" + *build_ + ")";
  return label;
}

}  // namespace vessamire
