// The process's standard streams as a program uses them: bounded reads of
// its input and whole writes of its output, both carrying on after a signal
// interrupts them, and the switch that turns a write to a closed pipe into
// a failed write instead of the end of the process.
//
//   platform::ignoreBrokenPipe();
//   auto input = platform::readStandardInput(4'194'305, 65'536);
//   if (input && !input->failed) platform::writeStandardOutput("done\n");
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vessamire::platform {

// What a bounded read gathered. `failed` is set when a read failed for a
// reason other than an interruption; `bytes` then holds what came before.
struct BoundedInput {
  std::string bytes;
  bool failed = false;
  // True when reading stopped because `limit` bytes were held; the rest of
  // the input, if any, is left unread.
  bool reachedLimit = false;
};

// Reads `fd` until end of input or until `limit` bytes are held, asking for
// at most `chunk` bytes (at least 1) per read and never for more than the
// limit leaves room for. Interrupted reads are repeated.
BoundedInput readBounded(int fd, size_t limit, size_t chunk);
BoundedInput readStandardInput(size_t limit, size_t chunk);

// One read of at most `chunk` bytes (at least 1) from `fd`, repeated when
// interrupted: what arrived, empty at the end of input. `failed` as above.
BoundedInput readOnce(int fd, size_t chunk);

// Writes every byte to `fd`, carrying on after interruptions and partial
// writes; false at the first other failure. Nothing to write is true.
[[nodiscard]] bool writeAll(int fd, std::string_view bytes);
[[nodiscard]] bool writeStandardOutput(std::string_view bytes);
[[nodiscard]] bool writeStandardError(std::string_view bytes);

// From now on SIGPIPE is ignored: a write to a closed pipe or socket fails
// with EPIPE and the process carries on.
void ignoreBrokenPipe();

}  // namespace vessamire::platform
