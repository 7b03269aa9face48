// How long a test waits for something that is bound to happen (a program's
// output, a file, a child's end, a peer's reply) before it gives up and
// fails. It bounds only a broken test: a working one ends its wait the
// moment the condition holds. So it is generous enough for a machine whose
// every core is busy compiling while the sanitizer builds run, and it
// measures nothing.
#pragma once

#include <chrono>

namespace vessamire::testing {

inline constexpr std::chrono::seconds patience{60};

}  // namespace vessamire::testing
