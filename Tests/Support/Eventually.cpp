/*
 * Polls a condition until it holds or patience runs out, testing it before the deadline so that it
 * runs at least once.
 */
#include "Eventually.h"

#include <chrono>
#include <thread>

#include "Patience.h"

namespace vessamire::testing {

bool eventually(const std::function<bool()>& condition) {
  const auto until = std::chrono::steady_clock::now() + patience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace vessamire::testing
