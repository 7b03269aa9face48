/*
 * Keeps preference values of mixed kinds in one map behind one mutex. Each operation locks once,
 * the two setters through put, so none may be called with the lock already held. Reads return
 * copies, which later writes leave alone.
 */
#include "MemoryUserDefaults.h"

#include <utility>

namespace vessamire::testing {

std::optional<std::string> MemoryUserDefaults::string(std::string_view key) const {
  const std::lock_guard lock(mutex_);
  const auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  // A value of another kind reads as absent: after put("residentHue", 0.25), string gives nullopt
  // while value gives the number.
  if (const auto* text = std::get_if<std::string>(&found->second)) return *text;
  return std::nullopt;
}

std::optional<UserDefaults::Value> MemoryUserDefaults::value(std::string_view key) const {
  const std::lock_guard lock(mutex_);
  const auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  return found->second;
}

void MemoryUserDefaults::setString(std::string_view key, std::string_view text) { put(key, std::string(text)); }

void MemoryUserDefaults::setBool(std::string_view key, bool flag) { put(key, flag); }

void MemoryUserDefaults::remove(std::string_view key) {
  const std::lock_guard lock(mutex_);
  if (const auto found = entries_.find(key); found != entries_.end()) entries_.erase(found);
}

void MemoryUserDefaults::put(std::string_view key, Value value) {
  const std::lock_guard lock(mutex_);
  entries_.insert_or_assign(std::string(key), std::move(value));
}

MemoryUserDefaults::Entries MemoryUserDefaults::stored() const {
  const std::lock_guard lock(mutex_);
  return entries_;
}

}  // namespace vessamire::testing
