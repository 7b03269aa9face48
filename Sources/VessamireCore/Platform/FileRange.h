// Reading a regular file from a byte offset to its end, without a cap: the
// tailer's one read of the bytes appended since its last look.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

namespace vessamire::platform {

struct RangeFailure {
  // `open` when the file could not be opened (or is not a regular file by
  // then), `seek`/`read` when opening worked and reading did not.
  enum class Step { open, seek, read };
  Step step = Step::open;
  int code = 0;  // errno
  bool operator==(const RangeFailure&) const = default;
};

// The bytes from `offset` to the end of the file, as long as it is when
// read. The result's capacity exceeds its size by at least `padding` bytes,
// so a JSON reader that needs readable bytes past the end can use it in
// place. Never blocks: a node that turned into a pipe fails at `open`.
std::variant<std::string, RangeFailure> readToEnd(const std::string& path, std::uint64_t offset,
                                                  std::size_t padding);

}  // namespace vessamire::platform
