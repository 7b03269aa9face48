// Where an agent's terminal can be reached, as its lifecycle hook saw it:
// kitty window and listen address, Warp focus link, terminal device name
// (without "/dev/"). Normalisation never builds one with all four absent.
//
// JSON: an object with the keys "kittyWindowID", "listenAddress",
// "warpFocusURL", "tty" in that order, each written only when present and
// optional when read; values are strings.
#pragma once

#include <optional>
#include <string>

#include "Foundation/Json.h"

namespace vessamire {

struct LifecycleTerminalContext {
  std::optional<std::string> kittyWindowID;
  std::optional<std::string> listenAddress;
  std::optional<std::string> warpFocusURL;
  std::optional<std::string> tty;

  bool isEmpty() const { return !kittyWindowID && !listenAddress && !warpFocusURL && !tty; }
  bool operator==(const LifecycleTerminalContext&) const = default;
};

template <>
struct JsonCoding<LifecycleTerminalContext> {
  static Json encode(const LifecycleTerminalContext& value);
  static LifecycleTerminalContext decode(const Json& value);
};

namespace lifecycleTerminalContext {
// The object with its keys in declared order.
OrderedJson orderedJson(const LifecycleTerminalContext& value);
}  // namespace lifecycleTerminalContext

}  // namespace vessamire
