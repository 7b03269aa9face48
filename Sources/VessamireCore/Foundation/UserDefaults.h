// The user-defaults store the desktop app hands in: a small key-value store
// of preferences that outlives the process. The library only reads a text,
// reads whatever value a key holds, stores a text or a Boolean and removes a
// key; the store behind it belongs to the app (tests use an in-memory one).
//
// Implementations must be safe to call from any thread: choices such as the
// keeper's character are read and written from wherever the app asks.
//
//   ResidentChoice choice(defaults);
//   defaults.setString(ResidentChoice::key, "robot");
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vessamire {

class UserDefaults {
 public:
  // A value of a kind the library never reads itself (a list, a dictionary,
  // raw data): present, but opaque.
  struct OtherValue {
    friend bool operator==(const OtherValue&, const OtherValue&) = default;
  };
  // Whatever a key may hold.
  using Value = std::variant<bool, int64_t, double, std::string, OtherValue>;

  virtual ~UserDefaults() = default;

  // The text stored under `key`; none when nothing is stored there or the
  // stored value is not a text (a number is not read as its digits).
  virtual std::optional<std::string> string(std::string_view key) const = 0;
  // Whatever is stored under `key`, of any kind; none when nothing is.
  virtual std::optional<Value> value(std::string_view key) const = 0;
  // Stores `text` under `key`, replacing any value of any kind.
  virtual void setString(std::string_view key, std::string_view text) = 0;
  // Stores the Boolean `flag` under `key`, replacing any value of any kind.
  virtual void setBool(std::string_view key, bool flag) = 0;
  // Removes `key`; removing a key that holds nothing changes nothing.
  virtual void remove(std::string_view key) = 0;
};

}  // namespace vessamire
