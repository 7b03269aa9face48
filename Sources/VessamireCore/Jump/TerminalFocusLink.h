// The strict check of a terminal's focus link before the host opens it.
// Warp gives each of its sessions a link ("warp://session/" and 32
// hexadecimal digits) that the agent's hook reports from the environment;
// since the host opens whatever passes, only a Warp session link of that
// exact shape, at most 128 bytes, for an application whose bundle
// identifier is Warp's ("dev.warp." exactly), is accepted. The link is
// judged as written: percent escapes, a user, a port, a query or a
// fragment all fail it. Pure and total.
//
//   if (auto link = TerminalFocusLink::url(target.focusURL, frontBundleID)) open(*link);
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vessamire::TerminalFocusLink {

inline constexpr std::string_view warpBundlePrefix = "dev.warp.";
// The variable through which the hook reports the link.
inline constexpr std::string_view warpVariable = "WARP_FOCUS_URL";

struct Limits {
  size_t linkBytes = 128;
  size_t sessionDigits = 32;
  static const Limits standard;
};
inline const Limits Limits::standard{};

// The link rebuilt from its checked components, or none when any check fails.
[[nodiscard]] std::optional<std::string> url(const std::optional<std::string>& link,
                                             const std::optional<std::string>& bundleIdentifier);

}  // namespace vessamire::TerminalFocusLink
