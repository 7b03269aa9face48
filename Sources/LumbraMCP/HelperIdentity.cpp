/*
 * Derives the program's version from a property list near its own executable. infoPath turns the
 * program path into the file's location, infoDictionary copies a few text values from the parsed
 * bytes into a Json object, and versionAt hands that object to AppIdentity. A failure at any step
 * leaves the dictionary absent instead of raising an error.
 */
#include "HelperIdentity.h"

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "AppIdentity.h"
#include "Foundation/Json.h"
#include "Foundation/PathComponents.h"
#include "Platform/FileReplacement.h"
#include "Platform/Files.h"
#include "Platform/Processes.h"

namespace vessamire::mcp::HelperIdentity {

namespace {

// An Info.plist is a few kilobytes; a larger file is not one.
constexpr size_t fileLimit = 4 << 20;

// The path with its last two components removed and "Info.plist" added.
std::optional<std::string> infoPath(const std::string& programPath) {
  if (programPath.empty()) return std::nullopt;
  std::string path = programPath;
  if (path.front() != '/') {
    const auto here = platform::processWorkingDirectory(platform::currentProcessID());
    if (!here) return std::nullopt;
    path = *here + "/" + path;
  }
  // If the links cannot be resolved, the unresolved path is used as it is.
  if (auto resolved = platform::resolvingSymbolicLinks(path)) path = *resolved;
  const auto components = pathComponents(path);
  // With exactly two components the loop adds nothing and the result is "/Info.plist"; "/a/b/c/d"
  // gives "/a/b/Info.plist".
  if (components.size() < 2) return std::nullopt;
  std::string folder;
  for (size_t i = 0; i + 2 < components.size(); ++i) folder.append("/").append(components[i]);
  return folder + "/Info.plist";
}

struct PlistFree {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};

// The dictionary's text values under the keys AppIdentity reads.
std::optional<Json> infoDictionary(const std::string& bytes) {
  // plist_from_memory takes a 32-bit length, so a larger size would be cut by the cast below.
  if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  plist_t parsed = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &parsed);
  // Owns the whole tree and frees it on each return. The items fetched below belong to it and must
  // not be freed separately.
  const std::unique_ptr<void, PlistFree> root(parsed);
  if (!parsed || plist_get_node_type(parsed) != PLIST_DICT) return std::nullopt;
  Json dictionary = Json::object();
  for (const char* key : {"CFBundleShortVersionString", "CFBundleVersion", "CFBundleName", "CFBundleDisplayName"}) {
    plist_t item = plist_dict_get_item(parsed, key);
    if (!item || plist_get_node_type(item) != PLIST_STRING) continue;
    // libplist allocates the text it returns, so it is copied and then freed here; freeing a null
    // pointer does nothing.
    char* value = nullptr;
    plist_get_string_val(item, &value);
    if (value) dictionary[key] = std::string(value);
    std::free(value);
  }
  return dictionary;
}

}  // namespace

std::string versionAt(const std::string& programPath) {
  std::optional<Json> dictionary;
  if (const auto path = infoPath(programPath)) {
    if (const auto bytes = platform::readFile(*path, fileLimit)) dictionary = infoDictionary(*bytes);
  }
  return AppIdentity::fromInfoDictionary(dictionary).version();
}

const std::string& version(const std::string& programPath) {
  static const std::string computed = versionAt(programPath);
  return computed;
}

}  // namespace vessamire::mcp::HelperIdentity
