// Where analytics uploads go. Release builds send to `production()`, the
// maker's server: its host is build configuration (the CMake cache variable
// VESSAMIRE_ANALYTICS_HOST); a build without one has no production endpoint
// and does not upload unless the variable below names one. The
// environment variable VESSAMIRE_ANALYTICS_URL replaces it only with an https
// URL or an http URL on this machine ("localhost", "127.0.0.1", "::1"). Any
// other value that is not blank switches uploads off (it never falls back to
// `production`), and a debug build without the variable does not upload.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Environment.h"

namespace vessamire::AnalyticsEndpoint {

inline constexpr std::string_view variable = "VESSAMIRE_ANALYTICS_URL";
inline constexpr std::string_view path = "/api/events";

// "https://<host>/api/events"; none for an empty host.
std::optional<std::string> productionFor(std::string_view host);
// The release endpoint of this build: `productionFor` the configured host.
std::optional<std::string> production();

// The endpoint URL, or none for "never upload".
std::optional<std::string> resolve(const Environment& environment, bool isDebugBuild);

}  // namespace vessamire::AnalyticsEndpoint
