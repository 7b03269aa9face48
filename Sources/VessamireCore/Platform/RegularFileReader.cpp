#include "Platform/RegularFileReader.h"

#include <sys/types.h>

#include <algorithm>
#include <limits>
#include <variant>

namespace vessamire::platform {

std::optional<RegularFileReader> RegularFileReader::open(const std::string& path) {
  // The system would stop at a NUL and open another file than the one named.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  auto opened = FileReader::open(path);
  auto* file = std::get_if<FileReader>(&opened);
  if (!file) return std::nullopt;
  return RegularFileReader{std::move(*file)};
}

std::optional<uint64_t> RegularFileReader::size() const { return file_.size(); }

std::optional<std::string> RegularFileReader::read(uint64_t offset, size_t count) const {
  constexpr auto last = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
  if (offset > last) return std::nullopt;
  // Nothing past the last offset the system can address is asked for: the
  // read ends short there.
  count = static_cast<size_t>(std::min<uint64_t>(count, last - offset + 1));
  std::string bytes(count, '\0');
  const auto got = file_.readAt(offset, bytes.data(), count);
  const auto* filled = std::get_if<size_t>(&got);
  if (!filled) return std::nullopt;
  bytes.resize(*filled);
  return bytes;
}

}  // namespace vessamire::platform
