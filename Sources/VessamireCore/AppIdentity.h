// The name, version and build under which the programs present themselves,
// taken from a bundle property list that the caller reads and hands in.
// Texts are trimmed of white space and line breaks; a blank name becomes
// "Lumbra", a blank version "dev", a blank build none.
//
//   AppIdentity identity = AppIdentity::fromInfoDictionary(plist);
//   identity.versionLabel();  // "Version 1.2 (45)"
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Json.h"

namespace vessamire {

class AppIdentity {
 public:
  static constexpr std::string_view defaultName = "Lumbra";
  static constexpr std::string_view developmentVersion = "dev";

  AppIdentity(std::string_view name, std::string_view version, std::optional<std::string_view> build = std::nullopt);

  // From a property-list dictionary (a JSON object of any values; none, or
  // anything but an object, counts as empty): "CFBundleDisplayName" when it
  // holds a string, else "CFBundleName" when it does; the version from
  // "CFBundleShortVersionString" and the build from "CFBundleVersion" when
  // they hold strings. A blank display name gives defaultName, not CFBundleName.
  static AppIdentity fromInfoDictionary(const std::optional<Json>& infoDictionary);

  const std::string& name() const { return name_; }
  const std::string& version() const { return version_; }
  const std::optional<std::string>& build() const { return build_; }

  // "Version <version>", then " (<build>)" when there is a build.
  std::string versionLabel() const;

  bool operator==(const AppIdentity&) const = default;

 private:
  std::string name_;
  std::string version_;
  std::optional<std::string> build_;
};

}  // namespace vessamire
