// A user-defaults store held in memory, for tests of code that reads and
// writes preferences. Besides the store's own operations, `put` seeds a value
// of any kind (a number where a text is expected, say) and `stored` shows
// what the code under test left behind. Safe to call from several threads.
//
//   MemoryUserDefaults defaults;
//   defaults.put("residentHue", 0.25);
//   EXPECT_EQ(defaults.stored(), (MemoryUserDefaults::Entries{}));
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/UserDefaults.h"

namespace vessamire::testing {

class MemoryUserDefaults final : public UserDefaults {
 public:
  using Entries = std::map<std::string, Value, std::less<>>;

  std::optional<std::string> string(std::string_view key) const override;
  std::optional<Value> value(std::string_view key) const override;
  void setString(std::string_view key, std::string_view text) override;
  void setBool(std::string_view key, bool flag) override;
  void remove(std::string_view key) override;

  void put(std::string_view key, Value value);
  Entries stored() const;

 private:
  mutable std::mutex mutex_;
  Entries entries_;
};

}  // namespace vessamire::testing
