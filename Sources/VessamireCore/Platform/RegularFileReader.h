// A regular file opened for reading without ever waiting: the open does not
// block (a FIFO without a writer, a device), and anything but a regular file
// at the path is refused before a byte is read. A FileReader that answers
// with none instead of the failure's errno.
//
//   if (auto file = platform::RegularFileReader::open(path)) bytes = file->read(start, *file->size());
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "Platform/FileRange.h"

namespace vessamire::platform {

class RegularFileReader {
 public:
  // None when the path holds a NUL, cannot be opened or is not a regular
  // file.
  static std::optional<RegularFileReader> open(const std::string& path);

  // The current size; none when it cannot be read.
  std::optional<uint64_t> size() const;
  // Up to `count` bytes from `offset`, fewer at the end of the file; none on
  // a read error or an offset beyond what the system can address.
  std::optional<std::string> read(uint64_t offset, size_t count) const;

 private:
  explicit RegularFileReader(FileReader file) : file_(std::move(file)) {}
  FileReader file_;
};

}  // namespace vessamire::platform
